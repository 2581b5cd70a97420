// The web agent's five commands through the command driver as a real process: the printed
// events, the settings file, the results and errors, and the listener started on request only.
#include <gtest/gtest.h>

#include "peers/run_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quelvar::testing::Outcome;
using quelvar::testing::run;

// A fragment without braces that status_text splices between other keys. Results are compared as
// exact text, so its key order and spacing have to match what the driver prints.
const std::string kBuiltin = R"("builtinOrigins":["https://app.quelvar.example","https://staging.quelvar.example"])";
const std::string kChanged = R"({"event":"web-agent:changed","payload":null})";

// `enabled_port` is ready-made text for two keys, such as "enabled":true,"port":null, while
// `extra` and `pairings` are whole JSON arrays. The null error and the empty pending list are
// fixed, so this fits a status without a failure or a waiting approval.
std::string status_text(const std::string& enabled_port, const std::string& extra, const std::string& pairings = "[]") {
  return "{" + enabled_port + R"(,"error":null,)" + kBuiltin + R"(,"extraOrigins":)" + extra +
         R"(,"pairings":)" + pairings + R"(,"pending":[]})";
}

// A file that cannot be opened reads as empty text, because the iterator of such a stream is at
// its end at once.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every invoke is a process of its own, so what one run leaves for the next has gone through the
// files under home_.
class AgentCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/quelvar-agent-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    // Never the fixed ports, which belong to the whole machine: a listener takes one the system picks.
    env_ = {{"PATH", "/usr/bin:/bin"}, {"HOME", home_.string()}, {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"QUELVAR_TEST_AGENT_PORTS", "0"}};
    // SetUp creates none of these folders; a test that writes the file itself must make them
    // first.
    settings_ = home_ / "config" / "com.movrane.desktop" / "web-agent.json";
  }
  void TearDown() override { fs::remove_all(home_); }

  Outcome invoke(const std::string& command, const std::string& args) {
    return run({QUELVAR_INVOKE, command, args}, env_);
  }

  fs::path home_;
  fs::path settings_;
  // A test may change an entry before it starts a driver, as the listener test does with the port.
  std::map<std::string, std::string> env_;
};

TEST_F(AgentCommands, DefaultStatusWritesNoFile) {
  const Outcome outcome = invoke("web_agent_status", R"({"agent":5,"app":"x"})");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, status_text(R"("enabled":true,"port":null)", "[]") + "\n");
  // Checking the folder instead of the file also catches a status call that creates an empty
  // settings folder.
  EXPECT_FALSE(fs::exists(home_ / "config"));
}

