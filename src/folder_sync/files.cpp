// The four file operations. Each walks from the root through directory descriptors opened
// without following links, so a component checked once cannot be swapped for a link before it
// is used; messages still name full paths as the user sees them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "folder_sync/fd.h"
#include "folder_sync/folder_sync.h"
#include "folder_sync/paths.h"
#include "folder_sync/texts.h"
#include "support/os_error.h"
#include "support/utf8.h"

namespace quelvar::folder_sync {

using support::Failure;
using support::Result;
using support::Status;

namespace {

constexpr int kDeepestLevel = 32;
constexpr off_t kLargestListedFile = 1'048'576;
constexpr std::size_t kMostListedFiles = 20'000;

Failure os_failure(std::string_view path, int errno_value) {
  return Failure{support::os_error(path, errno_value)};
}

// The failure of the call just made, at the target's first `count` pieces. errno is taken
// before the path is built, whose allocation might change it.
Failure failed_at(const Target& target, std::size_t count) {
  const int error = errno;
  return os_failure(joined(target, count), error);
}

Failure failed_at(const Target& target) { return failed_at(target, target.pieces.size()); }

// Anything in the file's place that is neither a regular file nor a directory: a pipe, a
// socket or a device, which a read might wait on or never finish.
bool is_special(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

Failure not_regular(const Target& target) { return Failure{texts::not_a_regular_file(joined(target))}; }

// What the link check found: the open directories from the root down to the target's parent
// (or as far as they exist), and the target's own metadata when it exists.
struct Descent {
  std::vector<Fd> dirs;  // dirs[k] is joined(target, k)
  bool target_exists = false;
  struct stat target_stat {};
};

// Examines every component below the root, the target included, without following links;
// the root itself is followed. A missing component ends the check with success.
Result<Descent> refuse_links(const Target& target) {
  Descent descent;
  const std::size_t n = target.pieces.size();
  if (n == 0) return descent;
  Fd root(open_at(AT_FDCWD, target.root.c_str(), O_PATH | O_DIRECTORY));
  if (!root) {
    // The same failure the first component's metadata would meet.
    if (errno == ENOENT) return descent;
    return failed_at(target, 1);
  }
  descent.dirs.push_back(std::move(root));
  for (std::size_t k = 1; k <= n; ++k) {
    const char* name = target.pieces[k - 1].c_str();
    struct stat st {};
    if (::fstatat(descent.dirs.back().get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return descent;
      return failed_at(target, k);
    }
    if (S_ISLNK(st.st_mode)) {
      return Failure{texts::is_a_link(joined(target, k))};
    }
    if (k == n) {
      descent.target_exists = true;
      descent.target_stat = st;
      break;
    }
    // Anything but a directory stops the next component's lookup.
    if (!S_ISDIR(st.st_mode)) return os_failure(joined(target, k + 1), ENOTDIR);
    Fd next(open_at(descent.dirs.back().get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW));
    if (!next) {
      if (errno == ENOENT) return descent;
      return failed_at(target, k);
    }
    descent.dirs.push_back(std::move(next));
  }
  return descent;
}

// Opens the target itself: the root following links, anything below it without.
int open_target(const Target& target, const Descent& descent, int flags) {
  if (target.pieces.empty()) return open_at(AT_FDCWD, target.root.c_str(), flags);
  return open_at(descent.dirs.back().get(), target.pieces.back().c_str(), flags | O_NOFOLLOW);
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The entry names of an open directory, "." and ".." left out, in byte order. Takes the
// descriptor; an entry that cannot be read ends the reading.
std::vector<std::string> sorted_entries(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());  // std::string compares bytes as unsigned
  return names;
}

// Appends the qualifying files of the open directory `fd` (shown as `path`, `relative` to the
// listed directory) and of its subdirectories up to the deepest level.
Status walk(Fd fd, const std::string& path, const std::string& relative, int depth,
                     std::vector<FolderFile>& files) {
  DIR* dir = ::fdopendir(fd.get());
  if (dir == nullptr) return os_failure(path, errno);
  fd.release();
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
  const int dir_fd = ::dirfd(dir);
  for (const std::string& name : sorted_entries(dir)) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string shown = support::to_valid_utf8(name);
    const std::string child_path = path + (path.empty() || path.back() != '/' ? "/" : "") + name;
    if (S_ISDIR(st.st_mode)) {
      if (shown.front() == '.' || shown == "node_modules" || depth + 1 > kDeepestLevel) continue;
      Fd child(open_at(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
      if (!child) {
        if (errno == ENOENT) continue;
        return os_failure(child_path, errno);
      }
      auto done = walk(std::move(child), child_path, relative + shown + "/", depth + 1, files);
      if (!done) return done;
    } else if (S_ISREG(st.st_mode) && ends_with(shown, ".yaml") && st.st_size <= kLargestListedFile) {
      if (files.size() >= kMostListedFiles) {
        return Failure{std::string(texts::kTooManyFiles)};
      }
      // O_NONBLOCK: should the entry have become a pipe since, opening it must not hang.
      Fd file(open_at(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
      struct stat opened {};
      std::string content;
      if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
          !read_all(file.get(), content) || !support::is_valid_utf8(content)) {
        continue;
      }
      files.push_back(FolderFile{relative + shown, std::move(content)});
    }
  }
  return {};
}

// The directory text above `path`, "" when there is none.
std::string parent_text(const std::string& path) {
  const std::size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) return "";
  const std::size_t slash = path.rfind('/', last);
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the root and whatever is missing above it (links there are the user's choice and
// followed); 0 or the failing errno. An existing directory is success.
int make_directories(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error == ENOENT) {
    const std::string above = parent_text(path);
    if (!above.empty()) {
      if (const int failed = make_directories(above)) return failed;
      if (::mkdir(path.c_str(), 0777) == 0) return 0;
      error = errno;
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return error;
}

// The checked target and what the link check found below the root.
struct Checked {
  Target target;
  Descent descent;
};

// The checks every operation starts with, in their order: the root, the relative text, for a
// write or a removal the refusal of the root itself, then the links.
Result<Checked> check(std::string_view root, std::string_view relative, bool names_a_file) {
  auto checked_root = root_of(root);
  if (!checked_root) return std::move(checked_root).failure();
  auto target = inside(root, relative);
  if (!target) return std::move(target).failure();
  Checked checked{std::move(*target), {}};
  if (names_a_file && checked.target.pieces.empty()) {
    return Failure{std::string(texts::kNameAFile)};
  }
  auto descent = refuse_links(checked.target);
  if (!descent) return std::move(descent).failure();
  checked.descent = std::move(*descent);
  return checked;
}

}  // namespace

Result<std::vector<FolderFile>> list(std::string_view root, std::string_view dir) {
  auto checked = check(root, dir, false);
  if (!checked) return std::move(checked).failure();
  const auto& [base, descent] = *checked;
  std::vector<FolderFile> files;
  if (!base.pieces.empty() && !descent.target_exists) return files;
  Fd fd(open_target(base, descent, O_RDONLY | O_DIRECTORY));
  if (!fd) {
    if (errno == ENOENT) return files;
    return failed_at(base);
  }
  auto done = walk(std::move(fd), joined(base), "", 0, files);
  if (!done) return std::move(done).failure();
  return files;
}

Result<std::optional<std::string>> read(std::string_view root, std::string_view path) {
  using Text = std::optional<std::string>;
  auto checked = check(root, path, false);
  if (!checked) return std::move(checked).failure();
  const auto& [target, descent] = *checked;
  if (!target.pieces.empty() && !descent.target_exists) return Text();
  // O_NONBLOCK, so that opening a pipe does not wait for a writer; what the open descriptor is
  // decides whether it is read at all. O_NOCTTY: a terminal never becomes ours.
  Fd fd(open_target(target, descent, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return Text();
    if (errno == ENXIO) return not_regular(target);  // a socket, or a device without its driver
    return failed_at(target);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return failed_at(target);
  if (is_special(opened)) return not_regular(target);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed_at(target);
  std::string content;
  if (!read_all(fd.get(), content)) return failed_at(target);
  if (!support::is_valid_utf8(content)) return Failure{texts::not_utf8(joined(target))};
  return Text(std::move(content));
}

Status write(std::string_view root, std::string_view path, std::string_view content) {
  auto checked = check(root, path, true);
  if (!checked) return std::move(checked).failure();
  auto& [target, descent] = *checked;
  // Renaming over a pipe, socket or device would drop it unasked.
  if (descent.target_exists && is_special(descent.target_stat)) return not_regular(target);

  // Every missing directory down to the parent; a failure names the parent, whichever failed.
  const std::size_t n = target.pieces.size();
  const std::string parent_path = joined(target, n - 1);
  if (descent.dirs.empty()) {
    if (const int error = make_directories(target.root)) return os_failure(parent_path, error);
    Fd root_fd(open_at(AT_FDCWD, target.root.c_str(), O_PATH | O_DIRECTORY));
    if (!root_fd) return os_failure(parent_path, errno);
    descent.dirs.push_back(std::move(root_fd));
  }
  while (descent.dirs.size() < n) {
    const char* name = target.pieces[descent.dirs.size() - 1].c_str();
    if (::mkdirat(descent.dirs.back().get(), name, 0777) != 0 && errno != EEXIST) {
      return os_failure(parent_path, errno);
    }
    Fd next(open_at(descent.dirs.back().get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW));
    if (!next) return os_failure(parent_path, errno);
    descent.dirs.push_back(std::move(next));
  }

  // The sibling is made anew, never opened through whatever holds its name: a planted link
  // there must not redirect the content elsewhere. unlink removes such a link, not its target.
  const int parent = descent.dirs.back().get();
  const std::string& name = target.pieces.back();
  // A name near the directory's limit has no room for the suffix: then a short sibling.
  const long name_max = ::fpathconf(parent, _PC_NAME_MAX);
  const std::string sibling =
      fitting_sibling(name, name_max > 0 ? static_cast<std::size_t>(name_max) : std::size_t{NAME_MAX});
  const int create = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  Fd file(open_at(parent, sibling.c_str(), create, 0666));
  if (!file && errno == EEXIST) {
    ::unlinkat(parent, sibling.c_str(), 0);
    file = Fd(open_at(parent, sibling.c_str(), create, 0666));
  }
  if (!file) return failed_at(target);
  if (!write_all(file.get(), content)) return failed_at(target);
  file = Fd();
  if (::renameat(parent, sibling.c_str(), parent, name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(parent, sibling.c_str(), 0);
    return os_failure(joined(target), error);
  }
  return {};
}

Status remove(std::string_view root, std::string_view path) {
  auto checked = check(root, path, true);
  if (!checked) return std::move(checked).failure();
  const auto& [target, descent] = *checked;
  if (!descent.target_exists) return {};
  if (is_special(descent.target_stat)) return not_regular(target);
  if (::unlinkat(descent.dirs.back().get(), target.pieces.back().c_str(), 0) != 0) {
    if (errno == ENOENT) return {};
    return failed_at(target);
  }
  // Directories left empty go, by position below the root, so the root is never one of them.
  for (std::size_t k = target.pieces.size() - 1; k >= 1; --k) {
    if (::unlinkat(descent.dirs[k - 1].get(), target.pieces[k - 1].c_str(), AT_REMOVEDIR) != 0) break;
  }
  return {};
}

}  // namespace quelvar::folder_sync
