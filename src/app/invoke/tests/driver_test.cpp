// The command driver as a real process: arguments in, the exact last line of standard output
// or the rejection on standard error, and the exit status, for every row of the table.
#include <gtest/gtest.h>

#include "peers/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using quelvar::testing::Outcome;
using quelvar::testing::run;

const fs::path kSharedMarker = "/usr/share/quelvar/installed-by";

class Driver : public ::testing::Test {
 protected:
  // The shared marker decides install_source; none may be in place while these rows run.
  static void SetUpTestSuite() {
    if (fs::exists(kSharedMarker)) {
      std::ifstream in(kSharedMarker, std::ios::binary);
      saved_marker_ = std::string(std::istreambuf_iterator<char>(in), {});
      fs::remove(kSharedMarker);
    }
  }
  static void TearDownTestSuite() {
    if (saved_marker_) {
      std::ofstream(kSharedMarker, std::ios::binary) << *saved_marker_;
      saved_marker_.reset();
    }
  }

  void SetUp() override {
    char pattern[] = "/tmp/quelvar-invoke-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    fs::create_directories(home_ / "config");
    env_ = {{"PATH", "/usr/bin:/bin"},
            {"HOME", home_.string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"HOSTNAME", "quelvar-test-host"}};
  }
  void TearDown() override { fs::remove_all(home_); }

  Outcome invoke(const std::string& command, const std::optional<std::string>& args,
                 const std::string& program = QUELVAR_INVOKE) {
    std::vector<std::string> argv = {program, command};
    if (args) argv.push_back(*args);
    return run(argv, env_);
  }

  static inline std::optional<std::string> saved_marker_;
  fs::path home_;
  std::map<std::string, std::string> env_;
};

struct Row {
  std::string command;
  std::string args;
  int status;           // 0: `expected` is the last line of standard output; 1: standard error
  std::string expected;
};

std::string missing(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command +
         " missing required key " + key;
}
std::string bad(const std::string& command, const std::string& key, const std::string& message) {
  return "invalid args `" + key + "` for command `" + command + "`: " + message;
}
// The agent's status with no port, no error, no pairing and nothing waiting.
std::string status_text(bool enabled, const std::string& extra_origins) {
  return std::string(R"({"enabled":)") + (enabled ? "true" : "false") +
         R"(,"port":null,"error":null,"builtinOrigins":["https://app.quelvar.example","https://staging.quelvar.example"],"extraOrigins":)" +
         extra_origins + R"(,"pairings":[],"pending":[]})";
}

const std::string kRequest = R"({"method":"GET","url":"http://127.0.0.1:9/"})";

