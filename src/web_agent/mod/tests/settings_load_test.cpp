// Loading "web-agent.json" from real files: valid records load with their defaults, everything
// else gives the default settings and leaves the file untouched.
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/json_write.h"
#include "web_agent/mod/agent.h"
#include "web_agent/mod/json.h"

namespace quelvar::web_agent {
namespace {

using testing::RecordingNotifier;
using testing::TempDir;

// Has the length and alphabet of a SHA-256 digest in hex, so records fail in the table for other
// reasons than their digest.
const std::string kDigest(64, 'a');

// The loaded settings in the file's own form, or "defaults" when they equal the defaults.
std::string loaded(const std::string& text) {
  // Each call gets its own directory, so rows cannot affect one another.
  TempDir dir;
  auto path = dir.path() / "web-agent.json";
  testing::write_file(path, text);
  auto agent = Agent::create(path, std::make_unique<RecordingNotifier>());
  auto status = agent->status();
  // Checked after every load, so a refused file is proved to stay on disk byte for byte.
  EXPECT_EQ(testing::read_file(path), text) << "loading must not touch the file";
  AgentConfig config;
  config.enabled = status.enabled;
  config.extra_origins = status.extra_origins;
  for (const auto& p : status.pairings) {
    // The digest is left empty, which is why the expected texts show an empty tokenSha256. This
    // table therefore does not prove that digests are loaded; the last test does, through
    // check_token.
    config.pairings.push_back({p.origin, "", p.created_at, p.last_used_at});
  }
  // Both sides are compared as written text. A file that spells out the default values would also
  // come back as "defaults".
  if (support::write_json(to_json(config)) == support::write_json(to_json(AgentConfig{}))) {
    return "defaults";
  }
  return support::write_json(to_json(config));
}

TEST(SettingsLoad, ValidFilesLoadAndEverythingElseGivesTheDefaults) {
  // A complete record. One row cuts off its closing brace and appends a second "origin", to show
  // that a repeated key inside a pairing is refused.
  const std::string pairing = R"({"origin":"https://a.example","tokenSha256":")" + kDigest +
                              R"(","createdAt":5,"lastUsedAt":7})";
  // Unknown keys are ignored at both levels and a missing lastUsedAt becomes 0, but createdAt is
  // required and must be a whole number that is not negative: 1.0 and -1 are refused. One bad
  // field discards the whole file. Many refused rows set enabled to false, so falling back to true
  // is distinguishable from having loaded the row.
  struct Row {
    std::string text;
    std::string expected;
  } rows[] = {
      {"{}", "defaults"},
      {R"({"enabled":false})", R"({"enabled":false,"extraOrigins":[],"pairings":[]})"},
      {R"({"enabled":false,"theme":"dark"})",
       R"({"enabled":false,"extraOrigins":[],"pairings":[]})"},
      {R"({"pairings":[{"origin":"https://a.example","tokenSha256":")" + kDigest +
           R"(","createdAt":5,"lastUsedAt":7,"note":{"x":[1]}}]})",
       R"({"enabled":true,"extraOrigins":[],"pairings":[{"origin":"https://a.example","tokenSha256":"","createdAt":5,"lastUsedAt":7}]})"},
      {R"({"pairings":[{"origin":"https://a.example","tokenSha256":")" + kDigest +
           R"(","createdAt":5}]})",
       R"({"enabled":true,"extraOrigins":[],"pairings":[{"origin":"https://a.example","tokenSha256":"","createdAt":5,"lastUsedAt":0}]})"},
      // loaded values are used as they stand, not normalised again
      {R"({"extraOrigins":["HTTPS://Example.COM/","https://app.quelvar.example"]})",
       R"({"enabled":true,"extraOrigins":["HTTPS://Example.COM/","https://app.quelvar.example"],"pairings":[]})"},
      {" \n{\"enabled\": false}\n\t ", R"({"enabled":false,"extraOrigins":[],"pairings":[]})"},
      // refused: the defaults
      {R"({"enabled":"yes"})", "defaults"},
      {R"({"enabled":false,"extraOrigins":"https://a.example"})", "defaults"},
      {R"({"enabled":false,"pairings":[{"origin":"https://a.example","tokenSha256":")" + kDigest +
           R"("}]})",
       "defaults"},
      {R"({"enabled":false,"pairings":[{"tokenSha256":")" + kDigest + R"(","createdAt":5}]})",
       "defaults"},
      {R"({"enabled":false,"pairings":[{"origin":"https://a.example","tokenSha256":")" + kDigest +
           R"(","createdAt":1.0}]})",
       "defaults"},
      {R"({"enabled":false,"pairings":[{"origin":"https://a.example","tokenSha256":")" + kDigest +
           R"(","createdAt":-1}]})",
       "defaults"},
      {R"({"enabled":false,"enabled":false})", "defaults"},
      {R"({"enabled":false,"pairings":[)" + pairing.substr(0, pairing.size() - 1) +
           R"(,"origin":"x"}]})",
       "defaults"},
      {"\xef\xbb\xbf{\"enabled\":false}", "defaults"},
      {"{\"enabled\":false,\"extraOrigins\":[\"https://a.example\xff\"]}", "defaults"},
      {"{\"enabled\":false}x", "defaults"},
      {"{\"enabled\":false} {}", "defaults"},
      {"{\"enabled\":false", "defaults"},
      {"", "defaults"},
      {"null", "defaults"},
  };
  for (const auto& row : rows) EXPECT_EQ(loaded(row.text), row.expected) << row.text;
}

