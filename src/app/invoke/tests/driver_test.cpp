// The command driver as a real process: arguments in, the exact last line of standard output
// or the rejection on standard error, and the exit status, for every row of the table.
#include <gtest/gtest.h>

#include "peers/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using quelvar::testing::Outcome;
using quelvar::testing::run;

// This path belongs to the whole machine and lies outside the tests' own folders, so the fixture
// sets its content aside and puts it back.
const fs::path kSharedMarker = "/usr/share/quelvar/installed-by";

// `args` is passed to the driver as it stands. check() compares `expected` with the stream that
// `status` picks and requires the other one to be empty when the row is a rejection.
struct Row {
  std::string command;
  std::string args;
  int status;           // 0: `expected` is the last line of standard output; 1: standard error
  std::string expected;
};

// Gives each test a fresh home folder and environment. Derived fixtures build on home_ and env_,
// so their SetUp has to call this one first.
class Driver : public ::testing::Test {
 protected:
  // The shared marker decides install_source; none may be in place while these rows run.
  static void SetUpTestSuite() {
    // The derived fixtures inherit this pair of functions, so the marker is taken away and put
    // back around each of their suites in turn.
    if (fs::exists(kSharedMarker)) {
      std::ifstream in(kSharedMarker, std::ios::binary);
      // Read in binary and whole, so that the file put back later has the same bytes.
      saved_marker_ = std::string(std::istreambuf_iterator<char>(in), {});
      fs::remove(kSharedMarker);
    }
  }
  static void TearDownTestSuite() {
    if (saved_marker_) {
      std::ofstream(kSharedMarker, std::ios::binary) << *saved_marker_;
      // The member is shared by all suites that use this fixture. Without the reset, a later suite
      // that found no marker would still write the old one back.
      saved_marker_.reset();
    }
  }

  void SetUp() override {
    char pattern[] = "/tmp/quelvar-invoke-XXXXXX";
    // The folder mkdtemp makes is open to its owner alone; the tests that run the driver as
    // another user have to widen it.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    fs::create_directories(home_ / "config");
    // HOSTNAME is fixed so that the device-name row has one known answer on whatever machine runs
    // the tests.
    env_ = {{"PATH", "/usr/bin:/bin"},
            {"HOME", home_.string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"HOSTNAME", "quelvar-test-host"}};
  }
  void TearDown() override { fs::remove_all(home_); }

  Outcome invoke(const std::string& command, const std::optional<std::string>& args,
                 const std::string& program = QUELVAR_INVOKE) {
    std::vector<std::string> argv = {program, command};
    // Without a value the argument is left off altogether, which is not the same as passing an
    // empty string.
    if (args) argv.push_back(*args);
    return run(argv, env_);
  }

  // Runs the row and compares the exact result or rejection with what the row expects.
  void check(const Row& row) {
    const Outcome outcome = invoke(row.command, row.args);
    // Many rows pass through the same assertions, so each message has to name the row. The checks
    // are non-fatal, and a failed row does not keep later ones from running.
    const std::string where = row.command + " " + row.args;
    EXPECT_EQ(outcome.status, row.status) << where << "\nstdout: " << outcome.out << "\nstderr: " << outcome.err;
    if (row.status == 0) {
      // Events may be printed ahead of a result, as when a web agent setting changes, so just the
      // last line is compared here.
      EXPECT_EQ(outcome.last_out_line(), row.expected) << where;
      EXPECT_EQ(outcome.err, "") << where;
    } else {
      EXPECT_EQ(outcome.err_line(), row.expected) << where;
      EXPECT_EQ(outcome.out, "") << where;
    }
  }

  // Empty means that there was no marker to put back, which differs from a marker with no bytes in
  // it.
  static inline std::optional<std::string> saved_marker_;
  fs::path home_;
  std::map<std::string, std::string> env_;
};

// For cancel_http and callId this gives "invalid args `callId` for command `cancel_http`: command
// cancel_http missing required key callId". The tests compare the whole sentence.
std::string missing(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command +
         " missing required key " + key;
}
// The same opening as missing(), for a key that is present but has a wrong value; `message` is the
// part after the colon.
std::string bad(const std::string& command, const std::string& key, const std::string& message) {
  return "invalid args `" + key + "` for command `" + command + "`: " + message;
}
// The agent's status with no port, no error, no pairing and nothing waiting.
std::string status_text(bool enabled, const std::string& extra_origins) {
  // The first piece is made a std::string so that the + signs join text; two plain literals cannot
  // be added. `extra_origins` is a JSON array already written out.
  return std::string(R"({"enabled":)") + (enabled ? "true" : "false") +
         R"(,"port":null,"error":null,"builtinOrigins":["https://app.quelvar.example","https://staging.quelvar.example"],"extraOrigins":)" +
         extra_origins + R"(,"pairings":[],"pending":[]})";
}

