// "/v1/grpc/execute" with the real gRPC executor against the test peer: a status other than OK
// is a 200 reply, a call that could not be made a 502.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "peer.h"
#include "web_agent/server/executors.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using Json = nlohmann::json;

class Grpc : public ::testing::Test {
 protected:
  Grpc() : served_({}, real_executors()) { token_ = served_.pair(); }

  CurlReply post(const Json& body) {
    auto file = dir_.path() / ("body-" + std::to_string(files_++));
    std::ofstream(file, std::ios::binary) << body.dump();
    return request(served_.port(), "POST", "/v1/grpc/execute", kExtra,
                   {"--data-binary", "@" + file.string(), "-H", "Authorization: Bearer " + token_});
  }
  Json call(const std::string& target, const std::string& method, const std::string& body) {
    return {{"target", target},
            {"plaintext", true},
            {"serviceName", "demo.Echo"},
            {"methodName", method},
            {"serviceDefinition", grpc_exec::testing::demo_proto()},
            {"bodyJson", body},
            {"timeoutMs", 5000}};
  }

  TempDir dir_;
  int files_ = 0;
  ServedAgent served_;
  std::string token_;
};

TEST_F(Grpc, AStatusOtherThanOkIsAReplyOfTheCall) {
  grpc_exec::testing::TestPeer peer;
  std::string target = "127.0.0.1:" + std::to_string(peer.port());
  auto failed = post(call(target, "Fail", R"({"count":5,"text":"gone"})"));
  ASSERT_EQ(failed.status, 200) << failed.raw;
  auto response = Json::parse(failed.body);
  EXPECT_EQ(response.at("statusCode"), 5);
  // Keys in ascending byte order.
  EXPECT_EQ(failed.body.find(R"({"durationMs":)"), 0u) << failed.body;

  auto echoed = post(call(target, "Unary", R"({"text":"hi"})"));
  ASSERT_EQ(echoed.status, 200) << echoed.raw;
  EXPECT_EQ(Json::parse(echoed.body).at("statusCode"), 0);
  EXPECT_EQ(served_.agent().execution_permits().available(), 16u);
}

TEST_F(Grpc, ACallThatCouldNotBeMadeIsRequestFailed) {
  auto refused = post(call("127.0.0.1:1", "Unary", "{}"));
  EXPECT_EQ(refused.status, 502) << refused.raw;
  auto error = Json::parse(refused.body).at("error");
  EXPECT_EQ(error.at("code"), "request_failed");
  EXPECT_TRUE(error.at("message").get<std::string>().starts_with(
      "Could not connect to the gRPC target 127.0.0.1:1: "))
      << refused.body;
  EXPECT_EQ(served_.agent().execution_permits().available(), 16u);
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
