// The gRPC result records written both ways, byte for byte: IPC reply text in declaration
// order, the agent's JSON values in ascending byte order.
#include "grpc_exec/record_writers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/json_write.h"

namespace quelvar::grpc_exec {
namespace {

using support::write_json;

// Each row holds one record and both complete texts. Comparing whole strings rather than parsed
// values is what pins key order, escaping and empty fields at once.
TEST(GrpcResponseWriter, BothKeyOrders) {
  // The rows fill GrpcResponse by position, so a member inserted or moved there shifts the values
  // after it and every row must follow.
  const struct {
    GrpcResponse response;
    // Raw literals keep a backslash as it stands, so \n here is the two-character JSON escape for
    // the line feed in the record. The bytes EF BF BD sit in an ordinary literal between the raw
    // ones because a raw literal would not read \x escapes.
    std::string ipc_text;
    std::string value_text;
  } cases[] = {
      // A successful unary call without metadata: nothing left out, empty texts and lists.
      {{0, "OK", {}, {}, "{\"message\":\"hi\"}", 12, "", "unary", ""},
       R"({"statusCode":0,"status":"OK","metadata":[],"trailers":[],"messageJson":"{\"message\":\"hi\"}",)"
       R"("durationMs":12,"errorMessage":"","methodType":"unary","errorGrpcStatus":""})",
       R"({"durationMs":12,"errorGrpcStatus":"","errorMessage":"","messageJson":"{\"message\":\"hi\"}",)"
       R"("metadata":[],"methodType":"unary","status":"OK","statusCode":0,"trailers":[]})"},
      // A failed streaming call with metadata, trailers and a message holding a line feed.
      {{5, "NOT_FOUND", {{"content-type", "application/grpc"}}, {{"grpc-status", "5"}, {"x-b", "\xFF"}}, "", 1503,
        "no such\nthing", "server_streaming", "NOT_FOUND"},
       R"({"statusCode":5,"status":"NOT_FOUND","metadata":[{"name":"content-type","value":"application/grpc"}],)"
       R"("trailers":[{"name":"grpc-status","value":"5"},{"name":"x-b","value":")"
       "\xEF\xBF\xBD"
       R"("}],"messageJson":"","durationMs":1503,"errorMessage":"no such\nthing",)"
       R"("methodType":"server_streaming","errorGrpcStatus":"NOT_FOUND"})",
       R"({"durationMs":1503,"errorGrpcStatus":"NOT_FOUND","errorMessage":"no such\nthing","messageJson":"",)"
       R"("metadata":[{"name":"content-type","value":"application/grpc"}],"methodType":"server_streaming",)"
       R"("status":"NOT_FOUND","statusCode":5,"trailers":[{"name":"grpc-status","value":"5"},)"
       R"({"name":"x-b","value":")"
       "\xEF\xBF\xBD"
       R"("}]})"},
  };
  for (const auto& c : cases) {
    // The trailer value FF is not valid UTF-8, and both writers are expected to put U+FFFD (EF BF
    // BD) in its place. The message JSON goes out as a string with its quotes escaped, not as a
    // nested object.
    EXPECT_EQ(to_ipc_text(c.response), c.ipc_text);
    // Byte order puts errorGrpcStatus before errorMessage, as G (0x47) sorts below M (0x4D), and
    // status before statusCode, as a prefix sorts first.
    EXPECT_EQ(write_json(to_json_value(c.response)), c.value_text);
  }
}

TEST(GrpcResponseWriter, SignedStatusAndLargestDuration) {
  GrpcResponse response;
  response.status_code = -1;
  // The value is 2^64 - 1. A writer that went through a double would round it to
  // 18446744073709551616.
  response.duration_ms = std::numeric_limits<std::uint64_t>::max();
  const std::string text = to_ipc_text(response);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(text.rfind("{\"statusCode\":-1,", 0), 0u) << text;
  // The comma belongs to the search text: it shows that the number ends after these digits.
  EXPECT_NE(text.find("\"durationMs\":18446744073709551615,"), std::string::npos) << text;
}

TEST(ReflectionResponseWriter, BothKeyOrders) {
  const struct {
    ReflectionResponse response;
    std::string ipc_text;
    std::string value_text;
  } cases[] = {
      {{"localhost:50051", {}, {}},
       R"({"schemaName":"localhost:50051","serviceNames":[],"methods":[]})",
       R"({"methods":[],"schemaName":"localhost:50051","serviceNames":[]})"},
      {{"grpcs://api.example:443",
        {"demo.Echo", "demo.Time"},
        {{"demo.Echo", "Say", "demo.SayRequest", "demo.SayReply", false, true},
         {"demo.Time", "Now", "google.protobuf.Empty", "google.protobuf.Timestamp", true, false}}},
       R"({"schemaName":"grpcs://api.example:443","serviceNames":["demo.Echo","demo.Time"],"methods":[)"
       R"({"serviceName":"demo.Echo","methodName":"Say","inputType":"demo.SayRequest",)"
       R"("outputType":"demo.SayReply","clientStreaming":false,"serverStreaming":true},)"
       R"({"serviceName":"demo.Time","methodName":"Now","inputType":"google.protobuf.Empty",)"
       R"("outputType":"google.protobuf.Timestamp","clientStreaming":true,"serverStreaming":false}]})",
       R"({"methods":[{"clientStreaming":false,"inputType":"demo.SayRequest","methodName":"Say",)"
       R"("outputType":"demo.SayReply","serverStreaming":true,"serviceName":"demo.Echo"},)"
       R"({"clientStreaming":true,"inputType":"google.protobuf.Empty","methodName":"Now",)"
       R"("outputType":"google.protobuf.Timestamp","serverStreaming":false,"serviceName":"demo.Time"}],)"
       R"("schemaName":"grpcs://api.example:443","serviceNames":["demo.Echo","demo.Time"]})"},
  };
  // The two methods in the second row carry opposite streaming flags, so a writer that swapped
  // client and server would fail.
  for (const auto& c : cases) {
    EXPECT_EQ(to_ipc_text(c.response), c.ipc_text);
    // to_ipc_value builds a JSON value that must keep declaration order when written, so it shares
    // the expected text of to_ipc_text. Only to_json_value sorts the keys, inside each method as
    // well as at the top.
    EXPECT_EQ(write_json(to_ipc_value(c.response)), c.ipc_text);
    EXPECT_EQ(write_json(to_json_value(c.response)), c.value_text);
  }
}

TEST(ReflectionMethodWriter, BothKeyOrders) {
  // A method is also written on its own, outside a response, and must give the same shape as an
  // element of the methods list.
  const ReflectionMethod method{"a.B", "C", "a.In", "a.Out", true, true};
  EXPECT_EQ(to_ipc_text(method),
            R"({"serviceName":"a.B","methodName":"C","inputType":"a.In","outputType":"a.Out",)"
            R"("clientStreaming":true,"serverStreaming":true})");
  EXPECT_EQ(write_json(to_json_value(method)),
            R"({"clientStreaming":true,"inputType":"a.In","methodName":"C","outputType":"a.Out",)"
            R"("serverStreaming":true,"serviceName":"a.B"})");
}

}  // namespace
}  // namespace quelvar::grpc_exec
