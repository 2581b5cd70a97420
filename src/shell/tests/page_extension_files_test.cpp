// The page extension's file on a real folder: written once into a private directory, kept when
// it holds the module, replaced (never written through) when it holds anything else, and refused
// under a directory that others could write to.
#include "shell/page_extension_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace quelvar::shell;
namespace fs = std::filesystem;

namespace {

class PageExtensionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quelvar-extension-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    base_ = root_ / "com.movrane.desktop";
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static mode_t mode_of(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  fs::path root_;
  fs::path base_;
};

const std::string kModule = std::string("\x7f" "ELF", 4) + std::string(5000, 'm');

TEST_F(PageExtensionFiles, WritesTheModuleIntoPrivateDirectories) {
  auto dir = install_page_extension(kModule, base_);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->parent_path(), base_);
  EXPECT_TRUE(dir->filename().string().starts_with("page-extension-"));
  EXPECT_EQ(read(*dir / "quelvar-page-extension.so"), kModule);
  EXPECT_EQ(mode_of(base_), 0700u);
  EXPECT_EQ(mode_of(*dir), 0700u);
  // Only the module: WebKit loads every module it finds in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(*dir), fs::directory_iterator()), 1);
}

TEST_F(PageExtensionFiles, KeepsAnIdenticalFileAndNamesAnotherModuleApart) {
  auto first = install_page_extension(kModule, base_);
  ASSERT_TRUE(first);
  struct stat before {};
  stat((*first / "quelvar-page-extension.so").c_str(), &before);
  auto again = install_page_extension(kModule, base_);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  struct stat after {};
  stat((*again / "quelvar-page-extension.so").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not written anew

  auto other = install_page_extension(kModule + "v2", base_);
  ASSERT_TRUE(other);
  EXPECT_NE(*other, *first);
  EXPECT_EQ(read(*first / "quelvar-page-extension.so"), kModule);
}

TEST_F(PageExtensionFiles, ReplacesOtherContentAndALinkWithoutWritingThroughThem) {
  auto dir = install_page_extension(kModule, base_);
  ASSERT_TRUE(dir);
  const fs::path file = *dir / "quelvar-page-extension.so";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "planted";
  ASSERT_TRUE(install_page_extension(kModule, base_));
  EXPECT_EQ(read(file), kModule);

  const fs::path elsewhere = root_ / "elsewhere.so";
  std::ofstream(elsewhere, std::ios::binary) << "someone else's";
  fs::remove(file);
  fs::create_symlink(elsewhere, file);
  ASSERT_TRUE(install_page_extension(kModule, base_));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(read(file), kModule);
  EXPECT_EQ(read(elsewhere), "someone else's");
}

TEST_F(PageExtensionFiles, RefusesADirectoryOthersCanWriteOrALinkInItsPlace) {
  fs::create_directory(base_);
  chmod(base_.c_str(), 0777);
  EXPECT_FALSE(install_page_extension(kModule, base_));

  fs::remove(base_);
  const fs::path target = root_ / "target";
  fs::create_directory(target);
  fs::create_directory_symlink(target, base_);
  EXPECT_FALSE(install_page_extension(kModule, base_));
  EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(PageExtensionFiles, NoModuleOrNoPlaceMeansNoExtension) {
  EXPECT_FALSE(install_page_extension("", base_));
  EXPECT_FALSE(install_page_extension(kModule, root_ / "missing" / "base"));
}

TEST(PageExtensionModule, TheProgramCarriesASharedObject) {
  const std::string_view bytes = page_extension_bytes();
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string_view("\x7f" "ELF", 4));
}

}  // namespace
