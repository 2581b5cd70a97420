// The table linked into build/quelvar holds exactly the interface's build output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "assets/provider.h"
#include "tools/asset_pack.h"

using namespace quelvar;

// Reads the dist tree afresh and looks up each of its files in the linked table, comparing the
// unpacked bytes and, for scripts, the digest.
TEST(EmbeddedTable, EqualsTheBuildOutput) {
  const std::filesystem::path dist = std::filesystem::path(std::getenv("QUELVAR_SOURCE_DIR")) / "dist";
  auto files = assetgen::read_tree(dist);
  const auto& table = assets::embedded_table();
  ASSERT_FALSE(files.empty());
  // Equal counts, together with every file being found below, rule out extra entries in the table.
  EXPECT_EQ(table.entries.size(), files.size());
  std::size_t scripts = 0;
  for (const auto& f : files) {
    auto got = assets::get(table, f.key);
    ASSERT_TRUE(got) << f.key;
    EXPECT_EQ(*got, f.bytes) << f.key;
    if (f.key.ends_with(".js")) {
      ++scripts;
      auto list = assets::digests(table, "/index.html");
      EXPECT_NE(std::find(list.begin(), list.end(), assetgen::script_digest(f.bytes)), list.end()) << f.key;
    }
  }
  // One digest per .js file, so a digest left over from a script no longer built fails here.
  EXPECT_EQ(table.digests.size(), scripts);
  auto icon = assetgen::decode_icon(std::filesystem::path(std::getenv("QUELVAR_SOURCE_DIR")) / "config/icons/32x32.png");
  EXPECT_TRUE(std::equal(table.icon.begin(), table.icon.end(), icon.begin(), icon.end()));
}
