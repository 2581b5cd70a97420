// build/agent-test-harness as a program: the Done-means road from outside, with curl as the
// page and the harness's standard input as the desktop user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <regex>

#include "web_agent/server/tests/raw_client.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using Json = nlohmann::json;

// The harness with pipes on its standard input and output.
class Harness {
 public:
  // Starts the program with `ports` as its --ports list; "0" lets the system choose a port, which
  // the test then learns from the PORT line.
  explicit Harness(const std::string& ports) {
    // Index 0 is the reading end and 1 the writing end: the test writes to in[1] and reads from
    // out[0].
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    // The child must close its copy of in[1], or it would hold its own input open and never see
    // the end of it. If execl fails, the child exits with 127 and line() gives "(none)".
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      std::string config = dir_.path().string();
      ::execl(QUELVAR_AGENT_HARNESS, "agent-test-harness", "--config", config.c_str(), "--ports",
              ports.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~Harness() {
    ::close(input_);  // end of input ends the harness
    // Waiting before closing the output lets the harness print its last lines into an open pipe.
    // The config directory, a member, is destroyed only after this body, when the process has
    // ended.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(output_);
  }

  void send(const std::string& line) {
    std::string text = line + "\n";
    EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The next line, or "(none)" after 20 s without one.
  std::string line() {
    while (true) {
      // One read may bring several lines or part of one. With "PORT 5\n{\"ev" pending, this gives
      // "PORT 5" and keeps the rest for the next call.
      auto end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      pollfd fd{output_, POLLIN, 0};
      if (::poll(&fd, 1, 20'000) <= 0) return "(none)";
      char buffer[4096];
      auto got = ::read(output_, buffer, sizeof buffer);
      // End of file, as when the harness has exited, also counts as no line.
      if (got <= 0) return "(none)";
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // Lines up to and including the first that begins with `prefix`.
  std::vector<std::string> lines_until(const std::string& prefix) {
    std::vector<std::string> lines;
    while (true) {
      lines.push_back(line());
      // Stopping at "(none)" too keeps a silent or ended harness from looping here forever.
      if (lines.back().starts_with(prefix) || lines.back() == "(none)") return lines;
    }
  }
  std::uint16_t port() {
    auto lines = lines_until("PORT ");
    // "PORT 40123" gives 40123. "PORT none" and "(none)" leave no digits, so stoul throws and the
    // test fails there.
    return static_cast<std::uint16_t>(std::stoul(lines.back().substr(5)));
  }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
};

TEST(Harness, PairsAPageWithTheAnswerGivenOnItsInput) {
  Harness harness("0");
  auto port = harness.port();
  harness.send(R"(extra ["http://127.0.0.1:8080"])");
  // The change is notified while the origins are being set, so its line comes before the command's
  // own answer.
  EXPECT_EQ(harness.lines_until(R"({"extra")"),
            (std::vector<std::string>{R"({"event":"changed"})", R"({"extra":null})"}));

  auto asked = request(port, "POST", "/v1/pair", kExtra);
  ASSERT_EQ(asked.status, 200) << asked.raw;
  std::string id = Json::parse(asked.body).at("pairingId");
  EXPECT_EQ(harness.line(), R"({"event":"pairing_requested","pairing":{"id":")" + id +
                                R"(","origin":"http://127.0.0.1:8080","code":")" +
                                Json::parse(asked.body).at("code").get<std::string>() + R"("}})");
  EXPECT_EQ(harness.line(), R"({"event":"changed"})");

  // The waiting request blocks its caller, so it runs on another thread while this one plays the
  // desktop user.
  auto waiting = std::async(std::launch::async, [&] {
    return request(port, "GET", "/v1/pair/" + id + "?wait=1", kExtra);
  });
  // Gives the request time to reach the server, so that the answer finds it waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  harness.send("answer " + id + " true");
  auto approved = waiting.get();
  EXPECT_TRUE(std::regex_match(approved.body,
                               std::regex(R"(\{"status":"approved","token":"[0-9a-f]{64}"\})")))
      << approved.body;
  std::string token = Json::parse(approved.body).at("token");
  // The token is handed out once: asking again with the same id finds the pairing expired.
  EXPECT_EQ(request(port, "GET", "/v1/pair/" + id, kExtra).body, R"({"status":"expired"})");
  auto hello = request(port, "GET", "/v1/hello", kExtra, {"-H", "Authorization: Bearer " + token});
  EXPECT_NE(hello.body.find(R"("paired":true)"), std::string::npos) << hello.body;

  harness.send("status");
  // Skips the lines still unread, such as the reply to "answer".
  auto status = Json::parse(harness.lines_until(R"({"status")").back()).at("status");
  EXPECT_EQ(status.at("port"), port);
  EXPECT_EQ(status.at("pairings").size(), 1u);
  EXPECT_EQ(status.at("pairings").at(0).at("origin"), kExtra);
}

TEST(Harness, DisablingRefusesNewConnectionsWhileAnOpenOneIsServed) {
  Harness harness("0");
  auto port = harness.port();
  // HTTP/1.1 without "Connection: close" keeps the connection open, so the same bytes can be sent
  // on it again later.
  const std::string hello = "GET /v1/hello HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nOrigin: " + kBuiltin + "\r\n\r\n";
  RawClient open(port);
  open.send(hello);
  EXPECT_EQ(open.reply().result_int(), 200);
  harness.send("enable false");
  // The harness prints this after set_enabled has finished, so the next connection attempt cannot
  // race with the disabling.
  EXPECT_EQ(harness.lines_until("PORT ").back(), "PORT none");
  // No status line at all means that nothing answered, which differs from a refusal sent as an
  // HTTP error.
  EXPECT_EQ(curl(port, "/v1/hello", {"-H", host_header(port)}).raw.find("HTTP/1.1"),
            std::string::npos);
  open.send(hello);
  EXPECT_EQ(open.reply().result_int(), 200);
  harness.send("enable true");
  // With port 0 the new listener may get another number, so only its presence is checked.
  EXPECT_NE(harness.lines_until("PORT ").back(), "PORT none");
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
