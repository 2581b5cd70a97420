// Request JSON into messages, the re-layout of protobuf's JSON, and build_response, as tables.
#include "grpc_exec/codec.h"

#include <gtest/gtest.h>
#include <google/protobuf/util/json_util.h>

namespace quelvar::grpc_exec {
namespace {
namespace pb = google::protobuf;

// Node has one field for each way a value can be read: a message, a list and a map of messages, a
// recursive child, an Any, and well-known types with a JSON form of their own. The service adds
// methods with single and streamed requests and answers.
const char* const kTree = R"(syntax = "proto3"; package t;
import "google/protobuf/any.proto"; import "google/protobuf/struct.proto";
import "google/protobuf/timestamp.proto"; import "google/protobuf/duration.proto";
import "google/protobuf/wrappers.proto"; import "google/protobuf/field_mask.proto";
enum Color { COLOR_UNSPECIFIED = 0; RED = 1; }
message Leaf { string name = 1; Color color = 2; }
message Node {
  string id = 1; Leaf leaf = 2; repeated Leaf leaves = 3; map<string, Leaf> named = 4; Node child = 5;
  google.protobuf.Any any = 6; google.protobuf.Struct meta = 7; google.protobuf.Timestamp at = 8;
  google.protobuf.Duration took = 9; google.protobuf.Int64Value big = 10;
  google.protobuf.FieldMask mask = 11; google.protobuf.Value value = 12; int64 count = 13;
  string snake_case_name = 14; bytes data = 15;
}
service S { rpc Call(Node) returns (Node); rpc Stream(stream Node) returns (stream Node);
            rpc Out(Node) returns (stream Node); }
)";

class Codec : public ::testing::Test {
 protected:
  // A failed fatal assertion in SetUp keeps the test body from running, so the tests need not
  // check these members again.
  void SetUp() override {
    auto compiled = compile_definition(kTree);
    ASSERT_TRUE(compiled.ok()) << compiled.message();
    schema = *compiled;
    node = schema->pool->FindMessageTypeByName("t.Node");
    service = schema->pool->FindServiceByName("t.S");
  }

  // The compact protobuf JSON of the converted message, or the error text.
  std::string convert(const std::string& json) {
    // Goes through the full conversion and prints the message with protobuf's default options. The
    // result therefore follows field numbers and not the order of the input, and uses JSON names
    // even if the input had the .proto spelling.
    auto message = message_from_json(*schema, node, json);
    if (!message) return message.message();
    std::string out;
    EXPECT_TRUE(pb::util::MessageToJsonString(**message, &out).ok());
    return out;
  }

  MessagePtr node_from(const std::string& json) {
    auto message = message_from_json(*schema, node, json);
    EXPECT_TRUE(message.ok()) << message.message();
    return std::move(*message);
  }

  // Owns the pool that the two raw pointers below point into, so it has to stay set for as long as
  // they are used.
  SchemaHandle schema;
  const pb::Descriptor* node = nullptr;
  const pb::ServiceDescriptor* service = nullptr;
};

// Free-form Struct and Value contents must survive in full, while unknown keys in typed messages
// go. The Any cases cover "@type" in first and last place. 9007199254740993 is 2^53 + 1, which a
// double cannot hold, so its exact return shows that no step went through floating point.
TEST_F(Codec, UnknownKeysAreSkippedAtAnyDepth) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"({"id":"a","nope":{"deep":[1,{"x":2}]}})", R"({"id":"a"})"},
      {R"({"leaf":{"name":"x","extra":1}})", R"({"leaf":{"name":"x"}})"},
      {R"({"leaves":[{"name":"a","x":1},{"y":2}]})", R"({"leaves":[{"name":"a"},{}]})"},
      {R"({"named":{"k":{"name":"v","z":0}}})", R"({"named":{"k":{"name":"v"}}})"},
      {R"({"child":{"child":{"id":"deep","u":[]}}})", R"({"child":{"child":{"id":"deep"}}})"},
      {R"({"any":{"@type":"type.googleapis.com/t.Leaf","name":"n","junk":1}})",
       R"({"any":{"@type":"type.googleapis.com/t.Leaf","name":"n"}})"},
      {R"({"any":{"name":"n","junk":{"a":1},"@type":"type.googleapis.com/t.Leaf"}})",
       R"({"any":{"@type":"type.googleapis.com/t.Leaf","name":"n"}})"},
      {R"({"any":{"@type":"type.googleapis.com/t.Node","leaf":{"name":"m","q":1}}})",
       R"({"any":{"@type":"type.googleapis.com/t.Node","leaf":{"name":"m"}}})"},
      {R"({"any":{"@type":"type.googleapis.com/google.protobuf.Duration","value":"2s"}})",
       R"({"any":{"@type":"type.googleapis.com/google.protobuf.Duration","value":"2s"}})"},
      {R"({"meta":{"free":{"form":[1,"x",null,true]}}})", R"({"meta":{"free":{"form":[1,"x",null,true]}}})"},
      {R"({"value":{"any":"thing"}})", R"({"value":{"any":"thing"}})"},
      {R"({"snake_case_name":"a"})", R"({"snakeCaseName":"a"})"},
      {R"({"snakeCaseName":"b","leaf":{"color":"RED"}})", R"({"leaf":{"color":"RED"},"snakeCaseName":"b"})"},
      {R"({"at":"2024-01-02T03:04:05Z","took":"1.5s","big":"9007199254740993","mask":"a.b,c"})",
       R"({"at":"2024-01-02T03:04:05Z","took":"1.500s","big":"9007199254740993","mask":"a.b,c"})"},
      {R"({"count":9007199254740993})", R"({"count":"9007199254740993"})"},
      {R"({"data":"AAE="})", R"({"data":"AAE="})"},
      {" {} ", "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.in), c.out) << c.in;
}

