// The updater's settings: the compiled endpoint and key, and the test overrides that only
// non-release builds read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/updater/compiled_settings.h"
#include "shell/updater/updater.h"

namespace quelvar::updater {
namespace {

// The expected address is built from kDownloadHost, so a change of host needs no edit here, while
// a change of path does. The last check runs the compiled endpoint and key through
// validate_settings, so a default that it refuses fails this test.
TEST(Settings, TheCompiledEndpointIsTheManifestOnTheDownloadHost) {
  const UpdaterSettings settings = compiled_settings("/opt/quelvar/quelvar");
  EXPECT_EQ(settings.endpoint,
            "https://" + std::string(kDownloadHost) + "/download/desktop/latest/latest.json");
  EXPECT_EQ(settings.public_key, kDefaultPublicKey);
  EXPECT_EQ(settings.extra_ca_file, "");
  EXPECT_EQ(settings.executable, "/opt/quelvar/quelvar");
  EXPECT_TRUE(validate_settings(settings).ok()) << validate_settings(settings).message();
}

TEST(Settings, ProblemsAreNamed) {
  UpdaterSettings settings = compiled_settings("/q");
  // This is a bare key line. It is Base64, but the setting has to be the Base64 of the whole
  // two-line key file.
  settings.public_key = "RWRzCmtCUnBHFovXf6FoKny2y2Y/tJLznKLFsZnvP7vmZaWuWtKOWQwk";
  EXPECT_EQ(validate_settings(settings).message(),
            "The updater's public key is not a minisign public key in Base64");
  // Starting again from the compiled settings brings back a valid key, so the endpoint is the only
  // thing left to complain about.
  settings = compiled_settings("/q");
  settings.endpoint = "http://downloads.example/latest.json";
  EXPECT_EQ(validate_settings(settings).message(),
            "The update endpoint http://downloads.example/latest.json is not an HTTPS address");
}

TEST(Settings, TestOverridesComeFromTheEnvironmentOnlyWhenAskedFor) {
  ::setenv("QUELVAR_TEST_UPDATER_ENDPOINT", "https://127.0.0.1:9/latest.json", 1);
  ::setenv("QUELVAR_TEST_UPDATER_PUBKEY", "key", 1);
  ::setenv("QUELVAR_TEST_CA_FILE", "/tmp/ca.pem", 1);
  UpdaterSettings settings = compiled_settings("/q");
  // The variables are already set at this point, so an empty value shows that only
  // apply_test_overrides brings them in.
  EXPECT_EQ(settings.extra_ca_file, "") << "compiled settings never read the environment";
  apply_test_overrides(settings);
#ifndef QUELVAR_RELEASE
  EXPECT_EQ(settings.endpoint, "https://127.0.0.1:9/latest.json");
  EXPECT_EQ(settings.public_key, "key");
  EXPECT_EQ(settings.extra_ca_file, "/tmp/ca.pem");
#else
  // In a release build the same call has to leave the settings as compiled, although the variables
  // are still set.
  EXPECT_EQ(settings.extra_ca_file, "");
  EXPECT_EQ(settings.public_key, kDefaultPublicKey);
#endif
  ::unsetenv("QUELVAR_TEST_UPDATER_ENDPOINT");
  ::unsetenv("QUELVAR_TEST_UPDATER_PUBKEY");
  ::unsetenv("QUELVAR_TEST_CA_FILE");
  // The variables belong to the whole process, so they are removed before this second half and do
  // not reach later tests.
  UpdaterSettings untouched = compiled_settings("/q");
  apply_test_overrides(untouched);
  EXPECT_EQ(untouched.endpoint, compiled_settings("/q").endpoint)
      << "unset variables change nothing";
}

}  // namespace
}  // namespace quelvar::updater
