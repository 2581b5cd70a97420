// The page extension's file: a private directory named by the module's digest, the module written
// beside it and renamed into place.
#include "shell/page_extension_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/digest.h"

extern "C" const unsigned char quelvar_page_extension_start[];
extern "C" const unsigned char quelvar_page_extension_end[];

namespace quelvar::shell {
namespace {

constexpr const char* kFileName = "quelvar-page-extension.so";

// A directory of ours and only ours: made 0700 when missing; an existing one must be a real
// directory (not a link) that this user owns and nobody else may write to.
bool private_directory(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
  return (info.st_mode & 022) == 0;
}

bool holds(const std::filesystem::path& file, std::string_view module) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) return false;
  if (static_cast<std::size_t>(info.st_size) != module.size()) return false;
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return content == module;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string_view page_extension_bytes() {
  return {reinterpret_cast<const char*>(quelvar_page_extension_start),
          static_cast<std::size_t>(quelvar_page_extension_end - quelvar_page_extension_start)};
}

std::optional<std::filesystem::path> install_page_extension(std::string_view module,
                                                            const std::filesystem::path& base) {
  if (module.empty() || !private_directory(base)) return std::nullopt;
  const std::filesystem::path dir = base / ("page-extension-" + support::sha256_hex(module).substr(0, 16));
  if (!private_directory(dir)) return std::nullopt;
  const std::filesystem::path file = dir / kFileName;
  if (holds(file, module)) return dir;

  std::string temporary = (dir / ".quelvar-page-extension-XXXXXX").string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::nullopt;
  const bool written = write_all(fd, module) && ::fchmod(fd, 0700) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return std::nullopt;
  }
  return dir;
}

}  // namespace quelvar::shell