// A request that passes its own argument checks, so that rows with a bad callId or onChunk get as
// far as those keys. The row with all three right goes on to fail at connecting.
const std::string kRequest = R"({"method":"GET","url":"http://127.0.0.1:9/"})";

TEST_F(Driver, CommandTable) {
  // Rows with several faults fix the order of the checks. With id 7 and approve "yes" the error
  // names the id; with url 5 and method 7 it names the method, although url comes first in the
  // text. local_model_chat also takes its fields by position: four elements get through to the URL
  // check, while three are too few and seven too many.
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
  // Each row is a new process, but all share one home folder, so saved settings carry over. The
  // row that disables the web agent therefore has to stay below those expecting status_text(true,
  // ...).
  for (const Row& row : rows) check(row);
}

TEST_F(Driver, MissingArgumentsMeanAnEmptyObject) {
  // The error is the one an explicit {} gives in the command table, which shows what a left-out
  // argument stands for.
  EXPECT_EQ(invoke("cancel_http", std::nullopt).err_line(), missing("cancel_http", "callId"));
  const Outcome outcome = invoke("install_source", std::nullopt);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "null\n");
}

TEST_F(Driver, UsageErrors) {
  // The calls cover no command, an empty one, text that is not JSON, JSON that is not an object,
  // and one argument too many. install_source accepts {} and succeeds, so the failures here come
  // from the call's form and not from the command.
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
    // Status 2 marks a call the driver could not take; a command that ran and refused gives 1.
    EXPECT_EQ(outcome.status, 2) << argv.size() << " " << argv.back();
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("Usage: quelvar-invoke COMMAND"), std::string::npos) << outcome.err;
  }
}

TEST_F(Driver, FolderSyncThroughBlockingJobs) {
  const fs::path root = home_ / "linked";
  fs::create_directories(root);
  // The first key of an argument object without its braces; every step adds its own keys after it.
  const std::string r = "\"root\":\"" + root.string() + "\"";
  // The order matters: the file is written, read, listed and removed, then read once more. Folder
  // "a" does not exist before the first step, so the write has to create it. The backslashes in
  // these raw strings are JSON escapes, and the file itself holds x: "1" and a newline.
  const std::pair<std::string, std::string> steps[] = {
      {"folder_sync_write", "{" + r + R"(,"path":"a/b.yaml","content":"x: \"1\"\n"})"},
      {"folder_sync_read", "{" + r + R"(,"path":"a/b.yaml"})"},
      {"folder_sync_list", "{" + r + R"(,"dir":""})"},
      {"folder_sync_remove", "{" + r + R"(,"path":"a/b.yaml"})"},
      {"folder_sync_read", "{" + r + R"(,"path":"a/b.yaml"})"},
  };
  // Matched to the steps by position, so both arrays have to grow together. The last two nulls
  // differ in meaning: the first is a finished removal, the second a read of a file that is no
  // longer there.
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
  // Some sentence is enough here; the exact wording for paths outside the folder is compared in
  // the FolderSyncDriver rows.
  EXPECT_FALSE(refused.err_line().empty());
}

// Folder sync end to end on a real folder: each row runs the driver once, in the order shown, on
// the same folder; "$R" in a row stands for that folder. `then` checks the disk after the row.
class FolderSyncDriver : public Driver {
 protected:
  struct FolderRow {
    Row row;
    // Empty by default, so that rows without a disk check can leave it out. run_rows tests it
    // first, since calling an empty std::function throws.
    std::function<void()> then = {};
  };

  void SetUp() override {
    // Has to come first: home_ gets its value there.
    Driver::SetUp();
    root_ = home_ / "R";
    fs::create_directories(root_);
  }

