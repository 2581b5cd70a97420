// Shared pieces of the updater tests: a fresh real directory and its files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quelvar::updater::testing {

// A fresh directory below the temporary directory, mode 0755 so an unprivileged user can read
// what it holds; removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& content, mode_t mode = 0644) const;
  std::string read(const std::string& name) const;  // "(absent)" when it cannot be read
  std::vector<std::string> entries() const { return entries_of(path_); }
  // The sorted names in a directory, links included.
  static std::vector<std::string> entries_of(const std::string& directory);

 private:
  std::string path_;
};

// An open read-only descriptor of a file, closed with the object.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace quelvar::updater::testing
