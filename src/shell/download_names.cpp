// Naming of saved downloads.
#include "shell/download_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/utf8.h"

namespace quelvar::shell {

std::string plain_file_name(std::string_view suggested) {
  std::size_t cut = suggested.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
  std::string name;
  for (char c : support::to_valid_utf8(last)) {
    // The cast keeps bytes of 0x80 and above, which a signed char would make negative and drop, so
    // multi-byte UTF-8 characters survive.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name.push_back(c);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::string numbered_name(std::string_view name, unsigned attempt) {
  if (attempt == 0) return std::string(name);
  std::size_t dot = name.rfind('.');
  // ".profile" becomes ".profile (1)", and "a.tar.gz" becomes "a.tar (1).gz", as only the last dot
  // counts.
  if (dot == std::string_view::npos || dot == 0) dot = name.size();
  return std::string(name.substr(0, dot)) + " (" + std::to_string(attempt) + ")" + std::string(name.substr(dot));
}

std::optional<std::filesystem::path> reserve_download_path(const std::filesystem::path& dir, std::string_view suggested) {
  const std::string name = plain_file_name(suggested);
  for (unsigned attempt = 0; attempt < 10000; ++attempt) {
    std::filesystem::path path = dir / numbered_name(name, attempt);
    // O_EXCL makes the check and the creation one step; the empty file left behind holds the name
    // until the download is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another number; a missing or read-only directory would fail the
    // same way on all 10000 attempts.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quelvar::shell
