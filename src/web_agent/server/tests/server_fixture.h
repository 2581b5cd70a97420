// Test fixtures of the agent's server: an agent served on an ephemeral port by a small thread
// pool, curl as the client with its reply taken apart, and executors that the test holds.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_support/child_process.h"
#include "web_agent/mod/tests/fixture.h"
#include "web_agent/server/server.h"

namespace quelvar::web_agent::server::testing {

using web_agent::testing::RecordingNotifier;
using web_agent::testing::TempDir;

inline constexpr const char* kBuiltin = "https://app.quelvar.example";
inline constexpr const char* kExtra = "http://127.0.0.1:8080";

// One reply as curl saw it: the status, the headers in order (name, value), the body.
struct CurlReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;  // everything curl printed, for failure messages

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key.size() == name.size() &&
          std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          })) {
        return value;
      }
    }
    return std::nullopt;
  }
  std::vector<std::string> header_names() const {
    std::vector<std::string> names;
    for (const auto& header : headers) names.push_back(header.first);
    return names;
  }
};

// Takes curl -i output apart; interim 1xx heads are skipped.
inline CurlReply parse_curl(const std::string& output) {
  CurlReply reply;
  reply.raw = output;
  std::string_view rest = output;
  while (true) {
    auto end = rest.find("\r\n\r\n");
    if (end == std::string_view::npos) return reply;
    std::string_view head = rest.substr(0, end);
    rest.remove_prefix(end + 4);
    if (head.starts_with("HTTP/1.1 1") && !rest.empty()) continue;
    auto line_end = head.find("\r\n");
    std::string_view status_line = head.substr(0, line_end);
    if (status_line.size() >= 12) reply.status = std::stoi(std::string(status_line.substr(9, 3)));
    std::string_view fields = line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
    while (!fields.empty()) {
      auto next = fields.find("\r\n");
      std::string_view line = fields.substr(0, next);
      auto colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        reply.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
      }
      if (next == std::string_view::npos) break;
      fields.remove_prefix(next + 2);
    }
    reply.body = std::string(rest);
    return reply;
  }
}

// curl -sS -i with the given arguments; the URL's path is appended to the server's address.
inline CurlReply curl(std::uint16_t port, const std::string& path, std::vector<std::string> args) {
  std::vector<std::string> argv{"curl", "-sS", "-i", "--noproxy", "*"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("http://127.0.0.1:" + std::to_string(port) + path);
  return parse_curl(test_support::run_command(argv).output);
}

inline std::string host_header(std::uint16_t port) {
  return "Host: 127.0.0.1:" + std::to_string(port);
}

// The usual request of a test: our Host, an Origin, and further arguments.
inline CurlReply request(std::uint16_t port, const std::string& method, const std::string& path,
                         const std::string& origin, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"-X", method, "-H", host_header(port), "-H", "Origin: " + origin};
  args.insert(args.end(), more.begin(), more.end());
  return curl(port, path, args);
}

// Executor calls that wait until the test answers them.
template <class In, class Out>
class HeldCalls {
 public:
  Executor<In, Out> executor() {
    return [this](In input, std::function<void(support::Result<Out>)> done) {
      std::lock_guard lock(mutex_);
      inputs_.push_back(std::move(input));
      callbacks_.push_back(std::move(done));
      changed_.notify_all();
    };
  }
  // Waits until `count` calls have arrived.
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return inputs_.size() >= count; });
  }
  std::size_t arrived() {
    std::lock_guard lock(mutex_);
    return inputs_.size();
  }
  In input(std::size_t index) {
    std::lock_guard lock(mutex_);
    return inputs_.at(index);
  }
  void answer(std::size_t index, support::Result<Out> outcome) {
    std::function<void(support::Result<Out>)> done;
    {
      std::lock_guard lock(mutex_);
      done = std::move(callbacks_.at(index));
    }
    done(std::move(outcome));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<In> inputs_;
  std::vector<std::function<void(support::Result<Out>)>> callbacks_;
};

// An agent with its server on a small pool of threads.
class ServedAgent {
 public:
  explicit ServedAgent(AgentConfig config = {}, Executors executors = {},
                       std::vector<std::uint16_t> ports = {0}) {
    config.extra_origins.push_back(kExtra);
    auto notifier = std::make_unique<RecordingNotifier>();
    notifier_ = notifier.get();
    agent_ =
        Agent::with_config(std::move(config), dir_.path() / "web-agent.json", std::move(notifier));
    for (int i = 0; i < 4; ++i) threads_.emplace_back([this] { io_.run(); });
    executors_ = std::move(executors);
    start(ports);
  }
  ~ServedAgent() {
    work_.reset();
    io_.stop();
    for (auto& thread : threads_) thread.join();
  }

  void start(std::vector<std::uint16_t> ports = {0}) {
    boost::asio::co_spawn(io_, server::start(agent_, io_.get_executor(), executors_, ports),
                          boost::asio::use_future)
        .get();
  }
  void stop() { boost::asio::co_spawn(io_, server::stop(agent_), boost::asio::use_future).get(); }

  std::uint16_t port() {
    auto port = agent_->with_inner([](Agent::Inner& inner) { return inner.port; });
    return port.value_or(0);
  }
  Agent& agent() { return *agent_; }
  RecordingNotifier& notifier() { return *notifier_; }
  boost::asio::io_context& io() { return io_; }

  // Pairs the extra origin (or `origin`) through the routes and returns the token.
  std::string pair(const std::string& origin = kExtra);

 private:
  TempDir dir_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{
      io_.get_executor()};
  std::vector<std::thread> threads_;
  std::shared_ptr<Agent> agent_;
  RecordingNotifier* notifier_ = nullptr;
  Executors executors_;
};

inline std::string ServedAgent::pair(const std::string& origin) {
  auto asked = request(port(), "POST", "/v1/pair", origin);
  auto id = nlohmann::json::parse(asked.body).at("pairingId").get<std::string>();
  EXPECT_TRUE(agent_->answer_pairing(id, true));
  auto answer = request(port(), "GET", "/v1/pair/" + id, origin);
  return nlohmann::json::parse(answer.body).at("token").get<std::string>();
}

}  // namespace quelvar::web_agent::server::testing