  // `unknown` stands for leaving the mode as the umask makes it. `none` could not serve for that,
  // because it is a real mode and the permission test passes it.
  void put(const fs::path& file, const std::string& bytes, fs::perms mode = fs::perms::unknown) {
    fs::create_directories(file.parent_path());
    // The bytes are written and the file closed before its mode changes, so a mode without write
    // access can be asked for too.
    std::ofstream(file, std::ios::binary) << bytes;
    if (mode != fs::perms::unknown) fs::permissions(file, mode);
  }
  // Gives empty text for a file that is not there, so comparing with the expected bytes also shows
  // that the file exists.
  static std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces each "$R", also where more text follows: with the root /tmp/t/R, "$R-new" becomes
  // /tmp/t/R-new, a folder beside it. The search resumes at the start of the inserted text, so the
  // root path must not contain "$R" itself, or the loop would not end.
  std::string with_root(std::string text) const {
    for (auto at = text.find("$R"); at != std::string::npos; at = text.find("$R", at)) {
      text.replace(at, 2, root_.string());
    }
    return text;
  }
  void run_rows(const std::vector<FolderRow>& rows) {
    for (const FolderRow& r : rows) {
      // The expected text is expanded as well, because many errors name the full path.
      check({r.row.command, with_root(r.row.args), r.row.status, with_root(r.row.expected)});
      if (r.then) r.then();
    }
  }
  // Looks at the entry itself without following a link, so a link whose target is gone still
  // counts as present.
  static bool present(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

  // What "$R" stands for. A test may point it elsewhere after SetUp, even at a folder that does
  // not exist yet.
  fs::path root_;
};

// `text` is the path as the arguments gave it, not joined to the root.
std::string is_not_inside(const std::string& text) { return text + " is not a path inside the linked folder."; }

TEST_F(FolderSyncDriver, ListReadWriteAndRemoveOnARealFolder) {
  // The umask takes write access from group and others, which the later check for mode 644 on
  // m.yaml relies on.
  const mode_t saved_umask = umask(022);  // the driver inherits it; the new file's mode is asserted
  // O and V lie outside the linked folder. They are what a command would reach if it followed a
  // link out of it.
  const fs::path R = root_, outside = home_ / "O", victim = home_ / "V";
  // From here on, files that a listing must show are mixed with ones it must leave out. The
  // expected list is in byte order, so ".yaml" comes before "B.yaml", and capitals come before
  // small letters.
  put(R / "a.yaml", "a: 1\n");
  put(R / "B.yaml", "b: 1\n");
  put(R / ".yaml", "dot: 1\n");
  put(R / "c/d.yaml", "d: 1\n");
  put(R / ".git/x.yaml", "x: 1\n");
  put(R / "node_modules/y.yaml", "y: 1\n");
  // Folders .git and node_modules are passed over, but this one is listed: the names are compared
  // with their letter case.
  put(R / "Node_modules/z.yaml", "z: 1\n");
  // Neither this file nor x.YAML is in the expected list, since the ending has to be exactly
  // .yaml.
  put(R / "x.yml", "x: 1\n");
  put(R / "x.YAML", "x: 1\n");
  // One byte more than 1 MiB (1,048,576 bytes); the listing leaves the file out without an error.
  put(R / "big.yaml", std::string(1'048'577, 'b'));
  // The byte 0xFF never occurs in UTF-8. The listing passes over this file, while reading it by
  // name is an error.
  put(R / "bad.yaml", "bad: \xFF\n");
  // A link is refused even when its target is a plain file in the same folder: it is absent from
  // the listing, and reading it gives an error.
  fs::create_symlink("a.yaml", R / "link.yaml");
  fs::create_directories(outside);
  fs::create_symlink(outside, R / "requests");
  // A second way to the same folder. The row with the root "$R/../L" goes through it and succeeds,
  // so the root itself may be a link though entries below it may not.
  fs::create_symlink(R, home_ / "L");
  put(victim, "victim bytes\n");
  // This occupies the temporary name for a.yaml with a link that leads outside. A write that
  // opened the name through the link would overwrite the victim file.
  fs::create_symlink(victim, R / "a.yaml.quelvar-tmp");
  // Starts as 600 so that the later write can show which mode the file has afterwards.
  put(R / "m.yaml", "mode: 600\n", fs::perms::owner_read | fs::perms::owner_write);

  // The rows share one folder and depend on their order: the listings come before the write that
  // changes a.yaml to "a: 2", and the removals use files that earlier rows wrote.
  const std::vector<FolderRow> rows = {
      // listing
      {{"folder_sync_list", R"({"root":"$R","dir":""})", 0,
        R"([{"path":".yaml","content":"dot: 1\n"},{"path":"B.yaml","content":"b: 1\n"},)"
        R"({"path":"Node_modules/z.yaml","content":"z: 1\n"},{"path":"a.yaml","content":"a: 1\n"},)"
        R"({"path":"c/d.yaml","content":"d: 1\n"},{"path":"m.yaml","content":"mode: 600\n"}])"}},
      {{"folder_sync_list", R"({"root":"$R","dir":"c"})", 0, R"([{"path":"d.yaml","content":"d: 1\n"}])"}},
      {{"folder_sync_list", R"({"root":"$R/absent","dir":""})", 0, "[]"}},
      {{"folder_sync_list", R"({"root":"$R","dir":"a.yaml"})", 1, "$R/a.yaml: Not a directory (os error 20)"}},
      {{"folder_sync_list", R"({"root":"$R","dir":"requests"})", 1,
        "$R/requests is a link; linked folders are not followed."}},
      {{"folder_sync_list", R"({"root":"$R/../L","dir":"c"})", 0, R"([{"path":"d.yaml","content":"d: 1\n"}])"}},
      // reading
      {{"folder_sync_read", R"({"root":"$R","path":"a.yaml"})", 0, R"("a: 1\n")"}},
      {{"folder_sync_read", R"({"root":"$R","path":"absent.yaml"})", 0, "null"}},
      {{"folder_sync_read", R"({"root":"$R","path":"c"})", 1, "$R/c: Is a directory (os error 21)"}},
      {{"folder_sync_read", R"({"root":"$R","path":"bad.yaml"})", 1,
        "$R/bad.yaml: stream did not contain valid UTF-8"}},
      {{"folder_sync_read", R"({"root":"$R","path":"link.yaml"})", 1,
        "$R/link.yaml is a link; linked folders are not followed."}},
      // refused paths and roots, one command each
      {{"folder_sync_list", R"({"root":"$R","dir":"a/"})", 1, is_not_inside("a/")}},
      {{"folder_sync_read", R"({"root":"$R","path":"/a"})", 1, is_not_inside("/a")}},
      {{"folder_sync_write", R"({"root":"$R","path":"a//b","content":"x"})", 1, is_not_inside("a//b")}},
      {{"folder_sync_remove", R"({"root":"$R","path":"./a"})", 1, is_not_inside("./a")}},
      {{"folder_sync_read", R"({"root":"$R","path":"a/../b"})", 1, is_not_inside("a/../b")}},
      {{"folder_sync_write", R"({"root":"$R","path":"a\\b","content":"x"})", 1, is_not_inside("a\\b")}},
      {{"folder_sync_read", R"({"root":"rel/x","path":"a.yaml"})", 1, "The folder must be a full path."}},
      {{"folder_sync_write", R"({"root":"$R","path":"","content":"x"})", 1, "Name a file inside the linked folder."}},
      {{"folder_sync_remove", R"({"root":"$R","path":""})", 1, "Name a file inside the linked folder."},
       [&] { EXPECT_TRUE(fs::is_directory(R)); }},
      // writing
      {{"folder_sync_write", R"({"root":"$R","path":"requests/x.yaml","content":"k: v"})", 1,
        "$R/requests is a link; linked folders are not followed."},
       [&] { EXPECT_TRUE(fs::is_empty(outside)); }},
      {{"folder_sync_write", R"({"root":"$R","path":"a.yaml","content":"a: 2\n"})", 0, "null"},
       [&] {
         // The three checks belong together: the link's target keeps its bytes, a.yaml is a real
         // file and not the link moved into its place, and the temporary name is gone.
         EXPECT_EQ(bytes_of(victim), "victim bytes\n");
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(R / "a.yaml")));
         EXPECT_FALSE(present(R / "a.yaml.quelvar-tmp"));
       }},
      {{"folder_sync_read", R"({"root":"$R","path":"a.yaml"})", 0, R"("a: 2\n")"}},
      {{"folder_sync_write", R"({"root":"$R-new","path":"c/d/e.yaml","content":"e: \"1\"\n"})", 0, "null"},
       [&] {
         // Neither the root nor c/d existed, so one write created the whole chain of folders.
         EXPECT_EQ(bytes_of(home_ / "R-new/c/d/e.yaml"), "e: \"1\"\n");
         EXPECT_FALSE(present(home_ / "R-new/c/d/e.yaml.quelvar-tmp"));
       }},
      {{"folder_sync_read", R"({"root":"$R-new","path":"c/d/e.yaml"})", 0, R"("e: \"1\"\n")"}},
      {{"folder_sync_write", R"({"root":"$R","path":"m.yaml","content":"mode: 644\n"})", 0, "null"},
       [&] {
         // The mode has gone from 600 to 644. The write puts a new file in place of the old one,
         // so the old mode is not kept.
         EXPECT_EQ(fs::status(R / "m.yaml").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
       }},
      {{"folder_sync_write", R"({"root":"$R","path":"c","content":"x"})", 1, "$R/c: Is a directory (os error 21)"},
       [&] {
         EXPECT_FALSE(present(R / "c..quelvar-tmp"));
         // A write refused because the path is a folder leaves that folder's content as it was.
         EXPECT_EQ(bytes_of(R / "c/d.yaml"), "d: 1\n");
       }},
      // removing
      {{"folder_sync_remove", R"({"root":"$R-new","path":"c/d/e.yaml"})", 0, "null"},
       [&] {
         // Removing the last file also takes the folders it leaves empty, here d and then c, but
         // stops at the root, which stays even when empty.
         EXPECT_TRUE(fs::is_directory(home_ / "R-new"));
         EXPECT_FALSE(present(home_ / "R-new/c"));
       }},
      {{"folder_sync_write", R"({"root":"$R","path":"c/d/e.yaml","content":"e: 1\n"})", 0, "null"}},
      {{"folder_sync_remove", R"({"root":"$R/","path":"c/d/e.yaml"})", 0, "null"},
       [&] {
         // Here the clean-up stops earlier: c/d is empty and goes, while c still holds d.yaml and
         // stays. The root is also given with a trailing slash, which changes nothing.
         EXPECT_FALSE(present(R / "c/d"));
         EXPECT_EQ(bytes_of(R / "c/d.yaml"), "d: 1\n");
       }},
      {{"folder_sync_remove", R"({"root":"$R","path":"absent.yaml"})", 0, "null"}},
      {{"folder_sync_remove", R"({"root":"$R","path":"c"})", 1, "$R/c: Is a directory (os error 21)"},
       [&] { EXPECT_TRUE(fs::is_directory(R / "c")); }},
  };
  run_rows(rows);
  // The umask belongs to the whole test process, so later tests would inherit the changed one.
  umask(saved_umask);
}

TEST_F(FolderSyncDriver, RefusedCallsDoNotCreateTheRoot) {
  // Points "$R" at a folder that does not exist. It is still below home_, so TearDown removes it
  // once the last write has created it.
  root_ = home_ / "not-yet";
  const std::vector<FolderRow> rows = {
      {{"folder_sync_write", R"({"root":"$R","path":"a.yaml"})", 1, missing("folder_sync_write", "content")}},
      {{"folder_sync_write", R"({"root":"$R","path":5,"content":"x"})", 1,
        bad("folder_sync_write", "path", "invalid type: integer `5`, expected a string")}},
      {{"folder_sync_write", R"({"root":"$R","path":"a/../b.yaml","content":"x"})", 1, is_not_inside("a/../b.yaml")}},
      {{"folder_sync_write", R"({"root":"$R","path":"","content":"x"})", 1, "Name a file inside the linked folder."}},
      {{"folder_sync_remove", R"({"root":"$R","path":"a.yaml"})", 0, "null"}},
      {{"folder_sync_list", R"({"root":"$R","dir":"c"})", 0, "[]"}},
      {{"folder_sync_read", R"({"root":"$R","path":"a.yaml"})", 0, "null"}},
  };
  // The rows go in one by one so that a folder that appears is blamed on the command that made it.
  // The last three succeed and still must not create it: removing, listing and reading treat an
  // absent root as empty.
  for (const FolderRow& row : rows) {
    run_rows({row});
    EXPECT_FALSE(present(root_)) << row.row.command << " " << row.row.args;
  }
  // The same folder does come into being on a write the arguments allow.
  run_rows({{{"folder_sync_write", R"({"root":"$R","path":"a.yaml","content":"x"})", 0, "null"}}});
  EXPECT_TRUE(fs::is_directory(root_));
}

TEST_F(FolderSyncDriver, ArgumentErrorsWithAValidRoot) {
  put(root_ / "a.yaml", "a: 1\n");
  // The root is valid in these rows, so the error has to come from the later argument. The remove
  // and write rows also check that a.yaml keeps its bytes when the call is refused.
  run_rows({
      {{"folder_sync_read", R"({"root":"$R","path":5})", 1,
        bad("folder_sync_read", "path", "invalid type: integer `5`, expected a string")}},
      {{"folder_sync_list", R"({"root":"$R","dir":null})", 1,
        bad("folder_sync_list", "dir", "invalid type: null, expected a string")}},
      {{"folder_sync_remove", R"({"root":"$R","path":["a.yaml"]})", 1,
        bad("folder_sync_remove", "path", "invalid type: sequence, expected a string")},
       [&] { EXPECT_EQ(bytes_of(root_ / "a.yaml"), "a: 1\n"); }},
      {{"folder_sync_write", R"({"root":"$R","path":"a.yaml","content":7})", 1,
        bad("folder_sync_write", "content", "invalid type: integer `7`, expected a string")},
       [&] { EXPECT_EQ(bytes_of(root_ / "a.yaml"), "a: 1\n"); }},
  });
}

TEST_F(FolderSyncDriver, ManyFilesAndDeepTrees) {
  // 20,000 files is the most a listing takes: this many are all returned, and the one added below
  // makes the whole command fail instead of giving a shortened list.
  for (int i = 0; i < 20'000; ++i) put(root_ / "many" / ("f" + std::to_string(i) + ".yaml"), "i: 1\n");
  const Outcome fine = invoke("folder_sync_list", with_root(R"({"root":"$R","dir":"many"})"));
  EXPECT_EQ(fine.status, 0) << fine.err;
  std::size_t listed = 0;
  // Every entry has one "path" key and the file contents hold no such text, so the number of
  // matches is the number of files listed.
  for (auto at = fine.out.find("\"path\":"); at != std::string::npos; at = fine.out.find("\"path\":", at + 1)) ++listed;
  EXPECT_EQ(listed, 20'000u);
  put(root_ / "many/one-more.yaml", "one: more\n");
  run_rows({{{"folder_sync_list", R"({"root":"$R","dir":"many"})", 1,
              "The folder holds too many files to be a collection folder."}}});
  // Has to go before the next listing, which covers the whole root and would run into the same
  // limit.
  fs::remove_all(root_ / "many");

  std::string dir;
  // Builds "d1/d2/.../d33/", one folder inside the other, with a slash at the end so that a file
  // name can follow directly.
  for (int level = 1; level <= 33; ++level) dir += "d" + std::to_string(level) + "/";
  // Cutting the text at "d33/" leaves 32 levels. A file that deep is still listed, while the one
  // in the 33rd folder is left out without an error.
  put(root_ / (dir.substr(0, dir.rfind("d33/")) + "at32.yaml"), "level: 32\n");
  put(root_ / (dir + "at33.yaml"), "level: 33\n");
  run_rows({{{"folder_sync_list", R"({"root":"$R","dir":""})", 0,
              R"([{"path":")" + dir.substr(0, dir.rfind("d33/")) + R"(at32.yaml","content":"level: 32\n"}])"}}});
}

// Permission failures need a user the system refuses: as root the driver runs as "nobody",
// through a copy of it in the test's folder where that user can reach it.
TEST_F(FolderSyncDriver, RefusedPermissionsAsAnUnprivilegedUser) {
  const fs::path copy = home_ / "quelvar-invoke";
  fs::copy_file(QUELVAR_INVOKE, copy);
  std::vector<std::string> prefix;
  // Root is not held back by permission bits, so the driver is started through setpriv with
  // another user and group and no extra groups. For any other user the prefix stays empty and the
  // command runs directly.
  if (geteuid() == 0) {
    prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    // mkdtemp gives the folder mode 700. The other user needs to read and pass through it to reach
    // the copied program and the test files.
    fs::permissions(home_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(home_ / "config", fs::perms::all);
  }
  put(root_ / "a.yaml", "a: 1\n");
  // With no permission bits even the owner is refused, so the test works the same when it is not
  // run as root.
  put(root_ / "s.yaml", "s: 1\n", fs::perms::none);
  // Reached below as "$R2", which with_root turns into this folder because root_ ends in "R".
  fs::create_directories(home_ / "R2/locked");
  fs::permissions(home_ / "R2/locked", fs::perms::none);
  // The prefix has to come first in argv: setpriv is then the program that starts, and it runs
  // what follows its "--".
  const auto as_user = [&](const std::string& command, const std::string& args) {
    std::vector<std::string> argv = prefix;
    argv.push_back(copy.string());
    argv.push_back(command);
    argv.push_back(with_root(args));
    return run(argv, env_);
  };
  const Outcome read = as_user("folder_sync_read", R"({"root":"$R","path":"s.yaml"})");
  EXPECT_EQ(read.status, 1) << read.out;
  EXPECT_EQ(read.err_line(), with_root("$R/s.yaml: Permission denied (os error 13)"));
  // s.yaml is missing from the result though its own read fails: a listing passes over a file it
  // may not read.
  const Outcome listed = as_user("folder_sync_list", R"({"root":"$R","dir":""})");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "[{\"path\":\"a.yaml\",\"content\":\"a: 1\\n\"}]\n");
  // A folder it may not open is different: the whole listing fails and names that folder.
  const Outcome locked = as_user("folder_sync_list", R"({"root":"$R2","dir":""})");
  EXPECT_EQ(locked.status, 1) << locked.out;
  EXPECT_EQ(locked.err_line(), with_root("$R2/locked: Permission denied (os error 13)"));
  fs::permissions(home_ / "R2/locked", fs::perms::owner_all);  // so that the folder can be removed
}

// Pipes, sockets and devices in a file's place answer at once with their refusal and stay; a
// name of 255 bytes is written, read and listed. Each call is given 20 s: a hang fails its row.
TEST_F(FolderSyncDriver, SpecialFilesAreRefusedAndTheLongestNamesWork) {
  // SIGKILL cannot be caught or ignored, so a hung driver ends for certain. Its status is then
  // neither 0 nor 1, and the row's status check fails.
  const auto within_wait = [&](const std::string& command, const std::string& args) {
    return run({"/usr/bin/timeout", "--signal=KILL", "20", QUELVAR_INVOKE, command, with_root(args)}, env_);
  };
  // Opening a pipe for reading normally blocks until there is a writer, and none ever comes here.
  ASSERT_EQ(mkfifo((root_ / "f.yaml").c_str(), 0644), 0);
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (root_ / "s.yaml").c_str(), sizeof address.sun_path - 1);
    // bind creates the socket's entry in the folder, and closing the descriptor does not remove
    // it. The s.yaml left behind is a socket that nobody serves.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  std::vector<std::string> special = {"f.yaml", "s.yaml"};
  // Making a device needs privileges the test may not have, so a failure drops this one kind and
  // the test goes on with the other two.
  if (mknod((root_ / "z.yaml").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0) {
    special.push_back("z.yaml");  // /dev/zero's numbers: its read would never end
  } else {
    std::printf("no character device without root: %s\n", std::strerror(errno));
  }
  for (const std::string& name : special) {
    // Starts with a comma and has no closing brace, so each command can put it after the root and
    // add keys of its own.
    const std::string path = R"(,"path":")" + name + R"(")";
    for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
             {"folder_sync_read", R"({"root":"$R")" + path + "}"},
             {"folder_sync_write", R"({"root":"$R")" + path + R"(,"content":"x: 1\n"})"},
             {"folder_sync_remove", R"({"root":"$R")" + path + "}"}}) {
      const Outcome outcome = within_wait(command, args);
      EXPECT_EQ(outcome.status, 1) << command << " " << name << ": " << outcome.out;
      EXPECT_EQ(outcome.err_line(), with_root("$R/" + name + " is not a regular file.")) << command;
      // Two checks are needed: the first would catch a write that put a plain file in its place,
      // the second a removal that deleted it.
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(root_ / name))) << command << " " << name;
      EXPECT_TRUE(present(root_ / name)) << command << " " << name;
    }
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(root_ / "f.yaml")));
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(root_ / "s.yaml")));
  // Cleared away so that the last listing and the folder check find nothing but the long name.
  for (const std::string& name : special) fs::remove(root_ / name);

  // 250 letters and the 5 of ".yaml" make 255 bytes, the usual Linux limit for one name. With
  // ".quelvar-tmp" added it would be 267 bytes and could not be created, so the write needs
  // another temporary name here.
  const std::string longest = std::string(250, 'n') + ".yaml";
  const std::string path = R"(,"path":")" + longest + R"(")";
  const Outcome written = within_wait("folder_sync_write", R"({"root":"$R")" + path + R"(,"content":"n: 255\n"})");
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(bytes_of(root_ / longest), "n: 255\n");
  const Outcome read = within_wait("folder_sync_read", R"({"root":"$R")" + path + "}");
  EXPECT_EQ(read.last_out_line(), R"("n: 255\n")") << read.err;
  const Outcome listed = within_wait("folder_sync_list", R"({"root":"$R","dir":""})");
  EXPECT_EQ(listed.last_out_line(), R"([{"path":")" + longest + R"(","content":"n: 255\n"}])") << listed.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root_)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{longest});  // no sibling left behind
}

