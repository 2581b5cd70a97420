// "/v1/execute" with the real HTTP executor against a scripted peer on loopback: a body at the
// exact limit, the executor's failures as 502, and sixteen executions at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>

#include "peers/http_peer.h"
#include "web_agent/server/executors.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using Json = nlohmann::json;
using quelvar::testing::HttpPeer;

const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Peer: yes\r\n\r\nhi";

class Execute : public ::testing::Test {
 protected:
  Execute() : served_({}, real_executors()) { token_ = served_.pair(); }

  CurlReply post(const std::string& body) {
    auto file = dir_.path() / ("body-" + std::to_string(files_++));
    std::ofstream(file, std::ios::binary) << body;
    return request(served_.port(), "POST", "/v1/execute", kExtra,
                   {"--data-binary", "@" + file.string(), "-H", "Authorization: Bearer " + token_});
  }
  static std::string get(const std::string& url) {
    return R"({"method":"GET","url":")" + url + R"("})";
  }

  TempDir dir_;
  std::atomic<int> files_{0};
  ServedAgent served_;
  std::string token_;
};

TEST_F(Execute, ABodyAtTheExactLimitRunsAndTheResponseComesBack) {
  HttpPeer peer(Json{{"*", Json::array({{{"send", kAnswer}}, {{"close", true}}})}});
  std::string body = get(peer.url("/at-limit"));
  body.resize(73'400'320, ' ');
  auto reply = post(body);
  ASSERT_EQ(reply.status, 200) << reply.raw.substr(0, 500);
  auto response = Json::parse(reply.body);
  EXPECT_EQ(response.at("statusCode"), 200);
  EXPECT_EQ(response.at("bodyBase64"), "aGk=");
  EXPECT_FALSE(response.contains("streamStopped"));
  // Keys in ascending byte order at every depth.
  EXPECT_EQ(reply.body.find(R"({"bodyBase64":"aGk=","durationMs":)"), 0u) << reply.body;
  EXPECT_NE(reply.body.find(R"("timings":{"coarse":true,"downloadMs":)"), std::string::npos);
}

TEST_F(Execute, TheExecutorsFailuresAreRequestFailed) {
  auto refused = post(get("http://127.0.0.1:1/"));
  EXPECT_EQ(refused.status, 502) << refused.raw;
  auto error = Json::parse(refused.body).at("error");
  EXPECT_EQ(error.at("code"), "request_failed");
  EXPECT_TRUE(error.at("message").get<std::string>().starts_with("Could not connect"))
      << refused.body;

  auto scheme = post(get("ftp://127.0.0.1/"));
  EXPECT_EQ(
      scheme.body,
      R"({"error":{"code":"request_failed","message":"Only http and https URLs can be sent, not ftp:"}})");
  EXPECT_EQ(served_.agent().execution_permits().available(), 16u);
}

// Generous bounds: the peer answers after 4 s. The seventeenth call can reach it only once the
// first has ended; the other sixteen all get there before that.
TEST_F(Execute, SeventeenAtOnceReachTheServerAsSixteenThenOne) {
  HttpPeer peer(
      Json{{"*", Json::array({{{"pause_ms", 4000}}, {{"send", kAnswer}}, {{"close", true}}})}});
  std::vector<std::future<CurlReply>> replies;
  for (int i = 0; i < 17; ++i) {
    replies.push_back(std::async(
        std::launch::async, [&, i] { return post(get(peer.url("/slow/" + std::to_string(i)))); }));
  }
  for (auto& reply : replies) EXPECT_EQ(reply.get().status, 200);
  auto connections = peer.connections(17);
  ASSERT_EQ(connections.size(), 17u);
  std::vector<double> arrivals;
  for (const auto& connection : connections) arrivals.push_back(connection.accepted);
  std::sort(arrivals.begin(), arrivals.end());
  EXPECT_LT(arrivals[15] - arrivals[0], 3.5);
  EXPECT_GT(arrivals[16] - arrivals[0], 3.9);
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
