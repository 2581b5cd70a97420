// The whole road of one execute_grpc call as the command will run it: the request read from
// its JSON text, execute against the real peer, and the reply written as IPC text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "grpc_exec/call.h"
#include "grpc_exec/record_readers.h"
#include "grpc_exec/record_writers.h"
#include "peer.h"
#include "support/json_write.h"

namespace quelvar::grpc_exec {
namespace {

// The reply text, or "error: " and the error text.
std::string invoke(const nlohmann::ordered_json& request) {
  auto read = read_grpc_request_body(support::write_json(request));
  if (!read) return "reader: " + read.message();
  auto result = execute(*read);
  if (!result) return "error: " + result.message();
  return to_ipc_text(*result);
}

TEST(ExecuteGrpc, UnaryReplyText) {
  testing::TestPeer peer;
  nlohmann::ordered_json request = {
      {"target", "127.0.0.1:" + std::to_string(peer.port())},
      {"plaintext", true},
      {"serviceName", "demo.Echo"},
      {"methodName", "Unary"},
      {"serviceDefinition", testing::demo_proto()},
      {"bodyJson", R"({"text":"a<b","count":5})"}};
  std::string reply = invoke(request);
  ASSERT_EQ(reply.rfind(R"({"statusCode":0,"status":"OK","metadata":[)", 0), 0u) << reply;
  auto parsed = nlohmann::ordered_json::parse(reply);
  std::vector<std::string> keys;
  for (auto& [key, value] : parsed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"statusCode", "status", "metadata", "trailers",
                                            "messageJson", "durationMs", "errorMessage",
                                            "methodType", "errorGrpcStatus"}));
  EXPECT_EQ(parsed["messageJson"], "{\n  \"text\": \"a<b\",\n  \"count\": \"5\"\n}");
  EXPECT_NE(reply.find(R"({"name":"t-done","value":"yes"})"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("grpc-status"), std::string::npos) << reply;

  request["methodName"] = "unary";
  EXPECT_EQ(invoke(request), "error: gRPC method unary not found on demo.Echo");
  request["methodName"] = "Unary";
  request["metadata"] = {{{"name", "k"}, {"value", "x\ny"}}};
  EXPECT_EQ(invoke(request), "error: Invalid gRPC metadata \"k\"");
}

}  // namespace
}  // namespace quelvar::grpc_exec