TEST_F(Driver, CommandTable) {
  const Row rows[] = {
      // Names match exactly, letter case included.
      {"execute_https", "{}", 1, "Command execute_https not found"},
      {"Cancel_http", "{}", 1, "Command Cancel_http not found"},
      {"cancel_http ", "{}", 1, "Command cancel_http  not found"},
      // cancel_http
      {"cancel_http", "{}", 1, missing("cancel_http", "callId")},
      {"cancel_http", R"({"callId":5})", 1, bad("cancel_http", "callId", "invalid type: integer `5`, expected a string")},
      {"cancel_http", R"({"callId":null})", 1, bad("cancel_http", "callId", "invalid type: null, expected a string")},
      {"cancel_http", R"({"callId":5,"callId":"c"})", 0, "false"},  // last duplicate wins; never registered
      {"cancel_http", R"({"callId":"channel"})", 0, "false"},      // only a text here
      // install_source, with nothing that names a source
      {"install_source", "{}", 0, "null"},
      {"install_source", R"({"x":1})", 0, "null"},
      // web agent rows: injected `agent` and `app` are never read from the arguments
      {"web_agent_status", R"({"agent":5,"app":"x"})", 0, status_text(true, "[]")},
      {"web_agent_revoke", R"({"agent":5})", 1, missing("web_agent_revoke", "origin")},
      {"web_agent_revoke", R"({"origin":"https://a.test"})", 0, status_text(true, "[]")},
      {"web_agent_answer_pairing", R"({"approve":true})", 1, missing("web_agent_answer_pairing", "id")},
      {"web_agent_answer_pairing", R"({"id":"x"})", 1, missing("web_agent_answer_pairing", "approve")},
      {"web_agent_answer_pairing", R"({"id":"x","approve":"yes"})", 1,
       bad("web_agent_answer_pairing", "approve", "invalid type: string \"yes\", expected a boolean")},
      {"web_agent_answer_pairing", R"({"id":7,"approve":"yes"})", 1,
       bad("web_agent_answer_pairing", "id", "invalid type: integer `7`, expected a string")},
      {"web_agent_answer_pairing", R"({"id":"x","approve":false})", 1,
       "This approval request has expired. Send the request from the web app again."},
      {"web_agent_set_extra_origins", "{}", 1, missing("web_agent_set_extra_origins", "origins")},
      {"web_agent_set_extra_origins", R"({"origins":"a"})", 1,
       bad("web_agent_set_extra_origins", "origins", "invalid type: string \"a\", expected a sequence")},
      {"web_agent_set_extra_origins", R"({"origins":["a",1]})", 1,
       bad("web_agent_set_extra_origins", "origins", "invalid type: integer `1`, expected a string")},
      {"web_agent_set_extra_origins", R"({"origins":[]})", 0, status_text(true, "[]")},
      {"web_agent_set_enabled", "{}", 1, missing("web_agent_set_enabled", "enabled")},
      {"web_agent_set_enabled", R"({"enabled":1})", 1,
       bad("web_agent_set_enabled", "enabled", "invalid type: integer `1`, expected a boolean")},
      {"web_agent_set_enabled", R"({"enabled":false})", 0, status_text(false, "[]")},
      // folder_sync_device_name takes the machine's name
      {"folder_sync_device_name", "{}", 0, "\"quelvar-test-host\""},
      // HTTP rows
      {"execute_http", "{}", 1, missing("execute_http", "request")},
      {"execute_http", R"({"request":{"url":5,"method":7}})", 1,
       bad("execute_http", "request", "invalid type: integer `7`, expected a string")},
      {"execute_http", R"({"request":{"method":"GET"}})", 1, bad("execute_http", "request", "missing field `url`")},
      {"execute_http", R"({"request":{"method":"GE T","url":"http://127.0.0.1:9/"}})", 1,
       "Unsupported HTTP method \"GE T\""},
      {"execute_http_stream", R"({"callId":"c"})", 1, missing("execute_http_stream", "request")},
      {"execute_http_stream", R"({"request":5,"callId":5,"onChunk":5})", 1,
       bad("execute_http_stream", "request", "invalid type: integer `5`, expected struct HttpRequest")},
      {"execute_http_stream", R"({"request":)" + kRequest + R"(,"callId":5,"onChunk":5})", 1,
       bad("execute_http_stream", "callId", "invalid type: integer `5`, expected a string")},
      {"execute_http_stream", R"({"request":)" + kRequest + R"(,"callId":"c"})", 1,
       missing("execute_http_stream", "onChunk")},
      {"execute_http_stream", R"({"request":)" + kRequest + R"(,"callId":"c","onChunk":"x"})", 1,
       bad("execute_http_stream", "onChunk", "invalid type: string \"x\", expected an IPC channel")},
      {"execute_http_stream", R"({"request":)" + kRequest + R"(,"callId":"c","onChunk":7})", 1,
       bad("execute_http_stream", "onChunk", "invalid type: integer `7`, expected an IPC channel")},
      {"execute_http_stream", R"({"request":)" + kRequest + R"(,"callId":"c","onChunk":"channel"})", 1,
       "Could not connect: error sending request for url (http://127.0.0.1:9/)"},
      {"local_model_list", "{}", 1, missing("local_model_list", "baseUrl")},
      {"local_model_list", R"({"baseUrl":true})", 1,
       bad("local_model_list", "baseUrl", "invalid type: boolean `true`, expected a string")},
      {"local_model_list", R"({"baseUrl":"http://192.168.1.5:11434/v1"})", 1,
       "Local models must run on this computer (localhost or 127.0.0.1)."},
      {"local_model_chat", "{}", 1, missing("local_model_chat", "request")},
      {"local_model_chat", R"({"request":{}})", 1, bad("local_model_chat", "request", "missing field `baseUrl`")},
      {"local_model_chat", R"({"request":{"baseUrl":"x","prompt":"p"}})", 1,
       bad("local_model_chat", "request", "missing field `model`")},
      {"local_model_chat", R"({"request":{"baseUrl":"x","model":"m"}})", 1,
       bad("local_model_chat", "request", "missing field `prompt`")},
      {"local_model_chat", R"({"request":{"baseUrl":"x","model":"m","prompt":"p","system":null}})", 1,
       bad("local_model_chat", "request", "invalid type: null, expected a string")},
      {"local_model_chat", R"({"request":{"baseUrl":"x","model":"m","prompt":"p","json":"yes"}})", 1,
       bad("local_model_chat", "request", "invalid type: string \"yes\", expected a boolean")},
      {"local_model_chat", R"({"request":["x","m","s"]})", 1,
       bad("local_model_chat", "request", "invalid length 3, expected struct LocalModelChat with 6 elements")},
      {"local_model_chat", R"({"request":["x","m","s","p",false,"",1]})", 1,
       bad("local_model_chat", "request", "invalid length 7, expected fewer elements in array")},
      {"local_model_chat", R"({"request":["ftp://localhost/v1","m","s","p"]})", 1,
       "The local model URL must start with http:// or https://"},
      {"local_model_chat", R"({"request":{"baseUrl":"http://localhost:9/v1","model":" \t ","prompt":"p","x":1}})", 1,
       "Pick a local model first."},
      {"oauth2_authorize", R"({"callbackUrl":"b"})", 1, missing("oauth2_authorize", "authorizationUrl")},
      {"oauth2_authorize", R"({"authorizationUrl":"a"})", 1, missing("oauth2_authorize", "callbackUrl")},
      {"oauth2_authorize", R"({"authorizationUrl":"a","callbackUrl":"b","timeoutMs":null})", 1,
       "The auth URL must start with http:// or https://."},
      {"oauth2_authorize", R"({"authorizationUrl":"http://a/","callbackUrl":"b"})", 1,
       "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback."},
      {"oauth2_authorize", R"({"authorizationUrl":"a","callbackUrl":"b","timeoutMs":"5"})", 1,
       bad("oauth2_authorize", "timeoutMs", "invalid type: string \"5\", expected uint64_t")},
      {"oauth2_authorize", R"({"authorizationUrl":"a","callbackUrl":"b","timeoutMs":-1})", 1,
       bad("oauth2_authorize", "timeoutMs", "invalid value: integer `-1`, expected uint64_t")},
      {"oauth2_authorize", R"({"authorizationUrl":null,"callbackUrl":"b"})", 1,
       bad("oauth2_authorize", "authorizationUrl", "invalid type: null, expected a string")},
      // gRPC rows
      {"execute_grpc", "{}", 1, missing("execute_grpc", "request")},
      {"execute_grpc", R"({"request":"x"})", 1,
       bad("execute_grpc", "request", "invalid type: string \"x\", expected struct GrpcRequest")},
      {"execute_grpc", R"({"request":{}})", 1, "The gRPC target is required"},
      {"execute_grpc", R"({"request":{"target":"[::1"}})", 1, "Invalid gRPC target \"[::1\""},
      {"inspect_grpc_reflection", "{}", 1, missing("inspect_grpc_reflection", "request")},
      {"inspect_grpc_reflection", R"({"request":[]})", 1, "The gRPC target is required"},
      // folder-sync rows: root before path before content
      {"folder_sync_list", R"({"dir":""})", 1, missing("folder_sync_list", "root")},
      {"folder_sync_list", R"({"root":"/r"})", 1, missing("folder_sync_list", "dir")},
      {"folder_sync_read", R"({"path":"a"})", 1, missing("folder_sync_read", "root")},
      {"folder_sync_read", R"({"root":5,"path":5})", 1,
       bad("folder_sync_read", "root", "invalid type: integer `5`, expected a string")},
      {"folder_sync_write", R"({"content":"x"})", 1, missing("folder_sync_write", "root")},
      {"folder_sync_write", R"({"root":"/r","content":"x"})", 1, missing("folder_sync_write", "path")},
      {"folder_sync_write", R"({"root":"/r","path":"a.yaml"})", 1, missing("folder_sync_write", "content")},
      {"folder_sync_write", R"({"root":"/r","path":5,"content":5})", 1,
       bad("folder_sync_write", "path", "invalid type: integer `5`, expected a string")},
      {"folder_sync_remove", R"({"root":"/r"})", 1, missing("folder_sync_remove", "path")},
  };
  for (const Row& row : rows) {
    const Outcome outcome = invoke(row.command, row.args);
    const std::string where = row.command + " " + row.args;
    EXPECT_EQ(outcome.status, row.status) << where << "\nstdout: " << outcome.out << "\nstderr: " << outcome.err;
    if (row.status == 0) {
      EXPECT_EQ(outcome.last_out_line(), row.expected) << where;
      EXPECT_EQ(outcome.err, "") << where;
    } else {
      EXPECT_EQ(outcome.err_line(), row.expected) << where;
      EXPECT_EQ(outcome.out, "") << where;
    }
  }
}

TEST_F(Driver, MissingArgumentsMeanAnEmptyObject) {
  EXPECT_EQ(invoke("cancel_http", std::nullopt).err_line(), missing("cancel_http", "callId"));
  const Outcome outcome = invoke("install_source", std::nullopt);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "null\n");
}

TEST_F(Driver, UsageErrors) {
  const std::vector<std::vector<std::string>> calls = {
      {QUELVAR_INVOKE},
      {QUELVAR_INVOKE, ""},
      {QUELVAR_INVOKE, "install_source", "nope"},
      {QUELVAR_INVOKE, "install_source", "[1]"},
      {QUELVAR_INVOKE, "install_source", "\"text\""},
      {QUELVAR_INVOKE, "install_source", "{\"a\":\"\\ud800\"}"},  // a lone surrogate
      {QUELVAR_INVOKE, "install_source", "{}", "{}"},
  };
  for (const auto& argv : calls) {
    const Outcome outcome = run(argv, env_);
    EXPECT_EQ(outcome.status, 2) << argv.size() << " " << argv.back();
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("Usage: quelvar-invoke COMMAND"), std::string::npos) << outcome.err;
  }
}

