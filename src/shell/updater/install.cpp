// The installer's file steps. Every failure before the rename removes the sibling it made; the
// rename is the one step that changes what the executable's path names.
#include "shell/updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/os_error.h"

namespace quelvar::updater {

namespace {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

support::Failure failure(const std::string& directory, int errno_value) {
  return {"The update could not be installed: " + support::os_error(directory, errno_value)};
}

// Copies the whole source into `out`; the errno of the first failure, or 0.
int copy_all(int source, int out) {
  std::vector<char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(source, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    offset += got;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += put;
    }
  }
}

}  // namespace

std::string temporary_sibling(const std::string& executable) {
  const std::size_t slash = executable.rfind('/');
  const std::string name = slash == std::string::npos ? executable : executable.substr(slash + 1);
  const std::string prefix = slash == std::string::npos ? "" : executable.substr(0, slash + 1);
  return prefix + "." + name + ".update-" + std::to_string(::getpid());
}

support::Status install_executable(int package_fd, const std::string& executable) {
  const std::string directory = directory_of(executable);
  const std::string sibling = temporary_sibling(executable);
  const int out =
      ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (out < 0) return failure(directory, errno);
  // O_CREAT's mode passes through the umask; the installed program must be runnable by all.
  int error = ::fchmod(out, 0755) != 0 ? errno : 0;
  if (error == 0) error = copy_all(package_fd, out);
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(sibling.c_str(), executable.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(sibling.c_str());
    return failure(directory, error);
  }
  // The rename is done and cannot be taken back; a directory that cannot be synced only makes
  // the new name less durable across a power cut, so it is not reported as a failed install.
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quelvar::updater
