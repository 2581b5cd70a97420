// The agent's streamed executions and the interface's calls at once on the executor's one loop,
// half of each stopped: every call ends with its response or "The request was cancelled", and
// the process has no more threads afterwards.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http_exec/call_registry.h"
#include "http_exec/executor.h"
#include "peers/http_peer.h"
#include "support/base64.h"
#include "test_support/threads.h"
#include "web_agent/server/executors.h"
#include "web_agent/server/tests/raw_client.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using Json = nlohmann::json;

const std::string kEventHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n";
constexpr int kDirectCalls = 100;
constexpr int kAgentStreams = 16;  // every execution permit

class AgentUnderLoad : public ::testing::Test {
 protected:
  AgentUnderLoad()
      : peer_(Json{
            {"/slow", Json::array({{{"pause_ms", 300}}, {{"send", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow"}}})},
            {"/silent", Json::array({{{"stall", true}}})},
            {"/events", Json::array({{{"send", kEventHead + "data: 1\n\n"}}, {{"pause_ms", 300}},
                                     {{"send", "data: 2\n\n"}}, {{"close", true}}})},
        }),
        served_({}, real_executors()) {
    quelvar::testing::clear_proxy_environment();
    token_ = served_.pair();
  }

  std::string stream_request(const std::string& call_id, const std::string& path) {
    std::string body = R"({"callId":")" + call_id + R"(","method":"GET","url":")" + peer_.url(path) + R"("})";
    return "POST /v1/execute-stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served_.port()) +
           "\r\nOrigin: " + kExtra + "\r\nAuthorization: Bearer " + token_ +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  // Through the page's own route; a cancel that comes before the agent has read the stream's
  // request finds nothing, so it is asked again until it reaches the call.
  bool cancel(const std::string& call_id) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      auto answer = request(served_.port(), "POST", "/v1/execute-stream/cancel", kExtra,
                            {"-H", "Authorization: Bearer " + token_, "--data-binary",
                             R"({"callId":")" + call_id + R"("})"});
      if (answer.body == R"({"cancelled":true})") return true;
    }
    return false;
  }

  quelvar::testing::HttpPeer peer_;
  ServedAgent served_;
  std::string token_;
};

TEST_F(AgentUnderLoad, HalfOfEveryKindStoppedAndNothingLost) {
  // Warm: the loop and the agent's pool exist; what is counted is what the burst adds.
  {
    RawClient page(served_.port());
    page.send(stream_request("warm", "/events"));
    ASSERT_EQ(page.reply().result_int(), 200);
  }
  const int threads_before = test_support::thread_count();

  // The interface's calls: even ones answered, odd ones stopped while they wait for a head.
  struct Direct {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<http::HttpOutcome>> outcomes = std::vector<std::optional<http::HttpOutcome>>(kDirectCalls);
    int ended = 0;
  };
  auto direct = std::make_shared<Direct>();
  std::vector<std::optional<http::CallGuard>> guards(kDirectCalls);
  for (int i = 0; i < kDirectCalls; ++i) {
    auto registration = http::register_call("direct-" + std::to_string(i));
    ASSERT_TRUE(registration);
    guards[i].emplace(std::move(registration->guard));
    http::HttpRequest request;
    request.method = "GET";
    request.url = peer_.url(i % 2 == 0 ? "/slow" : "/silent");
    http::execute_with(std::move(request), http::StreamControl{nullptr, std::move(registration->receiver)},
                       [direct, i](http::HttpOutcome outcome) {
                         std::lock_guard lock(direct->mutex);
                         direct->outcomes[i].emplace(std::move(outcome));
                         ++direct->ended;
                         direct->changed.notify_all();
                       });
  }

  // The agent's streams: even ones run to the stream's end, odd ones wait for a head that never
  // comes until the page cancels them.
  std::vector<std::unique_ptr<RawClient>> pages;
  for (int i = 0; i < kAgentStreams; ++i) {
    pages.push_back(std::make_unique<RawClient>(served_.port()));
    pages.back()->send(stream_request("page-" + std::to_string(i), i % 2 == 0 ? "/events" : "/silent"));
  }
  for (int i = 1; i < kDirectCalls; i += 2) EXPECT_TRUE(http::cancel_call("direct-" + std::to_string(i))) << i;
  for (int i = 1; i < kAgentStreams; i += 2) EXPECT_TRUE(cancel("page-" + std::to_string(i))) << i;

  for (int i = 0; i < kAgentStreams; ++i) {
    auto reply = pages[i]->reply();
    ASSERT_EQ(reply.result_int(), 200) << i;
    std::vector<Json> lines;
    std::string_view body = reply.body();
    while (!body.empty()) {
      auto end = body.find('\n');
      lines.push_back(Json::parse(body.substr(0, end)));
      body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    }
    ASSERT_FALSE(lines.empty()) << i;
    if (i % 2 == 1) {
      EXPECT_EQ(lines, (std::vector<Json>{
                           {{"error", {{"code", "request_failed"}, {"message", "The request was cancelled"}}}}}))
          << i;
      continue;
    }
    std::string streamed;
    for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
      streamed += support::decode_base64(lines[n].at("chunk").at("bodyBase64").get<std::string>()).value_or("?");
    }
    EXPECT_EQ(streamed, "data: 1\n\ndata: 2\n\n") << i;
    const Json& done = lines.back().at("done");
    EXPECT_EQ(support::decode_base64(done.at("bodyBase64").get<std::string>()), "data: 1\n\ndata: 2\n\n") << i;
    EXPECT_EQ(done.at("streamStopped"), false) << i;
  }

  {
    std::unique_lock lock(direct->mutex);
    ASSERT_TRUE(direct->changed.wait_for(lock, std::chrono::seconds(120), [&] { return direct->ended == kDirectCalls; }))
        << direct->ended << " of the interface's calls ended";
  }
  for (int i = 0; i < kDirectCalls; ++i) {
    const http::HttpOutcome& outcome = *direct->outcomes[i];
    if (i % 2 == 1) {
      ASSERT_FALSE(outcome) << i;
      EXPECT_EQ(outcome.message(), "The request was cancelled") << i;
    } else {
      ASSERT_TRUE(outcome) << i << ": " << outcome.message();
      EXPECT_EQ(support::decode_base64(outcome->body_base64), "slow") << i;
    }
  }
  pages.clear();
  EXPECT_EQ(test_support::thread_count_settled(threads_before), threads_before);
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
