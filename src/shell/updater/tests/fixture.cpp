// Real temporary directories for the updater tests.
#include "shell/updater/tests/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quelvar::updater::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "quelvar-updater-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs a writable string, and `pattern` holds the
  // real path afterwards. It creates the directory with mode 0700, which is why the mode is
  // widened next.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  ::chmod(pattern.c_str(), 0755);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Gives the owner full access back first, since entries cannot be removed from a directory that
  // is not writable. The error_code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content, mode_t mode) const {
  const std::string path = at(name);
  ::unlink(path.c_str());
  // The old name is unlinked first, so this creates a new file instead of writing through a link
  // or failing on a read-only one.
  std::ofstream out(path, std::ios::binary);
  out << content;
  out.close();
  ::chmod(path.c_str(), mode);
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(at(name), std::ios::binary);
  if (!in) return "(absent)";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> TempDir::entries_of(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, so the names are sorted for comparison with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// A failed open leaves -1 here, which the destructor skips.
OpenFile::OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace quelvar::updater::testing