TEST_F(Driver, FolderSyncThroughBlockingJobs) {
  const fs::path root = home_ / "linked";
  fs::create_directories(root);
  const std::string r = "\"root\":\"" + root.string() + "\"";
  const std::pair<std::string, std::string> steps[] = {
      {"folder_sync_write", "{" + r + R"(,"path":"a/b.yaml","content":"x: \"1\"\n"})"},
      {"folder_sync_read", "{" + r + R"(,"path":"a/b.yaml"})"},
      {"folder_sync_list", "{" + r + R"(,"dir":""})"},
      {"folder_sync_remove", "{" + r + R"(,"path":"a/b.yaml"})"},
      {"folder_sync_read", "{" + r + R"(,"path":"a/b.yaml"})"},
  };
  const std::string expected[] = {
      "null",
      R"("x: \"1\"\n")",
      R"([{"path":"a/b.yaml","content":"x: \"1\"\n"}])",
      "null",
      "null",
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Outcome outcome = invoke(steps[i].first, steps[i].second);
    EXPECT_EQ(outcome.status, 0) << steps[i].first << outcome.err;
    EXPECT_EQ(outcome.out, expected[i] + "\n") << steps[i].first;
  }
  // A folder-sync error is its own sentence, on standard error.
  const Outcome refused = invoke("folder_sync_read", "{" + r + R"(,"path":"../x.yaml"})");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_FALSE(refused.err_line().empty());
}