TEST_F(FolderSyncDriver, DeviceNameFromTheEnvironment) {
  // Surrounding white space is trimmed. COMPUTERNAME is taken before HOSTNAME, but one that holds
  // nothing but white space is passed over, and HOSTNAME is used.
  const std::pair<std::map<std::string, std::string>, std::string> rows[] = {
      {{{"HOSTNAME", "  box1 \n"}}, "\"box1\""},
      {{{"HOSTNAME", "  box1 \n"}, {"COMPUTERNAME", "pc"}}, "\"pc\""},
      {{{"HOSTNAME", "box1"}, {"COMPUTERNAME", " \t"}}, "\"box1\""},
  };
  for (const auto& [variables, expected] : rows) {
    // Removes the name SetUp put in. Together with the erase of COMPUTERNAME after the check, each
    // row sees just its own variables.
    env_.erase("HOSTNAME");
    for (const auto& [name, value] : variables) env_[name] = value;
    check({"folder_sync_device_name", "{}", 0, expected});
    env_.erase("COMPUTERNAME");
  }
}

// The driver over its test table: a call held open while follow-up commands from standard input
// run and answer, and channel messages and events printed before the result.
TEST_F(Driver, FollowUpCommandsRunWhileTheCallIsOpen) {
  // One line is one command, with its arguments after a space. The lines are a good call, a wrong
  // type, an unknown name, broken JSON, a blank line and the release that lets the open call
  // finish.
  const std::string input =
      "ping {\"say\":\"hi\"}\n"
      "ping {\"say\":5}\n"
      "Ping {}\n"
      "ping [\n"
      "\n"
      "release\n";
  // `wait` is still open while the lines are handled. Its own result is printed last, as a bare
  // value, whereas the follow-ups answer with an object naming their command.
  const Outcome outcome = run({QUELVAR_INVOKE_TEST_TABLE, "wait"}, env_, input);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The blank line gets no answer. Failed follow-ups are reported on standard output and leave the
  // exit status at 0, which belongs to the first call.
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
  // The whole text is compared, which fixes the order: the setup event, the three channel messages
  // counted from zero, the event sent by the command, and then the result.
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
    // Markers are looked for beside the running program, so the program is copied to where a test
    // can put one without touching the build folder.
    bin_ = home_ / "bin";
    fs::create_directories(bin_);
    copy_ = bin_ / "quelvar-invoke";
    fs::copy_file(QUELVAR_INVOKE, copy_);
  }
  void TearDown() override {
    // The shared marker is outside home_, so the base TearDown would leave it. The flag limits the
    // removal to a marker this test wrote; one that was there before is put back when the suite
    // ends.
    if (wrote_shared_) fs::remove(kSharedMarker);
    Driver::TearDown();
  }

  void write_marker(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // Works on a copy of the environment, so `extra` holds for this call alone. The result is the
  // whole output with its newline, which is why the rows end in "\n".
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
  // SNAP is taken before FLATPAK_ID, and an empty variable counts as not set. The values
  // themselves do not matter: "/snap/q" gives "snap".
  const std::pair<std::map<std::string, std::string>, std::string> rows[] = {
      {{}, "null\n"},
      {{{"SNAP", "/snap/q"}}, "\"snap\"\n"},
      {{{"SNAP", ""}}, "null\n"},
      {{{"SNAP", "/snap/q"}, {"FLATPAK_ID", "com.q"}}, "\"snap\"\n"},
      {{{"FLATPAK_ID", "com.q"}}, "\"flatpak\"\n"},
      {{{"SNAP", ""}, {"FLATPAK_ID", "com.q"}}, "\"flatpak\"\n"},
  };
  for (const auto& [extra, expected] : rows) {
    // A row without variables has no first entry to name, and begin() of an empty map must not be
    // read.
    EXPECT_EQ(source(extra), expected) << (extra.empty() ? "no variables" : extra.begin()->first);
  }
  // The environment wins over a marker beside the program.
  write_marker(bin_ / "installed-by", "aur");
  EXPECT_EQ(source({{"FLATPAK_ID", "com.q"}}), "\"flatpak\"\n");
}

