// The embedded host script: the launch token takes the placeholder's place, and nothing of the
// placeholder is left for a page to find.
#include <gtest/gtest.h>

#include "shell/application.h"

using namespace quelvar::shell;

TEST(BridgeScript, CarriesTheTokenInPlaceOfThePlaceholder) {
  const std::string token(64, 'a');
  const std::string script = bridge_script(token);
  EXPECT_NE(script.find(token), std::string::npos);
  EXPECT_EQ(script.find("__QUELVAR_LAUNCH_TOKEN__"), std::string::npos);
  EXPECT_NE(script.find("__QUELVAR_HOST__"), std::string::npos);
  EXPECT_NE(script.find("__QUELVAR_CHANNEL__:"), std::string::npos);
  // A second launch's token replaces it just the same.
  const std::string other = bridge_script(std::string(64, 'b'));
  EXPECT_EQ(other.find(token), std::string::npos);
  EXPECT_EQ(other.size(), script.size());
}
