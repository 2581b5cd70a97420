// Saving "web-agent.json" on a real file system: the indented bytes, mode 0600 through a
// temporary sibling, dropped failures, and no older copy landing after a newer one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <thread>

#include "fixture.h"
#include "support/json_write.h"
#include "web_agent/mod/agent.h"
#include "web_agent/mod/json.h"

namespace quelvar::web_agent {
namespace {

using testing::RecordingNotifier;
using testing::TempDir;

unsigned file_mode(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::shared_ptr<Agent> make_agent(AgentConfig config, std::optional<std::filesystem::path> path,
                                  AgentEnvironment environment = real_environment()) {
  return Agent::with_config(std::move(config), std::move(path),
                            std::make_unique<RecordingNotifier>(), std::move(environment));
}

AgentConfig sample_config() {
  AgentConfig config;
  config.enabled = false;
  config.extra_origins = {"https://example.com", "http://127.0.0.1:8080"};
  config.pairings = {{"https://example.com", std::string(64, 'a'), 1767139200000, 0},
                     {"http://127.0.0.1:8080", std::string(64, 'b'), 5, 18446744073709551615u}};
  return config;
}

TEST(SettingsText, IsTheIndentedFormWithoutAFinalLineFeed) {
  EXPECT_EQ(settings_text(AgentConfig{}),
            "{\n  \"enabled\": true,\n  \"extraOrigins\": [],\n  \"pairings\": []\n}");
  EXPECT_EQ(settings_text(sample_config()),
            "{\n"
            "  \"enabled\": false,\n"
            "  \"extraOrigins\": [\n"
            "    \"https://example.com\",\n"
            "    \"http://127.0.0.1:8080\"\n"
            "  ],\n"
            "  \"pairings\": [\n"
            "    {\n"
            "      \"origin\": \"https://example.com\",\n"
            "      \"tokenSha256\": \"" +
                std::string(64, 'a') +
                "\",\n"
                "      \"createdAt\": 1767139200000,\n"
                "      \"lastUsedAt\": 0\n"
                "    },\n"
                "    {\n"
                "      \"origin\": \"http://127.0.0.1:8080\",\n"
                "      \"tokenSha256\": \"" +
                std::string(64, 'b') +
                "\",\n"
                "      \"createdAt\": 5,\n"
                "      \"lastUsedAt\": 18446744073709551615\n"
                "    }\n"
                "  ]\n"
                "}");
  // Strings use JSON escaping; bytes that are not UTF-8 cannot make the save throw.
  AgentConfig odd;
  odd.extra_origins = {"a\"b\\c\n\xff"};
  EXPECT_EQ(settings_text(odd),
            "{\n  \"enabled\": true,\n  \"extraOrigins\": [\n    \"a\\\"b\\\\c\\n\xef\xbf\xbd\"\n"
            "  ],\n  \"pairings\": []\n}");
}

TEST(StatusJson, KeepsDeclaredOrderAndWritesAbsentPortAndErrorAsNull) {
  AgentStatus status;
  status.builtin_origins = builtin_origins();
  EXPECT_EQ(
      support::write_json(to_json(status)),
      R"({"enabled":true,"port":null,"error":null,"builtinOrigins":["https://app.quelvar.example","https://staging.quelvar.example"],"extraOrigins":[],"pairings":[],"pending":[]})");
  status.enabled = false;
  status.port = 47811;
  status.error = "Could not listen";
  status.extra_origins = {"https://example.com"};
  status.pairings = {{"https://example.com", 1, 2}};
  status.pending = {{"ab", "https://example.com", "0042", {}}};
  EXPECT_EQ(
      support::write_json(to_json(status)),
      R"({"enabled":false,"port":47811,"error":"Could not listen","builtinOrigins":["https://app.quelvar.example","https://staging.quelvar.example"],"extraOrigins":["https://example.com"],"pairings":[{"origin":"https://example.com","createdAt":1,"lastUsedAt":2}],"pending":[{"id":"ab","origin":"https://example.com","code":"0042"}]})");
}

TEST(SettingsSave, WritesThroughAPrivateTemporaryFileAndCreatesParents) {
  TempDir dir;
  auto path = dir.path() / "a" / "b" / "web-agent.json";
  auto agent = make_agent(sample_config(), path);
  agent->revoke_origin("https://nobody.example");
  EXPECT_EQ(testing::read_file(path), settings_text(sample_config()));
  EXPECT_EQ(file_mode(path), 0600u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a" / "b" / "web-agent.json.tmp"));
}

TEST(SettingsSave, AnOlderTemporaryFileWithAnotherModeEndsUpPrivate) {
  TempDir dir;
  auto path = dir.path() / "web-agent.json";
  auto temporary = dir.path() / "web-agent.json.tmp";
  testing::write_file(temporary, "stale and longer than the new text will be, surely, yes indeed");
  ASSERT_EQ(::chmod(temporary.c_str(), 0644), 0);
  testing::write_file(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  auto agent = make_agent(AgentConfig{}, path);
  agent->revoke_origin("x");
  EXPECT_EQ(testing::read_file(path), settings_text(AgentConfig{}));
  EXPECT_EQ(file_mode(path), 0600u);
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(SettingsSave, FailuresAreDroppedAndTheStateKeepsTheChange) {
  TempDir dir;
  auto blocker = dir.path() / "file";
  testing::write_file(blocker, "a regular file");
  auto path = blocker / "web-agent.json";  // ENOTDIR on every step
  AgentConfig config = sample_config();
  auto agent = make_agent(config, path);
  agent->revoke_origin("https://example.com");
  EXPECT_EQ(agent->status().pairings.size(), 1u);
  EXPECT_EQ(testing::read_file(blocker), "a regular file");

  // Without a path nothing is written anywhere, and the operations still work.
  auto pathless = make_agent(config, std::nullopt);
  pathless->revoke_origin("https://example.com");
  EXPECT_EQ(pathless->status().pairings.size(), 1u);
}

TEST(SettingsSave, AnOlderCopyNeverLandsAfterANewerOne) {
  TempDir dir;
  auto path = dir.path() / "web-agent.json";
  std::mutex mutex;
  std::condition_variable cv;
  bool first_paused = false, release_first = false;
  auto environment = real_environment();
  environment.before_save = [&](std::uint64_t sequence) {
    if (sequence != 1) return;
    std::unique_lock lock(mutex);
    first_paused = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release_first; });
  };
  auto agent = make_agent(sample_config(), path, environment);

  // Copy 1 (one pairing removed) is taken, then its writer pauses before the file.
  std::thread older([&] { agent->revoke_origin("https://example.com"); });
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return first_paused; });
  }
  agent->revoke_origin("http://127.0.0.1:8080");  // copy 2: no pairings left, written now
  std::string newer_text = testing::read_file(path);
  EXPECT_NE(newer_text.find("\"pairings\": []"), std::string::npos) << newer_text;
  {
    std::lock_guard lock(mutex);
    release_first = true;
  }
  cv.notify_all();
  older.join();
  EXPECT_EQ(testing::read_file(path), newer_text);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "web-agent.json.tmp"));
}

}  // namespace
}  // namespace quelvar::web_agent