// The driver over its test table: a call held open while follow-up commands from standard input
// run and answer, and channel messages and events printed before the result.
TEST_F(Driver, FollowUpCommandsRunWhileTheCallIsOpen) {
  const std::string input =
      "ping {\"say\":\"hi\"}\n"
      "ping {\"say\":5}\n"
      "Ping {}\n"
      "ping [\n"
      "\n"
      "release\n";
  const Outcome outcome = run({QUELVAR_INVOKE_TEST_TABLE, "wait"}, env_, input);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "{\"event\":\"test:setup\",\"payload\":null}\n"
            "{\"command\":\"ping\",\"result\":\"hi\"}\n"
            "{\"command\":\"ping\",\"error\":\"invalid args `say` for command `ping`: invalid type: integer `5`, "
            "expected a string\"}\n"
            "{\"command\":\"Ping\",\"error\":\"Command Ping not found\"}\n"
            "{\"command\":\"ping\",\"error\":\"The arguments are not valid JSON.\"}\n"
            "{\"command\":\"release\",\"result\":null}\n"
            "\"released\"\n");
}

TEST_F(Driver, ChannelMessagesAndEventsComeBeforeTheResult) {
  const Outcome outcome = run({QUELVAR_INVOKE_TEST_TABLE, "stream", R"({"onChunk":"channel","count":3})"}, env_);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "{\"event\":\"test:setup\",\"payload\":null}\n"
            "{\"i\":0}\n{\"i\":1}\n{\"i\":2}\n"
            "{\"event\":\"test:sent\",\"payload\":{\"count\":3}}\n"
            "\"done\"\n");
  // "channel" makes a channel only under a key the command takes as one.
  const Outcome text = run({QUELVAR_INVOKE_TEST_TABLE, "ping", R"({"say":"channel"})"}, env_);
  EXPECT_EQ(text.last_out_line(), "\"channel\"");
  const Outcome not_channel = run({QUELVAR_INVOKE_TEST_TABLE, "stream", R"({"onChunk":"chan"})"}, env_);
  EXPECT_EQ(not_channel.status, 1);
  EXPECT_EQ(not_channel.err_line(),
            "invalid args `onChunk` for command `stream`: invalid type: string \"chan\", expected an IPC channel");
}

