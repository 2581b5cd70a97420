// "/v1/grpc/execute" and "/v1/grpc/inspect" with the real gRPC operations against the test peer:
// a status other than OK is a 200 reply, a call that could not be made a 502, a listing ends at
// its time-out even while every permit is taken, and lists what the desktop command lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "grpc_exec/tests/invoke/process.h"
#include "peer.h"
#include "web_agent/server/executors.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using Json = nlohmann::json;

// Each test runs a paired agent with the real executors. post may be called from several threads
// at once: they share the token and the port, which stay unchanged after construction, and the
// atomic file counter.
class Grpc : public ::testing::Test {
 protected:
  Grpc() : served_({}, real_executors()) { token_ = served_.pair(); }

  // Each call writes its record to a new file and blocks until curl has the reply, so calls that
  // should overlap need a thread each.
  CurlReply post(const Json& body, const std::string& path = "/v1/grpc/execute") {
    auto file = dir_.path() / ("body-" + std::to_string(files_++));
    std::ofstream(file, std::ios::binary) << body.dump();
    return request(served_.port(), "POST", path, kExtra,
                   {"--data-binary", "@" + file.string(), "-H", "Authorization: Bearer " + token_});
  }
  // The record carries the service definition itself, so a call does not depend on the peer
  // offering reflection. The time-out of 5000 ms also bounds how long a hanging call can last.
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
  // Atomic because sixteen threads call post together; two equal numbers would make them overwrite
  // each other's body.
  std::atomic<int> files_{0};
  ServedAgent served_;
  std::string token_;
};

TEST_F(Grpc, AStatusOtherThanOkIsAReplyOfTheCall) {
  grpc_exec::testing::TestPeer peer;
  std::string target = "127.0.0.1:" + std::to_string(peer.port());
  auto failed = post(call(target, "Fail", R"({"count":5,"text":"gone"})"));
  ASSERT_EQ(failed.status, 200) << failed.raw;
  auto response = Json::parse(failed.body);
  // The count of 5 sent in the body comes back as the gRPC status 5, while the HTTP status stays
  // 200.
  EXPECT_EQ(response.at("statusCode"), 5);
  // Keys in ascending byte order.
  EXPECT_EQ(failed.body.find(R"({"durationMs":)"), 0u) << failed.body;

  auto echoed = post(call(target, "Unary", R"({"text":"hi"})"));
  ASSERT_EQ(echoed.status, 200) << echoed.raw;
  EXPECT_EQ(Json::parse(echoed.body).at("statusCode"), 0);
  // Both calls are over, so all sixteen permits must be back; a lower number means that one path
  // kept its permit.
  EXPECT_EQ(served_.agent().execution_permits().available(), 16u);
}

TEST_F(Grpc, ACallThatCouldNotBeMadeIsRequestFailed) {
  auto refused = post(call("127.0.0.1:1", "Unary", "{}"));
  EXPECT_EQ(refused.status, 502) << refused.raw;
  auto error = Json::parse(refused.body).at("error");
  EXPECT_EQ(error.at("code"), "request_failed");
  // Only the start is compared, since the reason after the colon depends on the system.
  EXPECT_TRUE(error.at("message").get<std::string>().starts_with(
      "Could not connect to the gRPC target 127.0.0.1:1: "))
      << refused.body;
  EXPECT_EQ(served_.agent().execution_permits().available(), 16u);
}

TEST_F(Grpc, AListingEndsAtItsTimeOutAlsoWhileEveryPermitIsTaken) {
  grpc_exec::testing::TestPeer hanging;
  std::string target = "127.0.0.1:" + std::to_string(hanging.port());
  // Declared after the target that its tasks refer to, so it is destroyed first, and the futures
  // from std::async wait for their tasks on destruction.
  std::vector<std::future<CurlReply>> held;
  for (int i = 0; i < 16; ++i) {
    held.push_back(
        std::async(std::launch::async, [&] { return post(call(target, "Hang", "{}")); }));
  }
  // The listing must not start until all sixteen calls hold a permit, or it could succeed with a
  // free one and prove nothing.
  while (served_.agent().execution_permits().available() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  grpc_exec::testing::PeerOptions silent_options;
  silent_options.silent = true;
  grpc_exec::testing::TestPeer silent(silent_options);
  // At 500 ms the listing ends well before the 5000 ms of the held calls, so its time-out cannot
  // be mistaken for a permit becoming free.
  Json listing{{"target", "127.0.0.1:" + std::to_string(silent.port())},
               {"plaintext", true},
               {"timeoutMs", 500}};
  auto timed_out = post(listing, "/v1/grpc/inspect");
  EXPECT_EQ(timed_out.status, 502) << timed_out.raw;
  EXPECT_EQ(timed_out.body,
            R"({"error":{"code":"request_failed","message":"gRPC reflection timed out"}})");
  // Still zero after the listing: the calls were holding every permit throughout, so it neither
  // waited for one nor gave one back.
  EXPECT_EQ(served_.agent().execution_permits().available(), 0u);
  // The hanging calls end as ordinary 200 replies, because a gRPC status other than OK is still a
  // result.
  for (auto& reply : held) EXPECT_EQ(reply.get().status, 200);
}

TEST_F(Grpc, AListingGivesWhatTheDesktopCommandGives) {
  grpc_exec::testing::PeerProcess peer({QUELVAR_PEER, "--reflection", "library"});
  Json listing{{"target", peer.target()}, {"plaintext", true}};
  auto through_agent = post(listing, "/v1/grpc/inspect");
  ASSERT_EQ(through_agent.status, 200) << through_agent.raw;
  // The same record goes to the desktop command, so any difference comes from the route taken and
  // not from the input.
  auto through_command =
      grpc_exec::testing::invoke("inspect_grpc_reflection", {{"request", listing}});
  ASSERT_EQ(through_command.status, 0) << through_command.err;
  auto value = Json::parse(through_agent.body);
  // Compared as parsed values, so spacing and key order do not matter here; the order of the
  // agent's keys is checked on the raw text below.
  EXPECT_EQ(value, Json::parse(through_command.out));
  EXPECT_EQ(value.at("serviceNames"), Json::array({"demo.Echo"}));
  EXPECT_EQ(
      through_agent.body.find(R"({"methods":[{"clientStreaming":false,"inputType":"demo.Ping",)"),
      0u)
      << through_agent.body;
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