// Each of these must fail with the common prefix and some detail after it. An empty text is
// refused here, although input_messages turns a blank body into one empty message.
TEST_F(Codec, RefusedBodies) {
  const std::string prefix = "Could not parse the gRPC message JSON: ";
  for (const char* in : {R"({"leaf":{"color":"BLUE"}})", "{'id':'a'}", R"({"id":"a",})",
                         R"({"id":1})", R"({"id":"a"} x)", "{\"id\":\"a\"} /* c */", "NaN",
                         R"({"at":"yesterday"})", R"({"any":{"@type":"type.googleapis.com/t.None"}})", ""}) {
    std::string result = convert(in);
    EXPECT_EQ(result.rfind(prefix, 0), 0u) << in << " -> " << result;
    EXPECT_GT(result.size(), prefix.size()) << in;
  }
}

TEST_F(Codec, PreReadingKeepsNumberLexemesAndReportsPositions) {
  // The unknown x goes, and the numbers come back character for character: the trailing zero in
  // 1.50e2, the sign of -0 and all 30 digits of the long integer.
  auto known = known_fields_json(node, R"( {"meta":{"n":1.50e2,"m":-0,"k":123456789012345678901234567890},"x":[1]} )");
  ASSERT_TRUE(known.ok());
  EXPECT_EQ(*known, R"({"meta":{"n":1.50e2,"m":-0,"k":123456789012345678901234567890}})");

  // The object takes columns 1 to 10 and the space column 11, so the stray x is reported at 12.
  EXPECT_EQ(convert(R"({"id":"a"} x)"),
            "Could not parse the gRPC message JSON: trailing characters at line 1 column 12");
  EXPECT_EQ(convert("{\n\"id\": 'a'}"),
            "Could not parse the gRPC message JSON: expected value at line 2 column 7");
  // The second element has a number where Node wants a string, yet the split succeeds, because
  // elements are not checked against a type at this stage.
  auto split = split_json_array(R"([{"id":"a"} , {"id":1.0}])");
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(*split,
            (std::vector<std::string>{R"({"id":"a"})", R"({"id":1.0})"}));
}

TEST_F(Codec, NestingLimitOf127Levels) {
  // Builds bare nested arrays, which the message type does not describe. The result thus depends
  // on the reader's depth limit alone: 127 levels pass and 128 fail, for both entry points.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(known_fields_json(node, nested(127)).ok());
  EXPECT_FALSE(known_fields_json(node, nested(128)).ok());
  EXPECT_TRUE(split_json_array(nested(127)).ok());
  EXPECT_FALSE(split_json_array(nested(128)).ok());
}

