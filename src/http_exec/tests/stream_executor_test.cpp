// The executor with a StreamControl against the scripted peer: what the sink gets and when the
// control goes, across redirects, with a sink that throws and with a limit too far to represent.
#include "http_exec/executor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "http_exec/call_registry.h"
#include "peers/http_peer.h"
#include "support/base64.h"

namespace quelvar::http {
namespace {

using quelvar::testing::HttpPeer;
using Json = nlohmann::json;

// Without a Content-Length or chunked coding the body lasts until the peer closes, so a script
// that uses this head has to end in a close.
const std::string kEventHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n";

HttpRequest get(std::string url) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::move(url);
  return r;
}

// The pauses make it likely that the events arrive apart, but TCP keeps no message borders. Tests
// should compare the joined pieces and not count them.
Json three_events() {
  return Json::array({{{"send", kEventHead}}, {{"send", "data: 1\n\n"}}, {{"pause_ms", 50}},
                      {{"send", "data: 2\n\n"}}, {{"pause_ms", 50}}, {{"send", "data: 3\n\n"}}, {{"close", true}}});
}

// The pieces a sink was handed, decoded.
struct Pieces {
  // add() takes the lock, so it may be called from another thread. The tests read the vectors
  // without it, which is sound only after execute() has returned.
  std::mutex mutex;
  std::vector<std::string> bytes;
  std::vector<std::uint64_t> at_ms;
  void add(const HttpStreamChunk& chunk) {
    std::lock_guard lock(mutex);
    // A piece that does not decode leaves a visible marker, so the joined text differs instead of
    // silently missing a part.
    bytes.push_back(support::decode_base64(chunk.body_base64).value_or("<not base64>"));
    at_ms.push_back(chunk.at_ms);
  }
};

class StreamExecutorTest : public ::testing::Test {
 protected:
  // libcurl takes proxies from environment variables, and one set on the build machine could draw
  // the loopback requests away from the peer.
  void SetUp() override { quelvar::testing::clear_proxy_environment(); }
};

TEST_F(StreamExecutorTest, ASinkThatThrowsLosesNothingButItsOwnWork) {
  HttpPeer peer(Json{{"/sse", three_events()}});
  auto pieces = std::make_shared<Pieces>();
  auto registration = register_call("throwing-sink");
  ASSERT_TRUE(registration);
  // The sink records a piece before it throws, so the joined pieces show that later ones were
  // still handed over after the first exception. The receiver moves into the control, while the
  // registration stays in this scope and keeps the call's entry.
  StreamControl control{[pieces](HttpStreamChunk chunk) {
                          pieces->add(chunk);
                          throw std::runtime_error("the page went away");
                        },
                        std::move(registration->receiver)};
  auto outcome = execute(get(peer.url("/sse")), std::move(control));
  ASSERT_TRUE(outcome) << outcome.message();
  EXPECT_EQ(support::decode_base64(outcome->body_base64), "data: 1\n\ndata: 2\n\ndata: 3\n\n");
  // false means that the answer was an event stream and ended by itself; an empty optional would
  // mean that it was no event stream.
  EXPECT_EQ(outcome->stream_stopped, false);
  std::string joined;
  for (const auto& piece : pieces->bytes) joined += piece;
  EXPECT_EQ(joined, "data: 1\n\ndata: 2\n\ndata: 3\n\n");
}

TEST_F(StreamExecutorTest, TheControlIsReleasedBeforeTheOutcomeIsHandedOn) {
  HttpPeer peer(Json{{"/sse", three_events()}});
  auto registration = register_call("released-control");
  ASSERT_TRUE(registration);
  auto marker = std::make_shared<int>(0);
  // The weak pointer watches the sink from outside without keeping it alive.
  std::weak_ptr<int> sink_alive = marker;
  StreamControl control{[marker](HttpStreamChunk) {}, std::move(registration->receiver)};
  // Now the copy inside the sink is the only owner left, so the weak pointer expires just when the
  // sink is destroyed. Without this reset it could never expire before the test ends.
  marker.reset();
  auto outcome = execute(get(peer.url("/sse")), std::move(control));
  ASSERT_TRUE(outcome) << outcome.message();
  // The guard still holds the entry, yet no receiver is left: the finished call cannot be stopped.
  EXPECT_TRUE(sink_alive.expired());
  EXPECT_FALSE(cancel_call("released-control"));
}

TEST_F(StreamExecutorTest, ARedirectToAnEventStreamIsStreamedFromTheFinalHead) {
  // The redirect itself claims to be text/event-stream, so an executor that chose its mode from
  // the first head would start streaming at the wrong answer.
  HttpPeer peer(Json{{"/start", Json::array({{{"send", "HTTP/1.1 302 Found\r\nLocation: /sse\r\n"
                                                        "Content-Type: text/event-stream\r\nContent-Length: 0\r\n\r\n"}}})},
                     {"/sse", three_events()}});
  auto pieces = std::make_shared<Pieces>();
  auto registration = register_call("redirected");
  ASSERT_TRUE(registration);
  StreamControl control{[pieces](HttpStreamChunk chunk) { pieces->add(chunk); }, std::move(registration->receiver)};
  auto outcome = execute(get(peer.url("/start")), std::move(control));
  ASSERT_TRUE(outcome) << outcome.message();
  EXPECT_EQ(outcome->stream_stopped, false);
  std::string joined;
  for (const auto& piece : pieces->bytes) joined += piece;
  EXPECT_EQ(joined, "data: 1\n\ndata: 2\n\ndata: 3\n\n");
  // Equal times are allowed, as two pieces can fall into the same millisecond.
  for (std::size_t i = 1; i < pieces->at_ms.size(); ++i) EXPECT_LE(pieces->at_ms[i - 1], pieces->at_ms[i]);
}

// 2^64 - 1 ms is about 585 million years, more than a 64-bit count of nanoseconds can hold. Added
// carelessly it could wrap to a deadline already past; the 200 ms of silence before the plain
// answer would give such a deadline time to end the call.
TEST_F(StreamExecutorTest, ALimitTooFarToRepresentIsNoLimitInEveryMode) {
  HttpPeer peer(Json{{"/plain", Json::array({{{"pause_ms", 200}},
                                             {{"send", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}})},
                     {"/sse", three_events()}});
  for (const std::string path : {"/plain", "/sse"}) {
    auto registration = register_call("far" + path);
    ASSERT_TRUE(registration);
    HttpRequest r = get(peer.url(path));
    r.timeout_ms = std::numeric_limits<std::uint64_t>::max();
    StreamControl control{nullptr, std::move(registration->receiver)};  // no sink: pieces only kept
    auto outcome = execute(std::move(r), std::move(control));
    ASSERT_TRUE(outcome) << path << ": " << outcome.message();
    EXPECT_EQ(outcome->status_code, 200) << path;
    // Having a control is not enough to set stream_stopped: the plain answer leaves it empty, and
    // only the event stream fills it.
    EXPECT_EQ(outcome->stream_stopped.has_value(), path == "/sse") << path;
  }
}

}  // namespace
}  // namespace quelvar::http