TEST_F(InstallSourceDriver, MarkerBesideTheProgram) {
  // Letters are made small, and characters such as spaces, "!" and "*" are dropped. What remains
  // is cut to 32 characters, as the 40 W's show. In the last row a megabyte of zero bytes goes
  // before "scoop" and the word still comes out whole, so the cut is made after the dropping.
  // Bytes that are not UTF-8 void the marker, even after a good word.
  const std::pair<std::string, std::string> rows[] = {
      {"  AUR\n", "\"aur\"\n"},
      {"Home Brew!", "\"homebrew\"\n"},
      {std::string(40, 'W'), "\"" + std::string(32, 'w') + "\"\n"},
      {"aur\xFF", "null\n"},
      {"***", "null\n"},
      {std::string(1 << 20, '\0') + "scoop", "\"scoop\"\n"},  // any bytes, any size
  };
  for (const auto& [bytes, expected] : rows) {
    // Opening the file for writing empties it, so no bytes of the previous row remain.
    write_marker(bin_ / "installed-by", bytes);
    // The message is cut short because one of the rows is over a megabyte long.
    EXPECT_EQ(source(), expected) << bytes.substr(0, 40);
  }
}

TEST_F(InstallSourceDriver, SharedMarkerWhenNothingBesideTheProgram) {
  // Skipping also returns from the test, so nothing below runs without the right to write there.
  if (geteuid() != 0) GTEST_SKIP() << "writing " << kSharedMarker << " needs root";
  fs::create_directories(kSharedMarker.parent_path());
  // Set before the file is written, so that TearDown removes it however the rest of the test goes.
  wrote_shared_ = true;
  write_marker(kSharedMarker, "scoop\n");
  EXPECT_EQ(source(), "\"scoop\"\n");
  write_marker(bin_ / "installed-by", "***");  // yields nothing: the search goes on
  EXPECT_EQ(source(), "\"scoop\"\n");
  write_marker(bin_ / "installed-by", "winget");
  // A usable marker beside the program wins over the shared one, which is still in place here.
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
    // Both folders on the way to the copy have to be opened, or the other user could not start it
    // and the test would not reach the marker at all.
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
  // A marker that may not be read counts as no marker: the command succeeds with null instead of
  // reporting the error.
  EXPECT_EQ(unreadable.out, "null\n");
  // The same marker made readable is found: the refusal came from the permission.
  fs::permissions(bin_ / "installed-by", fs::perms::owner_read | fs::perms::others_read);
  const Outcome readable = as_user();
  EXPECT_EQ(readable.status, 0) << readable.err;
  EXPECT_EQ(readable.out, "\"aur\"\n");
}

}  // namespace
