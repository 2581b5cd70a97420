// Many calls at once through the executor's one loop, every other one stopped while it waits:
// each call ends with its own outcome, and the process has no more threads afterwards.
#include "http_exec/executor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http_exec/call_registry.h"
#include "peers/http_peer.h"
#include "support/base64.h"
#include "test_support/threads.h"

namespace quelvar::http {
namespace {

using quelvar::testing::HttpPeer;
using Json = nlohmann::json;

const std::string kEventHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n";

// What each kind of call asks for, and whether the test stops it. Only a stop can end the
// stopped kinds, so their outcomes do not depend on timing.
enum class Kind { kAnswered, kStoppedBeforeTheHead, kStreamToItsEnd, kStreamStopped };
constexpr Kind kKinds[] = {Kind::kAnswered, Kind::kStoppedBeforeTheHead, Kind::kStreamToItsEnd,
                           Kind::kStreamStopped};

const char* path_of(Kind kind) {
  switch (kind) {
    case Kind::kAnswered: return "/slow";
    case Kind::kStoppedBeforeTheHead: return "/silent";
    case Kind::kStreamToItsEnd: return "/events";
    case Kind::kStreamStopped: return "/endless";
  }
  return "/";
}

struct Outcomes {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<HttpOutcome>> outcomes;
  std::vector<std::vector<std::string>> chunks;
  int streams_started = 0;
};

TEST(ExecutorUnderLoad, TwoHundredCallsWithEveryOtherStoppedEndWithTheirOwnOutcomes) {
  quelvar::testing::clear_proxy_environment();
  HttpPeer peer(Json{
      {"/slow", Json::array({{{"pause_ms", 300}}, {{"send", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow"}}})},
      {"/silent", Json::array({{{"stall", true}}})},
      {"/events", Json::array({{{"send", kEventHead + "data: 1\n\n"}}, {{"pause_ms", 300}},
                               {{"send", "data: 2\n\n"}}, {{"close", true}}})},
      {"/endless", Json::array({{{"send", kEventHead + "data: 1\n\n"}}, {{"stall", true}}})},
      {"/warm", Json::array({{{"send", "HTTP/1.1 204 No Content\r\n\r\n"}}})},
  });
  // The loop exists from the first call on; what is counted is what the burst adds.
  HttpRequest warm;
  warm.method = "GET";
  warm.url = peer.url("/warm");
  ASSERT_TRUE(execute(warm));
  const int threads_before = test_support::thread_count();

  constexpr int kCalls = 200;
  Outcomes state;
  state.outcomes.resize(kCalls);
  state.chunks.resize(kCalls);
  std::vector<std::optional<CallGuard>> guards(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    const Kind kind = kKinds[i % 4];
    auto registration = register_call("load-" + std::to_string(i));
    ASSERT_TRUE(registration);
    guards[i].emplace(std::move(registration->guard));
    StreamControl control{[&state, i, kind](HttpStreamChunk chunk) {
                            std::lock_guard lock(state.mutex);
                            state.chunks[i].push_back(support::decode_base64(chunk.body_base64).value_or("?"));
                            if (kind == Kind::kStreamStopped && state.chunks[i].size() == 1) ++state.streams_started;
                            state.changed.notify_all();
                          },
                          std::move(registration->receiver)};
    HttpRequest request;
    request.method = "GET";
    request.url = peer.url(path_of(kind));
    execute_with(std::move(request), std::move(control), [&state, i](HttpOutcome outcome) {
      std::lock_guard lock(state.mutex);
      state.outcomes[i].emplace(std::move(outcome));
      state.changed.notify_all();
    });
  }
  // Calls that never get a head are stopped while they wait for it; streams once they run.
  for (int i = 1; i < kCalls; i += 4) EXPECT_TRUE(cancel_call("load-" + std::to_string(i))) << i;
  {
    std::unique_lock lock(state.mutex);
    ASSERT_TRUE(state.changed.wait_for(lock, std::chrono::seconds(120),
                                       [&] { return state.streams_started == kCalls / 4; }))
        << state.streams_started << " stopped streams started";
  }
  for (int i = 3; i < kCalls; i += 4) EXPECT_TRUE(cancel_call("load-" + std::to_string(i))) << i;
  {
    std::unique_lock lock(state.mutex);
    ASSERT_TRUE(state.changed.wait_for(lock, std::chrono::seconds(120), [&] {
      for (const auto& outcome : state.outcomes) {
        if (!outcome) return false;
      }
      return true;
    })) << "not every call ended";
  }

  for (int i = 0; i < kCalls; ++i) {
    const HttpOutcome& outcome = *state.outcomes[i];
    const std::string body = outcome ? support::decode_base64(outcome->body_base64).value_or("?") : "";
    switch (kKinds[i % 4]) {
      case Kind::kAnswered:
        ASSERT_TRUE(outcome) << i << ": " << outcome.message();
        EXPECT_EQ(body, "slow") << i;
        EXPECT_FALSE(outcome->stream_stopped.has_value()) << i;
        EXPECT_TRUE(state.chunks[i].empty()) << i;
        break;
      case Kind::kStoppedBeforeTheHead:
        ASSERT_FALSE(outcome) << i;
        EXPECT_EQ(outcome.message(), "The request was cancelled") << i;
        break;
      case Kind::kStreamToItsEnd:
        ASSERT_TRUE(outcome) << i << ": " << outcome.message();
        EXPECT_EQ(body, "data: 1\n\ndata: 2\n\n") << i;
        EXPECT_EQ(outcome->stream_stopped, false) << i;
        EXPECT_EQ(state.chunks[i], (std::vector<std::string>{"data: 1\n\n", "data: 2\n\n"})) << i;
        break;
      case Kind::kStreamStopped:
        ASSERT_TRUE(outcome) << i << ": " << outcome.message();
        EXPECT_EQ(body, "data: 1\n\n") << i;
        EXPECT_EQ(outcome->stream_stopped, true) << i;
        break;
    }
  }
  // Every call released its receiver before it answered: no stop reaches any of them now.
  for (int i = 0; i < kCalls; ++i) EXPECT_FALSE(cancel_call("load-" + std::to_string(i))) << i;
  EXPECT_EQ(test_support::thread_count_settled(threads_before), threads_before);
}

}  // namespace
}  // namespace quelvar::http
