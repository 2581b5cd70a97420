// The compiled permission grant: exactly the allowed operations, counted per service, and the
// opener's scope.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "config/context.h"

using namespace quelvar;

// Checks the compiled grant in three ways: by counting its operations per service, by looking
// names up through allows, and by testing schemes through opener_scheme_allowed. Each test fetches
// the grant anew and only reads it. Adding or removing an allowed operation means updating the
// totals and the service's count here.
TEST(PermissionGrant, HundredAndOneOperationsWithTheCountsPerService) {
  const config::PermissionGrant grant = config::permission_grant();
  std::map<std::string, int> per_service;
  std::set<std::string_view> names;
  for (const std::string_view name : grant.allowed) {
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    const auto bar = name.find('|');
    ASSERT_NE(bar, std::string_view::npos) << name;
    // The prefix "plugin:" has 7 characters: in "plugin:app|version" the bar is at 10, so 3
    // characters from 7 give "app".
    ++per_service[std::string(name.substr(7, bar - 7))];
    names.insert(name);
  }
  EXPECT_EQ(grant.allowed.size(), 101u);
  EXPECT_EQ(names.size(), 101u);  // no name twice
  const std::map<std::string, int> expected = {
      {"app", 8},   {"deep-link", 1}, {"event", 4},  {"image", 5},   {"menu", 22},    {"opener", 2}, {"path", 8},
      {"process", 2}, {"resources", 1}, {"tray", 12}, {"updater", 4}, {"webview", 4}, {"window", 28}};
  // Comparing whole maps also catches a service that is not expected at all; the expected counts
  // add up to 101.
  EXPECT_EQ(per_service, expected);
  EXPECT_EQ(grant.window, "main");
  EXPECT_TRUE(grant.local_only);
}

// Near misses matter as much as hits: a capital letter, a trailing blank or a missing prefix must
// each be refused.
TEST(PermissionGrant, LooksNamesUpExactly) {
  const config::PermissionGrant grant = config::permission_grant();
  const std::pair<std::string_view, bool> cases[] = {
      {"plugin:app|version", true},           {"plugin:app|shell_version", true},
      {"plugin:updater|check", true},         {"plugin:opener|open_url", true},
      {"plugin:app|app_show", false},         {"plugin:app|set_app_theme", false},
      {"plugin:deep-link|register", false},   {"plugin:deep-link|is_registered", false},
      {"plugin:window|set_size", false},      {"plugin:webview|create_webview", false},
      {"plugin:App|version", false},          {"plugin:app|version ", false},
      {"app|version", false},                 {"install_source", false},
  };
  for (const auto& [name, allowed] : cases) EXPECT_EQ(config::allows(grant, name), allowed) << name;
}

TEST(PermissionGrant, OpenerScopeSchemes) {
  const config::PermissionGrant grant = config::permission_grant();
  for (const auto scheme : {"http", "https", "mailto", "tel"}) EXPECT_TRUE(config::opener_scheme_allowed(grant, scheme));
  // "http:" fails because the patterns are cut before their colon.
  for (const auto scheme : {"file", "ftp", "javascript", "data", "", "http:"}) {
    EXPECT_FALSE(config::opener_scheme_allowed(grant, scheme)) << scheme;
  }
}
