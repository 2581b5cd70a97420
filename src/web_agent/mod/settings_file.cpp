// Writing "web-agent.json": a private temporary sibling renamed over the file, one writer at a
// time, and never an older copy after a newer one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "web_agent/mod/agent.h"
#include "web_agent/mod/json.h"

namespace quelvar::web_agent {
namespace {

bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Every failure is dropped: the running state keeps the change and the next save tries again.
void replace_settings_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  auto temporary = path;
  temporary.replace_extension("json.tmp");
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool written = write_all(fd, text);
  // An older temporary file may carry another mode, which open() does not change.
  if (written) (void)::fchmod(fd, 0600);
  if (::close(fd) != 0) written = false;
  if (!written) return;
  // Attempted even when the mode change failed.
  (void)std::rename(temporary.c_str(), path.c_str());
}

}  // namespace

void Agent::save(SettingsCopy copy) {
  if (!config_path_) return;
  if (environment_.before_save) environment_.before_save(copy.sequence);
  std::string text = settings_text(copy.config);
  std::lock_guard lock(save_mutex_);
  if (copy.sequence < last_written_) return;  // a newer copy is already on disk
  last_written_ = copy.sequence;
  replace_settings_file(*config_path_, text);
}

}  // namespace quelvar::web_agent