// Only a method with streamed requests has its array split; a unary method treats "[]" as a
// message and refuses it. A blank body, even one made of the ideographic space U+3000, means one
// empty message, while "[]" means none. The prefix tells a broken array from a bad element inside
// a sound one.
TEST_F(Codec, InputMessagesSplitArraysOfStreamingRequestsOnly) {
  const pb::MethodDescriptor* call = service->FindMethodByName("Call");
  const pb::MethodDescriptor* stream = service->FindMethodByName("Stream");
  struct Case {
    const pb::MethodDescriptor* method;
    std::string body;
    int count;  // -1: an error with this prefix
    std::string error;
  } cases[] = {
      {stream, R"([{"id":"a"},{"id":"b","x":1}])", 2, ""},
      {stream, " [] ", 0, ""},
      {stream, "", 1, ""},
      {stream, " \u3000\n", 1, ""},
      {stream, R"({"id":"one"})", 1, ""},
      {call, "", 1, ""},
      {call, "[]", -1, "Could not parse the gRPC message JSON: "},
      {stream, "[", -1, "Could not parse the gRPC message array: "},
      {stream, "[{}] x", -1, "Could not parse the gRPC message array: "},
      {stream, R"([{"id":"a"},{"leaf":{"color":"BLUE"}}])", -1, "Could not parse the gRPC message JSON: "},
  };
  for (const Case& c : cases) {
    auto result = input_messages(*schema, c.body, c.method);
    if (c.count >= 0) {
      ASSERT_TRUE(result.ok()) << c.body << ": " << result.message();
      // An unknown key in an element does not reduce the count; the element is still sent.
      EXPECT_EQ(result->size(), static_cast<std::size_t>(c.count)) << c.body;
    } else {
      ASSERT_FALSE(result.ok()) << c.body;
      EXPECT_EQ(result.message().rfind(c.error, 0), 0u) << result.message();
    }
  }
}

TEST(IndentJson, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"{}", "{}"},
      {"[]", "[]"},
      {R"({"a":[],"b":{}})", "{\n  \"a\": [],\n  \"b\": {}\n}"},
      {R"({"a":{"b":[1,2.5e+30,-0]}})", "{\n  \"a\": {\n    \"b\": [\n      1,\n      2.5e+30,\n      -0\n    ]\n  }\n}"},
      {R"([true,false,null])", "[\n  true,\n  false,\n  null\n]"},
      {R"({"s":"\u003c\u003e\u0026 \u00e9 \ud83d\ude00"})", "{\n  \"s\": \"<>& \xc3\xa9 \xf0\x9f\x98\x80\"\n}"},
      {R"({"s":"a\"b\\c\/d"})", "{\n  \"s\": \"a\\\"b\\\\c/d\"\n}"},
      {R"({"s":"\u0001\u001f\n\t\r\b\f\u007f"})", "{\n  \"s\": \"\\u0001\\u001f\\n\\t\\r\\b\\f\x7f\"\n}"},
      {R"({"k:{,}":"[v]"})", "{\n  \"k:{,}\": \"[v]\"\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(indent_json(c.in), c.out) << c.in;
}

