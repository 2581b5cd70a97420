// Test fixtures of folder sync: fresh real folders below the temporary directory, helpers to
// lay out files, links and modes, and an unprivileged child process for permission failures.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "folder_sync/folder_sync.h"
#include "test_support/child_process.h"

namespace quelvar::folder_sync::testing {

// A fresh folder (mode 0755, so an unprivileged user can reach it), removed with all it holds.
class Folder {
 public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }
  // The full path of a relative one ("" gives the folder itself).
  std::string at(std::string_view relative) const;

  // Creates the file (and missing directories above it) with the content and mode.
  void file(std::string_view relative, std::string_view content, mode_t mode = 0644) const;
  void dir(std::string_view relative, mode_t mode = 0755) const;
  void link(std::string_view relative, const std::string& points_to) const;

  // The file's bytes, or "(absent)".
  std::string content(std::string_view relative) const;
  bool exists(std::string_view relative) const;  // without following a link
  bool is_link(std::string_view relative) const;
  mode_t mode(std::string_view relative) const;  // the permission bits
  std::vector<std::string> entries(std::string_view relative) const;  // sorted names

 private:
  std::string path_;
};

// The failure text, or "(success)".
template <class T>
std::string message_of(const support::Result<T>& result) {
  if (!result) return result.message();
  return "(success)";
}

// The success value; a failure fails the test and gives the default value.
template <class T>
T value_of(const support::Result<T>& result) {
  if (!result) {
    ADD_FAILURE() << "unexpected failure: " << result.message();
    return T{};
  }
  return *result;
}

// What a read gave: the text, "(null)" or the failure.
std::string read_outcome(std::string_view root, std::string_view path);

// The listed paths in order, or the one element "failure: {message}".
std::vector<std::string> listed_paths(const support::Result<std::vector<FolderFile>>& result);

// Children, also as an unprivileged user, for permission failures and process-wide limits.
using test_support::as_unprivileged;
using test_support::in_child;

// Sets the file-creation mask for the life of the object.
class Umask {
 public:
  explicit Umask(mode_t mask);
  ~Umask();

 private:
  mode_t saved_;
};

}  // namespace quelvar::folder_sync::testing