TEST(SettingsLoad, AbsentFileGivesTheDefaultStatusAndCreatesNothing) {
  TempDir dir;
  auto path = dir.path() / "web-agent.json";
  auto agent = Agent::create(path, std::make_unique<RecordingNotifier>());
  // The full text fixes the key order and shows that port and error are null before anything has
  // been started.
  EXPECT_EQ(
      support::write_json(to_json(agent->status())),
      R"({"enabled":true,"port":null,"error":null,"builtinOrigins":["https://app.quelvar.example","https://staging.quelvar.example"],"extraOrigins":[],"pairings":[],"pending":[]})");
  EXPECT_FALSE(std::filesystem::exists(path));
  // An empty directory also rules out leftover temporary files.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // A directory where the file should be, or no path at all: the defaults as well.
  std::filesystem::create_directory(path);
  EXPECT_TRUE(Agent::create(path, std::make_unique<RecordingNotifier>())->status().enabled);
  EXPECT_TRUE(Agent::create(std::nullopt, std::make_unique<RecordingNotifier>())->status().enabled);
}

TEST(SettingsLoad, BadFileIsOverwrittenOnlyAtTheNextSave) {
  TempDir dir;
  auto path = dir.path() / "web-agent.json";
  // Two faults in one file: enabled is a text, and the pairing lacks its digest and creation time.
  testing::write_file(path, R"({"enabled":"yes","pairings":[{"origin":"https://a.example"}]})");
  auto agent = Agent::create(path, std::make_unique<RecordingNotifier>());
  // Nothing is rescued from the refused file, not even the pairing's origin.
  EXPECT_TRUE(agent->status().pairings.empty());
  ASSERT_EQ(testing::said(agent->set_extra_origins({"https://b.example"})), "ok");
  // The save writes the settings in memory, so the old content is lost at this point. The file
  // uses two-space indentation and has no newline at the end.
  EXPECT_EQ(testing::read_file(path),
            "{\n  \"enabled\": true,\n  \"extraOrigins\": [\n    \"https://b.example\"\n  ],\n"
            "  \"pairings\": []\n}");
}

TEST(SettingsLoad, SavedFileLoadsBackWithItsLastUseTimes) {
  TempDir dir;
  auto path = dir.path() / "web-agent.json";
  AgentConfig config;
  config.enabled = false;
  config.extra_origins = {"http://127.0.0.1:8080"};
  // The fields are origin, digest, creation time and last use. The digest is made from a known
  // token so that the reloaded agent can be asked to check it.
  config.pairings = {{"http://127.0.0.1:8080", sha256_hex("token"), 1767139200000, 1767139300000}};
  // Revoking an origin without pairings serves as a plain save, because it writes the file even
  // when nothing matches. The configuration itself stays as given.
  Agent::with_config(config, path, std::make_unique<RecordingNotifier>(), real_environment())
      ->revoke_origin("nobody");
  auto again = Agent::create(path, std::make_unique<RecordingNotifier>());
  // Read after the second agent has loaded, so this covers both the saved form and the load
  // leaving it alone. It must come before the token check, which can save a new last use.
  EXPECT_EQ(testing::read_file(path), settings_text(config));
  auto status = again->status();
  EXPECT_FALSE(status.enabled);
  ASSERT_EQ(status.pairings.size(), 1u);
  EXPECT_EQ(status.pairings[0].last_used_at, 1767139300000u);
  // Succeeds only if the digest survived saving and loading, which the status does not show here.
  EXPECT_TRUE(again->check_token("http://127.0.0.1:8080", "token"));
}

}  // namespace
}  // namespace quelvar::web_agent