TEST_F(Codec, BuildResponse) {
  const pb::MethodDescriptor* call = service->FindMethodByName("Call");
  const pb::MethodDescriptor* out = service->FindMethodByName("Out");
  // Builds an outcome from JSON texts, with each one converted to a Node first. No status stands
  // for a call that ended without an error.
  auto outcome = [&](std::vector<std::string> jsons, std::optional<CallStatus> status) {
    CallOutcome o;
    for (const std::string& json : jsons) o.messages.push_back(node_from(json));
    o.status = std::move(status);
    return o;
  };
  using std::chrono::nanoseconds;
  // The method decides how messages are treated: call needs exactly one, while out accepts any
  // number and prints an array. A given status wins over messages already received, whose text is
  // dropped. Codes outside gRPC's range, such as 99 and -3, become 2, Unknown.
  struct Case {
    const pb::MethodDescriptor* method;
    std::vector<std::string> messages;
    std::optional<CallStatus> status;
    bool defaults;
    int code;
    std::string name, error, json;
  } cases[] = {
      {call, {}, std::nullopt, false, 13, "Internal",
       "The server did not return exactly one response message", ""},
      {call, {"{}", "{}"}, std::nullopt, false, 13, "Internal",
       "The server did not return exactly one response message", ""},
      {call, {R"({"count":5})"}, std::nullopt, false, 0, "OK", "", "{\n  \"count\": \"5\"\n}"},
      {call, {"{}"}, std::nullopt, false, 0, "OK", "", "{}"},
      {call, {"{}"}, std::nullopt, true, 0, "OK", "",
       "{\n  \"id\": \"\",\n  \"leaves\": [],\n  \"named\": {},\n  \"count\": \"0\",\n"
       "  \"snakeCaseName\": \"\",\n  \"data\": \"\"\n}"},
      {out, {}, std::nullopt, false, 0, "OK", "", "[]"},
      {out, {R"({"id":"a"})", R"({"id":"b"})"}, std::nullopt, false, 0, "OK", "",
       "[\n{\n  \"id\": \"a\"\n},\n{\n  \"id\": \"b\"\n}\n]"},
      {out, {R"({"id":"a"})", R"({"id":"b"})"}, CallStatus{14, "gone away"}, false, 14,
       "Unavailable", "gone away", ""},
      {call, {}, CallStatus{1, ""}, false, 1, "Canceled", "", ""},
      {call, {}, CallStatus{99, "odd"}, false, 2, "Unknown", "odd", ""},
      {call, {}, CallStatus{-3, "odd"}, false, 2, "Unknown", "odd", ""},
  };
  for (const Case& c : cases) {
    // 1999900000 ns are 1999.9 ms, and the expected 1999 shows that the duration is cut off, not
    // rounded.
    GrpcResponse r = build_response(outcome(c.messages, c.status), c.method, c.defaults,
                                    nanoseconds(1999900000));
    EXPECT_EQ(r.status_code, c.code) << c.json;
    EXPECT_EQ(r.status, c.name);
    EXPECT_EQ(r.error_grpc_status, c.code == 0 ? "" : c.name);
    EXPECT_EQ(r.error_message, c.error);
    EXPECT_EQ(r.message_json, c.json);
    EXPECT_EQ(r.duration_ms, 1999u);
  }

  // An Any whose type the pool does not hold cannot be printed.
  MessagePtr odd = node_from("{}");
  // The type URL is set through reflection because JSON input naming an unresolvable type is
  // refused before a message exists.
  auto* any = odd->GetReflection()->MutableMessage(odd.get(), node->FindFieldByName("any"));
  any->GetReflection()->SetString(any, any->GetDescriptor()->FindFieldByName("type_url"),
                                  "type.googleapis.com/t.Nowhere");
  any->GetReflection()->SetString(any, any->GetDescriptor()->FindFieldByName("value"), "\x08\x01");
  CallOutcome o;
  o.messages.push_back(std::move(odd));
  o.metadata = {{"h", "1"}};
  o.trailers = {{"t", "2"}};
  // The formatting error replaces the successful status, but headers and trailers are passed on.
  // The 0.9 ms duration becomes 0.
  GrpcResponse r = build_response(std::move(o), call, false, nanoseconds(900000));
  EXPECT_EQ(r.status_code, 13);
  EXPECT_EQ(r.error_message.rfind("Could not format the gRPC response: ", 0), 0u) << r.error_message;
  EXPECT_EQ(r.message_json, "");
  EXPECT_EQ(r.duration_ms, 0u);
  EXPECT_EQ(r.metadata.size(), 1u);
  EXPECT_EQ(r.trailers.size(), 1u);
}

// The schema has no client-streaming method, so that name is not covered here.
TEST_F(Codec, MethodTypes) {
  EXPECT_EQ(method_type(service->FindMethodByName("Call")), "unary");
  EXPECT_EQ(method_type(service->FindMethodByName("Out")), "server_streaming");
  EXPECT_EQ(method_type(service->FindMethodByName("Stream")), "bidirectional_streaming");
}

TEST_F(Codec, DecodeRefusesBytesThatAreNoMessage) {
  // Takes the schema as a plain pointer, so the fixture's handle must stay alive while the codec
  // is in use.
  DynamicCodec codec{schema.get(), node};
  grpc::ByteBuffer buffer;
  // encode returns an error only if there is one, so an empty optional means that the buffer was
  // filled.
  ASSERT_FALSE(codec.encode(*node_from(R"({"id":"x","count":3})"), buffer).has_value());
  auto decoded = codec.decode(buffer);
  ASSERT_TRUE(std::holds_alternative<MessagePtr>(decoded));
  EXPECT_EQ(std::get<MessagePtr>(decoded)->ShortDebugString(), "id: \"x\" count: 3");

  // All three bytes have the varint continuation bit set, so the first tag never ends and the
  // parser must refuse the buffer. The length is given explicitly.
  grpc::Slice junk(std::string("\xff\xff\xff", 3));
  grpc::ByteBuffer bad(&junk, 1);
  auto failed = codec.decode(bad);
  ASSERT_TRUE(std::holds_alternative<CallStatus>(failed));
  // The refusal comes back as an Internal status in the variant, in the same form as a status sent
  // by the server.
  EXPECT_EQ(std::get<CallStatus>(failed).code, 13);
}

}  // namespace
}  // namespace quelvar::grpc_exec
