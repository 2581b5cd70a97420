// The streamed execution while its call waits for a permit: a page that leaves, or a cancel,
// before the call starts stops it before anything is sent; every path gives its permit back
// and frees its call id.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "http_exec/call_registry.h"
#include "peers/http_peer.h"
#include "web_agent/server/executors.h"
#include "web_agent/server/router.h"
#include "web_agent/server/tests/raw_client.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class StreamWaitingForAPermit : public ::testing::Test {
 protected:
  StreamWaitingForAPermit() : served_({}, executors()) {
    quelvar::testing::clear_proxy_environment();
    token_ = served_.pair();
  }

  Executors executors() {
    Executors executors;
    executors.http = held_.executor();
    executors.stream = real_executors().stream;
    return executors;
  }

  // Sixteen executions that hold every permit until release_all().
  void hold_every_permit() {
    for (int i = 0; i < 16; ++i) {
      holders_.push_back(std::async(std::launch::async, [this] {
        return request(served_.port(), "POST", "/v1/execute", kExtra,
                       {"-H", "Authorization: Bearer " + token_, "--data-binary",
                        R"({"method":"GET","url":"http://held.invalid/"})"});
      }));
    }
    held_.wait_for(16);
    ASSERT_EQ(served_.agent().execution_permits().available(), 0u);
  }
  void release_all() {
    http::HttpResponse response;
    response.status_code = 200;
    for (int i = 0; i < 16; ++i) held_.answer(i, response);
    for (auto& holder : holders_) EXPECT_EQ(holder.get().status, 200);
  }

  std::string stream_request(const std::string& call_id, const std::string& url) {
    std::string body = R"({"callId":")" + call_id + R"(","method":"GET","url":")" + url + R"("})";
    return "POST /v1/execute-stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served_.port()) +
           "\r\nOrigin: " + kExtra + "\r\nAuthorization: Bearer " + token_ +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  std::string cancel(const std::string& call_id) {
    return request(served_.port(), "POST", "/v1/execute-stream/cancel", kExtra,
                   {"-H", "Authorization: Bearer " + token_, "--data-binary",
                    R"({"callId":")" + call_id + R"("})"})
        .body;
  }
  // Every permit back and the key out of the registry: what the end of a streamed call leaves.
  void expect_all_returned(const std::string& call_id) {
    auto& permits = served_.agent().execution_permits();
    for (int i = 0; i < 2000 && permits.available() < 16; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(permits.available(), 16u);
    EXPECT_FALSE(http::cancel_call(call_key(kExtra, call_id)));
  }

  HeldCalls<http::HttpRequest, http::HttpResponse> held_;
  ServedAgent served_;
  std::string token_;
  std::vector<std::future<CurlReply>> holders_;
};

const std::string kEventStream = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: 1\n\n";

TEST_F(StreamWaitingForAPermit, APageThatLeftBeforeItsPermitCausesNoRequest) {
  quelvar::testing::HttpPeer peer(Json{{"/sse", Json::array({{{"send", kEventStream}}, {{"stall", true}}})}});
  hold_every_permit();
  {
    RawClient page(served_.port());
    page.send(stream_request("gone", peer.url("/sse")));
    EXPECT_EQ(page.read_bytes(15), "HTTP/1.1 200 OK");  // the head does not wait for a permit
  }  // the page closes its connection while its call waits
  // Time for the agent to read the close; the call stays registered until it runs.
  std::this_thread::sleep_for(300ms);
  release_all();
  expect_all_returned("gone");
  // A request that was sent would show up here once its connection closed.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(peer.connections().empty());
}

TEST_F(StreamWaitingForAPermit, ACancelWhileWaitingEndsTheCallBeforeItSendsAnything) {
  quelvar::testing::HttpPeer peer(Json{{"/sse", Json::array({{{"send", kEventStream}}, {{"stall", true}}})}});
  hold_every_permit();
  RawClient page(served_.port());
  page.send(stream_request("waiting", peer.url("/sse")));
  auto reply = std::async(std::launch::async, [&page] { return page.reply(); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(cancel("waiting"), R"({"cancelled":true})");
  release_all();
  auto streamed = reply.get();
  EXPECT_EQ(streamed.result_int(), 200);
  EXPECT_EQ(streamed[boost::beast::http::field::transfer_encoding], "chunked");
  EXPECT_EQ(streamed.body(),
            "{\"error\":{\"code\":\"request_failed\",\"message\":\"The request was cancelled\"}}\n");
  expect_all_returned("waiting");
  EXPECT_TRUE(peer.connections().empty());
}

TEST_F(StreamWaitingForAPermit, ErrorLinesGiveTheirPermitsBack) {
  struct Row {
    std::string url;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"ftp://x/", R"({"error":{"code":"request_failed","message":"Only http and https URLs can be sent, not ftp:"}})"},
      {"http://127.0.0.1:1/", R"({"error":{"code":"request_failed","message":"Could not connect: )"},
  };
  // More calls than permits: a permit kept by any of them would starve the last ones.
  for (int round = 0; round < 10; ++round) {
    for (const auto& row : rows) {
      RawClient page(served_.port());
      page.send(stream_request("bad", row.url));
      auto streamed = page.reply();
      EXPECT_TRUE(streamed.body().starts_with(row.line)) << row.url << ": " << streamed.body();
    }
  }
  expect_all_returned("bad");
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
