// inspect_grpc_reflection and reflected execute_grpc through build/quelvar-invoke against a Node
// server (@grpc/grpc-js with @grpc/reflection), whose descriptors need the mends: every reflected
// message must read exactly as the same call over the pasted .proto does.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "process.h"

namespace quelvar::grpc_exec::testing {
namespace {

// Builds the execute_grpc arguments for one call. The reflected and pasted variants differ in
// nothing but where the schema comes from, so a difference between their replies can be put down
// to the descriptors. body is JSON text and travels as a string inside the request, not as a
// nested object.
nlohmann::json call(const std::string& target, const std::string& method, const std::string& body,
                    bool reflected) {
  nlohmann::json request{{"target", target}, {"plaintext", true},       {"serviceName", "lab.v1.Lab"},
                         {"methodName", method}, {"bodyJson", body}, {"emitDefaultValues", false}};
  if (reflected) {
    request["useReflection"] = true;
  } else {
    request["serviceDefinition"] = slurp(std::string(QUELVAR_NODE_PROTOS) + "/lab_one_file.proto");
  }
  // nlohmann::json turns a braced list of pairs led by strings into an object, so this is
  // {"request": {...}}.
  return {{"request", request}};
}

// A Sample with both maps, the Timestamp, a Struct of every kind of value, the nested message
// and the enum.
const std::string kSample =
    R"({"name":"probe","counts":{"a":"5","b":"-9007199254740993"},)"
    R"("tags":{"t1":{"label":"x","level":"LEVEL_HIGH"}},"takenAt":"2024-05-06T07:08:09.123Z",)"
    R"("details":{"n":1.5,"list":[true,"s",null],"obj":{"k":"v"}},"origin":{"x":1,"y":-2},"kind":"KIND_PROBE"})";

// GoogleTest makes a new fixture for each test, so each has a Node process of its own. The
// PeerProcess constructor waits for the "PORT n" line, so target() already holds the real port
// when a test body starts.
class NodeServer : public ::testing::Test {
 protected:
  // The inner braces are the argv vector; execvp looks node up on PATH.
  PeerProcess peer{{"node", QUELVAR_NODE_PEER}};
};

TEST_F(NodeServer, ListsItsServiceWithEveryMethodKind) {
  Outcome outcome = invoke("inspect_grpc_reflection", {{"request", {{"target", peer.target()}, {"plaintext", true}}}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  auto method = [](const std::string& name, const std::string& in, const std::string& out, bool client,
                   bool server) {
    return nlohmann::json{{"serviceName", "lab.v1.Lab"}, {"methodName", name},        {"inputType", in},
                          {"outputType", out},          {"clientStreaming", client}, {"serverStreaming", server}};
  };
  // JSON arrays compare in order, so the methods must come as listed here, and a further entry in
  // serviceNames would fail the test.
  const nlohmann::json expected{
      {"schemaName", peer.target()},
      {"serviceNames", {"lab.v1.Lab"}},
      {"methods",
       {method("Measure", "lab.v1.Sample", "lab.v1.Sample", false, false),
        method("Watch", "lab.v1.WatchRequest", "lab.v1.Sample", false, true),
        method("Collect", "lab.v1.Sample", "lab.v1.Summary", true, false),
        method("Converse", "lab.v1.Sample", "lab.v1.Sample", true, true)}}};
  EXPECT_EQ(nlohmann::json::parse(outcome.out), expected);
}

TEST_F(NodeServer, AReflectedUnaryCallReadsMapsTimestampAndStruct) {
  Outcome reflected = invoke("execute_grpc", call(peer.target(), "Measure", kSample, true));
  // This status is the exit code of the driver process; the outcome of the gRPC call is statusCode
  // in the reply.
  ASSERT_EQ(reflected.status, 0) << reflected.err;
  auto reply = nlohmann::json::parse(reflected.out);
  ASSERT_EQ(reply["statusCode"], 0) << reply.dump();
  // The server answers the sample as it came: the response holds what the request said.
  auto message = nlohmann::json::parse(reply["messageJson"].get<std::string>());
  // messageJson is JSON text within JSON, hence the second parse. Comparing parsed values leaves
  // key order and spacing out of it.
  EXPECT_EQ(message, nlohmann::json::parse(kSample));
  EXPECT_EQ(message["takenAt"], "2024-05-06T07:08:09.123Z");
  // 9007199254740993 is 2^53 + 1, which a double cannot hold: a pass through a JavaScript number
  // would end in 992.
  EXPECT_EQ(message["counts"], (nlohmann::json{{"a", "5"}, {"b", "-9007199254740993"}}));
  EXPECT_TRUE(message["details"].is_object());
}

TEST_F(NodeServer, EveryMethodKindReadsAsOverThePastedProto) {
  struct Case {
    std::string method;
    std::string body;
    std::string method_type;
  };
  // Where the client streams, the body is a JSON array with one element per message; otherwise it
  // is a single object.
  const Case cases[] = {
      {"Measure", kSample, "unary"},
      {"Watch", R"({"name":"w","count":3})", "server_streaming"},
      {"Collect", R"([{"counts":{"a":"2"}},{"counts":{"a":"3","b":"1"}}])", "client_streaming"},
      {"Converse", "[" + kSample + R"(,{"name":"two","origin":{}}])", "bidirectional_streaming"},
  };
  for (const Case& c : cases) {
    Outcome reflected = invoke("execute_grpc", call(peer.target(), c.method, c.body, true));
    Outcome pasted = invoke("execute_grpc", call(peer.target(), c.method, c.body, false));
    ASSERT_EQ(reflected.status, 0) << c.method << ": " << reflected.err;
    ASSERT_EQ(pasted.status, 0) << c.method << ": " << pasted.err;
    auto by_reflection = nlohmann::json::parse(reflected.out);
    auto by_paste = nlohmann::json::parse(pasted.out);
    EXPECT_EQ(by_reflection["statusCode"], 0) << c.method << ": " << reflected.out;
    EXPECT_EQ(by_reflection["methodType"], c.method_type);
    // The two sides are compared unparsed, so any text inside them must match in key order and
    // spacing too.
    EXPECT_EQ(by_reflection["messageJson"], by_paste["messageJson"]) << c.method;
  }
}

}  // namespace
}  // namespace quelvar::grpc_exec::testing
