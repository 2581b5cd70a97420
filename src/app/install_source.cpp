// The install-source checks, in the order a packaged copy is most reliably recognised.
#include "app/install_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "support/utf8.h"

namespace quelvar::app {
namespace {

constexpr std::size_t kMaxMarkerLength = 32;
constexpr const char* kMarkerName = "installed-by";

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

InstallProbe current_install_probe() {
  InstallProbe probe;
  probe.snap = environment("SNAP");
  probe.flatpak_id = environment("FLATPAK_ID");
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && executable.has_parent_path()) probe.executable_dir = executable.parent_path();
  return probe;
}

std::optional<std::string> read_marker(const std::filesystem::path& file) {
  // Plain reads: a stream's buffer throws on some errors (a directory, for one). Only a regular
  // file is a marker: opening a FIFO without O_NONBLOCK would hang the main thread.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (n < 0) return std::nullopt;
  // Validate the whole text before filtering: a marker with one bad byte counts as missing.
  if (!support::is_valid_utf8(bytes)) return std::nullopt;
  // Trimming the ends first would change nothing: white space is never a kept character.
  std::string word;
  for (const char c : bytes) {
    if (!kept(c)) continue;
    word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (word.size() == kMaxMarkerLength) break;
  }
  if (word.empty()) return std::nullopt;
  return word;
}

std::optional<std::string> install_source(const InstallProbe& probe) {
  if (probe.snap && !probe.snap->empty()) return "snap";
  if (probe.flatpak_id && !probe.flatpak_id->empty()) return "flatpak";
  if (probe.executable_dir) {
    if (auto word = read_marker(*probe.executable_dir / kMarkerName)) return word;
  }
  return read_marker(probe.shared_dir / kMarkerName);
}

}  // namespace quelvar::app