TEST_F(AgentCommands, ExtraOriginsAreSavedPrivatelyAndAnnounced) {
  const Outcome set = invoke("web_agent_set_extra_origins", R"({"origins":["http://127.0.0.1:8080"]})");
  EXPECT_EQ(set.status, 0) << set.err;
  // The whole output is compared, so the event has to come first and nothing else may be printed.
  EXPECT_EQ(set.out, kChanged + "\n" + status_text(R"("enabled":true,"port":null)", R"(["http://127.0.0.1:8080"])") + "\n");
  struct stat info {};
  ASSERT_EQ(stat(settings_.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode; what is left must give group and others no
  // access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(read_file(settings_).find("\"http://127.0.0.1:8080\""), std::string::npos);

  // A bad entry changes nothing and says which entry it was.
  const Outcome bad = invoke("web_agent_set_extra_origins", R"({"origins":["ftp://x"]})");
  EXPECT_EQ(bad.status, 1);
  // Empty output also means that a refused change announces no event.
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "ftp://x is not a web address like https://app.example.com\n");

  // A later run reads what the first one saved.
  EXPECT_EQ(invoke("web_agent_status", "{}").last_out_line(),
            status_text(R"("enabled":true,"port":null)", R"(["http://127.0.0.1:8080"])"));
}

TEST_F(AgentCommands, RevokeRemovesThePairingFromStatusAndFile) {
  fs::create_directories(settings_.parent_path());
  const std::string digest(64, 'a');
  // The temporary stream is destroyed at the end of this statement, which flushes the file before
  // the next process reads it.
  std::ofstream(settings_) << R"({"enabled":true,"extraOrigins":[],"pairings":[)"
                           << R"({"origin":"https://a.test","tokenSha256":")" << digest
                           << R"(","createdAt":5,"lastUsedAt":0}]})";
  // The stored digest is absent from the expected pairing: status gives out the origin and the
  // times alone.
  EXPECT_EQ(invoke("web_agent_status", "{}").last_out_line(),
            status_text(R"("enabled":true,"port":null)", "[]",
                        R"([{"origin":"https://a.test","createdAt":5,"lastUsedAt":0}])"));
  const Outcome revoked = invoke("web_agent_revoke", R"({"origin":"https://a.test"})");
  EXPECT_EQ(revoked.status, 0) << revoked.err;
  EXPECT_EQ(revoked.out, kChanged + "\n" + status_text(R"("enabled":true,"port":null)", "[]") + "\n");
  // Status omits the digest even for a live pairing, so the file itself has to be searched to see
  // that it is gone.
  EXPECT_EQ(read_file(settings_).find(digest), std::string::npos);
}

TEST_F(AgentCommands, ErrorTexts) {
  // An id that was never issued gets the same answer as an expired one. In the second row the id
  // is unknown too, yet the complaint is about `approve`: argument types are checked before the id
  // is looked up.
  const struct {
    std::string command, args, error;
  } rows[] = {
      {"web_agent_answer_pairing", R"({"id":"nope","approve":true})",
       "This approval request has expired. Send the request from the web app again."},
      {"web_agent_answer_pairing", R"({"id":"x","approve":"yes"})",
       "invalid args `approve` for command `web_agent_answer_pairing`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"web_agent_set_enabled", "{}",
       "invalid args `enabled` for command `web_agent_set_enabled`: command web_agent_set_enabled missing "
       "required key enabled"},
  };
  for (const auto& row : rows) {
    const Outcome outcome = invoke(row.command, row.args);
    EXPECT_EQ(outcome.status, 1) << row.command << row.args;
    EXPECT_EQ(outcome.out, "") << row.command << row.args;
    EXPECT_EQ(outcome.err, row.error + "\n") << row.command << row.args;
  }
  EXPECT_FALSE(fs::exists(settings_));
}

TEST_F(AgentCommands, DisablingIsSavedAndKeptByTheNextRun) {
  const Outcome off = invoke("web_agent_set_enabled", R"({"enabled":false})");
  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(off.last_out_line(), status_text(R"("enabled":false,"port":null)", "[]"));
  // The saved file has a space after the colon, unlike the printed results.
  EXPECT_NE(read_file(settings_).find("\"enabled\": false"), std::string::npos);
  EXPECT_EQ(invoke("web_agent_status", "{}").last_out_line(), status_text(R"("enabled":false,"port":null)", "[]"));
}

// A driver process whose standard input stays open, so that follow-ups go one at a time.
class LiveDriver {
 public:
  LiveDriver(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the new program. Otherwise the child would
    // hold a write end of its own standard input and never see it end.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The copies dup2 makes do not carry close-on-exec, so these two survive the exec while the
      // originals close.
      dup2(in_pipe[0], STDIN_FILENO);
      dup2(out_pipe[1], STDOUT_FILENO);
      quelvar::testing::exec_child(argv, env);
    }
    // End of output is reported once no write end is left open, so the parent has to drop its
    // copies of the child's ends.
    close(in_pipe[0]);
    close(out_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
  }
  ~LiveDriver() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    // The guard matters: kill with -1 would signal every process this user may signal. waitpid
    // then reaps the child.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The next whole line of standard output; empty at its end. The bound only keeps a broken
  // build from hanging the suite.
  std::string line() {
    // One read may bring several lines or part of one. For "a\nb" this returns "a" and keeps "b"
    // in buffer_ until its newline arrives.
    for (;;) {
      if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string text = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return text;
      }
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, 60'000) <= 0) return "";
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // A line that is not an event.
  std::string answer() {
    for (;;) {
      std::string text = line();
      // The empty text that line() gives at the end of output is no event, so the loop stops there
      // too.
      if (text.rfind("{\"event\":", 0) != 0) return text;
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

bool accepts_connections(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes the handshake for a listening socket before the program accepts it, so
  // success shows a listener and not that it answers.
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// A port that was free a moment ago: the system picks it for a socket that is closed at once.
std::uint16_t free_port() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero here, which asks the system to choose one; getsockname then fills in
  // the choice.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// The driver never starts the listener by itself; web_agent_set_enabled true starts it for the
// driver's life, on the ports the test build is told. A call to a peer that never answers keeps
// the driver running meanwhile.
TEST_F(AgentCommands, EnablingStartsTheListenerForTheDriversLife) {
  const std::uint16_t chosen = free_port();
  ASSERT_NE(chosen, 0);
  env_["QUELVAR_TEST_AGENT_PORTS"] = std::to_string(chosen);
  const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // This socket listens but never accepts: the driver can connect and send, yet its call stays
  // open.
  ASSERT_EQ(listen(silent, 4), 0);
  socklen_t length = sizeof address;
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  LiveDriver driver({QUELVAR_INVOKE, "execute_http_stream",
                     R"({"callId":"hold","onChunk":"channel","request":{"method":"GET","url":")" + url + R"("}})"},
                    env_);
  driver.send("web_agent_status {}");
  // With exceptions off, bad text becomes a discarded value, and the is_object check fails instead
  // of a throw ending the test.
  const auto before = nlohmann::json::parse(driver.answer(), nullptr, false);
  ASSERT_TRUE(before.is_object());
  EXPECT_TRUE(before["result"]["enabled"].get<bool>()) << before;
  EXPECT_TRUE(before["result"]["port"].is_null()) << before;

  driver.send(R"(web_agent_set_enabled {"enabled":true})");
  const auto enabled = nlohmann::json::parse(driver.answer(), nullptr, false);
  ASSERT_TRUE(enabled.is_object());
  ASSERT_TRUE(enabled["result"]["port"].is_number()) << enabled;
  const auto port = enabled["result"]["port"].get<std::uint16_t>();
  EXPECT_EQ(port, chosen);
  EXPECT_TRUE(accepts_connections(port));

  driver.send("web_agent_status {}");
  const auto after = nlohmann::json::parse(driver.answer(), nullptr, false);
  EXPECT_EQ(after["result"]["port"], port) << after;

  driver.send(R"(web_agent_set_enabled {"enabled":false})");
  const auto disabled = nlohmann::json::parse(driver.answer(), nullptr, false);
  EXPECT_TRUE(disabled["result"]["port"].is_null()) << disabled;
  // A null port in the status could merely hide the listener; the failed connection shows that it
  // is closed.
  EXPECT_FALSE(accepts_connections(port));

  driver.send(R"(cancel_http {"callId":"hold"})");
  EXPECT_EQ(driver.answer(), R"({"command":"cancel_http","result":true})");
  // Closed after the cancel, since closing it earlier could end the held call and the driver with
  // it.
  close(silent);
}

}  // namespace
