// Release builds hold no way to the test overrides: not even their names are in the code.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quelvar::updater {
namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(Release, NoTestOverrideNameIsCompiledIn) {
  const std::string release = bytes_of(QUELVAR_UPDATER_RELEASE_OBJECT);
  ASSERT_FALSE(release.empty()) << QUELVAR_UPDATER_RELEASE_OBJECT;
  EXPECT_EQ(release.find("QUELVAR_TEST_"), std::string::npos);
#ifndef QUELVAR_RELEASE
  // The control: this build reads them, so its library holds the names.
  const std::string library = bytes_of(QUELVAR_UPDATER_LIBRARY);
  for (const char* name :
       {"QUELVAR_TEST_UPDATER_ENDPOINT", "QUELVAR_TEST_UPDATER_PUBKEY", "QUELVAR_TEST_CA_FILE"}) {
    EXPECT_NE(library.find(name), std::string::npos) << name;
  }
#endif
}

}  // namespace
}  // namespace quelvar::updater