// install_source through a copy of the driver in a directory of the test's own, which stands
// for the program's directory; the environment of each row is exactly what it shows.
class InstallSourceDriver : public Driver {
 protected:
  void SetUp() override {
    Driver::SetUp();
    bin_ = home_ / "bin";
    fs::create_directories(bin_);
    copy_ = bin_ / "quelvar-invoke";
    fs::copy_file(QUELVAR_INVOKE, copy_);
  }
  void TearDown() override {
    if (wrote_shared_) fs::remove(kSharedMarker);
    Driver::TearDown();
  }

  void write_marker(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  std::string source(const std::map<std::string, std::string>& extra = {}) {
    auto env = env_;
    for (const auto& [name, value] : extra) env[name] = value;
    const Outcome outcome = run({copy_.string(), "install_source"}, env);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
  }

  fs::path bin_, copy_;
  bool wrote_shared_ = false;
};

TEST_F(InstallSourceDriver, EnvironmentRows) {
  const std::pair<std::map<std::string, std::string>, std::string> rows[] = {
      {{}, "null\n"},
      {{{"SNAP", "/snap/q"}}, "\"snap\"\n"},
      {{{"SNAP", ""}}, "null\n"},
      {{{"SNAP", "/snap/q"}, {"FLATPAK_ID", "com.q"}}, "\"snap\"\n"},
      {{{"FLATPAK_ID", "com.q"}}, "\"flatpak\"\n"},
      {{{"SNAP", ""}, {"FLATPAK_ID", "com.q"}}, "\"flatpak\"\n"},
  };
  for (const auto& [extra, expected] : rows) {
    EXPECT_EQ(source(extra), expected) << (extra.empty() ? "no variables" : extra.begin()->first);
  }
  // The environment wins over a marker beside the program.
  write_marker(bin_ / "installed-by", "aur");
  EXPECT_EQ(source({{"FLATPAK_ID", "com.q"}}), "\"flatpak\"\n");
}

TEST_F(InstallSourceDriver, MarkerBesideTheProgram) {
  const std::pair<std::string, std::string> rows[] = {
      {"  AUR\n", "\"aur\"\n"},
      {"Home Brew!", "\"homebrew\"\n"},
      {std::string(40, 'W'), "\"" + std::string(32, 'w') + "\"\n"},
      {"aur\xFF", "null\n"},
      {"***", "null\n"},
      {std::string(1 << 20, '\0') + "scoop", "\"scoop\"\n"},  // any bytes, any size
  };
  for (const auto& [bytes, expected] : rows) {
    write_marker(bin_ / "installed-by", bytes);
    EXPECT_EQ(source(), expected) << bytes.substr(0, 40);
  }
}

TEST_F(InstallSourceDriver, SharedMarkerWhenNothingBesideTheProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "writing " << kSharedMarker << " needs root";
  fs::create_directories(kSharedMarker.parent_path());
  wrote_shared_ = true;
  write_marker(kSharedMarker, "scoop\n");
  EXPECT_EQ(source(), "\"scoop\"\n");
  write_marker(bin_ / "installed-by", "***");  // yields nothing: the search goes on
  EXPECT_EQ(source(), "\"scoop\"\n");
  write_marker(bin_ / "installed-by", "winget");
  EXPECT_EQ(source(), "\"winget\"\n");
}

TEST_F(InstallSourceDriver, UnreadableMarkerAsAnUnprivilegedUser) {
  // Root reads every file, so the row runs the driver as "nobody"; as another user it runs as is.
  write_marker(bin_ / "installed-by", "aur");
  fs::permissions(bin_ / "installed-by", fs::perms::none);
  std::vector<std::string> prefix;
  if (geteuid() == 0) {
    prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    fs::permissions(home_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(bin_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  }
  const auto as_user = [&] {
    std::vector<std::string> argv = prefix;
    argv.push_back(copy_.string());
    argv.push_back("install_source");
    return run(argv, env_);
  };
  const Outcome unreadable = as_user();
  EXPECT_EQ(unreadable.status, 0) << unreadable.err;
  EXPECT_EQ(unreadable.out, "null\n");
  // The same marker made readable is found: the refusal came from the permission.
  fs::permissions(bin_ / "installed-by", fs::perms::owner_read | fs::perms::others_read);
  const Outcome readable = as_user();
  EXPECT_EQ(readable.status, 0) << readable.err;
  EXPECT_EQ(readable.out, "\"aur\"\n");
}

}  // namespace
