// The compiled configuration and the context builder's checks.
#include "config/context.h"

#include <gtest/gtest.h>

#include "quelvar/version.h"
#include "shell/updater/compiled_settings.h"
#include "tools/asset_pack.h"

using namespace quelvar;

// Pins the compiled configuration values and tries inner on tables with and without the entry
// page. The first test reads app_config alone. The other two build small packs in memory and pass
// their tables to inner, which checks them against that same configuration, so its page name
// decides which key the pack must hold.
TEST(AppConfig, CompiledValues) {
  const auto& c = config::app_config();
  EXPECT_EQ(c.product_name, "Quelvar");
  EXPECT_EQ(c.identifier, "com.movrane.desktop");
  EXPECT_EQ(c.version, std::string_view(kVersion));
  EXPECT_EQ(c.package.version, std::string_view(kVersion));
  EXPECT_EQ(c.package.package_name, "movrane-desktop");
  EXPECT_EQ(c.package.description, "Quelvar desktop app");
  // The size is asserted first because the next lines index the list, and a failed ASSERT leaves
  // the test.
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_EQ(c.windows[0].page, "index.html");
  EXPECT_EQ(c.windows[0].title, "Quelvar");
  EXPECT_EQ(c.windows[0].width, 1440.0);
  EXPECT_EQ(c.windows[0].height, 960.0);
  EXPECT_EQ(c.windows[0].min_width, 1024.0);
  EXPECT_EQ(c.windows[0].min_height, 720.0);
  ASSERT_EQ(c.url_schemes.size(), 1u);
  EXPECT_EQ(c.url_schemes[0], "quelvar");
  ASSERT_EQ(c.icons.size(), 5u);
  EXPECT_EQ(c.icons[0], "icons/32x32.png");
  // The updater's settings of config/updater.cmake: one manifest address on the download host.
  ASSERT_EQ(c.updater_endpoints.size(), 1u);
  EXPECT_EQ(c.updater_endpoints[0],
            "https://" + std::string(updater::kDownloadHost) + "/download/desktop/latest/latest.json");
  EXPECT_EQ(c.updater_pubkey, updater::kDefaultPublicKey);
  EXPECT_EQ(c.updater_pubkey.size(), 152u);
#ifdef QUELVAR_RELEASE
  EXPECT_EQ(c.dev_url, "");
#else
  EXPECT_EQ(c.dev_url, "http://127.0.0.1:1420/");
#endif
}

TEST(Inner, BuildsOverATableWithTheEntryPage) {
  auto pack = assetgen::build_pack({{"/index.html", "<p>"}}, std::vector<std::uint8_t>(assets::kIconBytes, 1));
  // The table needs a name: the context stores its address, which is compared below and must still
  // be valid then.
  auto table = pack.table();
  auto result = config::inner(table);
  ASSERT_TRUE(std::holds_alternative<config::AppContext>(result));
  const auto& context = std::get<config::AppContext>(result);
  EXPECT_EQ(context.assets, &table);
  // 32 x 32 pixels of 4 bytes each make 4096.
  EXPECT_EQ(context.window_icon.size(), 4096u);
  EXPECT_EQ(context.package.name, "Quelvar");
}

TEST(Inner, FailsWithoutTheEntryPage) {
  // The icon has the right size here, so the missing page is the only thing wrong with this table.
  auto pack = assetgen::build_pack({{"/other.html", "<p>"}}, std::vector<std::uint8_t>(assets::kIconBytes, 1));
  auto table = pack.table();
  auto result = config::inner(table);
  ASSERT_TRUE(std::holds_alternative<config::ContextError>(result));
  // The configured "index.html" appears with the slash that inner adds to form the key.
  EXPECT_EQ(std::get<config::ContextError>(result).reason, "the embedded assets hold no /index.html");
}
