// Names of saved downloads: plain file names and numbered names that never overwrite.
#include "shell/download_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace quelvar::shell;
namespace fs = std::filesystem;

TEST(DownloadNames, PlainFileName) {
  struct Case {
    std::string suggested;
    std::string name;
  };
  const Case cases[] = {
      {"name.txt", "name.txt"},          {"../../etc/passwd", "passwd"},     {"a/b/c.tar.gz", "c.tar.gz"},
      {"C:\\x\\report.pdf", "report.pdf"}, {"", "download"},                 {".", "download"},
      {"..", "download"},                {"dir/", "download"},              {"a\nb\tc.txt", "abc.txt"},
      {"bad\xff.txt", "bad\xef\xbf\xbd.txt"}, {"trailing  ", "trailing"}, {".hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_file_name(c.suggested), c.name) << c.suggested;
}

TEST(DownloadNames, NumberedName) {
  EXPECT_EQ(numbered_name("name.txt", 0), "name.txt");
  EXPECT_EQ(numbered_name("name.txt", 1), "name (1).txt");
  EXPECT_EQ(numbered_name("name.tar.gz", 2), "name.tar (2).gz");
  EXPECT_EQ(numbered_name("README", 3), "README (3)");
  EXPECT_EQ(numbered_name(".hidden", 1), ".hidden (1)");
}

TEST(DownloadNames, ReserveNeverOverwrites) {
  char tmpl[] = "/tmp/download-names-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  std::ofstream(dir / "name.txt") << "kept";
  auto first = reserve_download_path(dir, "name.txt");
  auto second = reserve_download_path(dir, "sub/name.txt");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->filename(), "name (1).txt");
  EXPECT_EQ(second->filename(), "name (2).txt");
  std::ifstream in(dir / "name.txt");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept");
  EXPECT_FALSE(reserve_download_path(dir / "missing", "x.txt"));
  fs::remove_all(dir);
}
