// execute_grpc through build/quelvar-invoke, the command driver, against the test peer: exit
// status, the reply's last line or the exact rejection.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "peer.h"
#include "process.h"

namespace {

using quelvar::grpc_exec::testing::Outcome;

// Sends JSON arguments to the command driver as a separate process and checks its exit status,
// output and error text. The fixture's peer lives in the test process, and request builds a valid
// call to it that each test then alters. Replies, even those with a failing gRPC status, exit with
// 0, while rejections exit with 1 and print only the error.
Outcome invoke(const nlohmann::json& args) {
  return quelvar::grpc_exec::testing::invoke("execute_grpc", args);
}

class ExecuteGrpcCommand : public ::testing::Test {
 protected:
  // Nested pairs with a string first become JSON objects, so this is one object whose "request"
  // key holds the call. The port is read from the running peer.
  nlohmann::json request(const std::string& method, const std::string& body) {
    return {{"request",
             {{"target", "127.0.0.1:" + std::to_string(peer.port())},
              {"plaintext", true},
              {"serviceName", "demo.Echo"},
              {"methodName", method},
              {"serviceDefinition", quelvar::grpc_exec::testing::demo_proto()},
              {"bodyJson", body}}}};
  }
  quelvar::grpc_exec::testing::TestPeer peer;
};

TEST_F(ExecuteGrpcCommand, ReplyLines) {
  Outcome unary = invoke(request("Unary", R"({"text":"a<b","count":5})"));
  EXPECT_EQ(unary.status, 0) << unary.err;
  EXPECT_EQ(unary.out.rfind(R"({"statusCode":0,"status":"OK","metadata":[)", 0), 0u) << unary.out;
  // messageJson is JSON text inside a JSON string, so its quotes and newlines appear escaped. The
  // count sent as 5 returns as "5", the proto3 JSON form of 64-bit integers.
  EXPECT_NE(unary.out.find(R"("messageJson":"{\n  \"text\": \"a<b\",\n  \"count\": \"5\"\n}")"),
            std::string::npos) << unary.out;

  nlohmann::json hang = request("Hang", "{}");
  hang["request"]["timeoutMs"] = 1000;
  Outcome timed_out = invoke(hang);
  // The time-out travels as status 4 in the reply, so the command itself succeeds.
  EXPECT_EQ(timed_out.status, 0) << timed_out.err;
  auto reply = nlohmann::json::parse(timed_out.out);
  EXPECT_EQ(reply["statusCode"], 4);
  EXPECT_EQ(reply["errorMessage"], "The gRPC request timed out");
  EXPECT_GE(reply["durationMs"].get<std::uint64_t>(), 990u);
}

TEST_F(ExecuteGrpcCommand, Rejections) {
  // In the bodyJson row the object ends at column 12 and a blank fills 13, so the stray x is at
  // 14.
  struct Case {
    std::string key;
    nlohmann::json value;
    std::string expected;
  } cases[] = {
      {"serviceName", "demo.Missing", "gRPC service demo.Missing not found"},
      {"metadata", {{{"name", "a b"}, {"value", "v"}}}, "Invalid gRPC metadata \"a b\""},
      {"serviceDefinition", " \n\t ",
       "The gRPC service definition is empty: paste a .proto file or turn on server reflection"},
      {"target", "localhost:65536", "Invalid gRPC port in \"localhost:65536\""},
      {"target", "local host:50051", "Invalid gRPC target \"local host:50051\": invalid URI"},
      {"bodyJson", R"({"text":"a"} x)",
       "Could not parse the gRPC message JSON: trailing characters at line 1 column 14"},
  };
  for (const Case& c : cases) {
    nlohmann::json args = request("Unary", "{}");
    // Just one key of a working request is replaced, so the rejection can only stem from that
    // value.
    args["request"][c.key] = c.value;
    Outcome outcome = invoke(args);
    EXPECT_EQ(outcome.status, 1) << c.key;
    EXPECT_EQ(outcome.err, c.expected) << c.key;
    EXPECT_EQ(outcome.out, "") << c.key;
  }
}

}  // namespace
