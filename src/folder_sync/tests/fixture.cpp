// Real temporary folders and child processes for the folder sync tests.
#include "folder_sync/tests/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quelvar::folder_sync::testing {

namespace fs = std::filesystem;

namespace {

// Adds the owner's permissions from the top down, because a directory left at mode 0000 cannot be
// listed until its own bits are back. symlink_status keeps a link to a directory from counting as
// one, so neither the walk nor the mode change leaves the folder through a link.
void open_up(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_directory(fs::symlink_status(path, ignored))) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(path, ignored)) open_up(entry.path());
  }
}

}  // namespace

Folder::Folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/folder-sync-XXXXXX";
  // mkdtemp writes the unique suffix into pattern itself, so path_ can be taken only afterwards.
  // It creates the folder with mode 0700, hence the chmod that follows.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  ::chmod(pattern.c_str(), 0755);
  path_ = pattern;
}

Folder::~Folder() {
  // Tests leave directories sealed, which would stop remove_all for a user other than root. Errors
  // are swallowed because a destructor must not throw.
  open_up(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string Folder::at(std::string_view relative) const {
  return relative.empty() ? path_ : path_ + "/" + std::string(relative);
}

// The mode is set after the bytes are written, so a file can end up at 0000 and the umask has no
// say in it. Parents made on the way keep the default mode.
void Folder::file(std::string_view relative, std::string_view content, mode_t mode) const {
  const fs::path path = at(relative);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), content.size());
  ::chmod(path.c_str(), mode);
}

// An existing directory is accepted and just gets the new mode, which is how tests seal a filled
// folder and open it again.
void Folder::dir(std::string_view relative, mode_t mode) const {
  fs::create_directories(at(relative));
  ::chmod(at(relative).c_str(), mode);
}

// The link text is stored as given: "a.yaml" resolves from the link's own directory, and the
// target need not exist.
void Folder::link(std::string_view relative, const std::string& points_to) const {
  const fs::path path = at(relative);
  fs::create_directories(path.parent_path());
  fs::create_symlink(points_to, path);
}

std::string Folder::content(std::string_view relative) const {
  std::ifstream in(at(relative), std::ios::binary);
  // Opening a directory for reading can succeed, so the type is checked as well. Both calls follow
  // links, so a link to a file gives the target's bytes.
  if (!in || !fs::is_regular_file(at(relative))) return "(absent)";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Folder::exists(std::string_view relative) const {
  struct stat st {};
  return ::lstat(at(relative).c_str(), &st) == 0;
}

bool Folder::is_link(std::string_view relative) const {
  struct stat st {};
  return ::lstat(at(relative).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t Folder::mode(std::string_view relative) const {
  struct stat st {};
  // A missing entry gives 0, the same as an entry whose mode is 0000; use exists() to tell them
  // apart.
  if (::lstat(at(relative).c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A directory that is missing or cannot be opened gives an empty list. Sorting is needed because
// directory iteration has no defined order.
std::vector<std::string> Folder::entries(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(at(relative), ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_outcome(std::string_view root, std::string_view path) {
  const auto result = read(root, path);
  if (!result) return message_of(result);
  const auto& text = *result;
  // The read has two layers: the outer result says whether it failed, the inner value whether
  // there was a text at all.
  return text ? *text : "(null)";
}

std::vector<std::string> listed_paths(const support::Result<std::vector<FolderFile>>& result) {
  if (!result) return {"failure: " + result.message()};
  std::vector<std::string> paths;
  for (const auto& file : *result) paths.push_back(file.path);
  return paths;
}

// umask sets the new mask and returns the old one in a single call. The mask belongs to the whole
// process, so nested objects must end in reverse order.
Umask::Umask(mode_t mask) : saved_(::umask(mask)) {}
Umask::~Umask() { ::umask(saved_); }

}  // namespace quelvar::folder_sync::testing
