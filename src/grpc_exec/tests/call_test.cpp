// execute against the real test peer over plaintext: the four method kinds, status paths,
// limits, deadlines, metadata and the error texts of calls that cannot be made.
#include "grpc_exec/call.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <thread>

#include "peer.h"

namespace quelvar::grpc_exec {
namespace {

using testing::TestPeer;

// GoogleTest builds a new fixture for each test, so each one has its own peer and its connection
// count starts from nothing.
class Call : public ::testing::Test {
 protected:
  // Fills in a call that should work, and tests then change the one part they are about. Time-out
  // and size limit keep their defaults. request("", "").target also serves as the authority the
  // peer is expected to echo.
  GrpcRequest request(const std::string& method, const std::string& body) {
    GrpcRequest r;
    r.target = "127.0.0.1:" + std::to_string(peer.port());
    r.plaintext = true;
    r.service_name = "demo.Echo";
    r.method_name = method;
    r.service_definition = testing::demo_proto();
    r.body_json = body;
    return r;
  }

  // A call that ended with a gRPC error status still counts as a result here; failure means that
  // execute returned an error text instead of a response. ADD_FAILURE is used because the fatal
  // assertions need a void function, so the test goes on with an empty response.
  GrpcResponse ok_call(const GrpcRequest& r) {
    auto result = execute(r);
    if (!result) {
      ADD_FAILURE() << result.message();
      return {};
    }
    return *result;
  }

  std::string error_of(const GrpcRequest& r) {
    auto result = execute(r);
    if (!result) return result.message();
    // If the call went through after all, its status is returned in this form, so that the failed
    // comparison shows what happened.
    return "(response " + result->status + ")";
  }

  TestPeer peer;
};

// Gives the first value under the exact name. The "(absent)" marker keeps a missing header apart
// from one with an empty value.
std::string header(const std::vector<HttpHeader>& headers, const std::string& name) {
  for (const HttpHeader& h : headers) {
    if (h.name == name) return h.value;
  }
  return "(absent)";
}

TEST_F(Call, UnaryAnswersWithFormattedMessageHeadersAndTrailers) {
  GrpcResponse response = ok_call(request("Unary", R"({"text":"a<b","count":5})"));
  EXPECT_EQ(response.status_code, 0);
  EXPECT_EQ(response.status, "OK");
  EXPECT_EQ(response.method_type, "unary");
  // The count is quoted because protobuf's JSON writes 64-bit integers as strings.
  EXPECT_EQ(response.message_json, "{\n  \"text\": \"a<b\",\n  \"count\": \"5\"\n}");
  EXPECT_EQ(response.error_message, "");
  EXPECT_EQ(response.error_grpc_status, "");
  EXPECT_EQ(header(response.trailers, "t-done"), "yes");
  // The status is reported through its own fields and is kept out of the trailers shown to the
  // user.
  EXPECT_EQ(header(response.trailers, "grpc-status"), "(absent)");
  EXPECT_EQ(header(response.metadata, "echo-authority"), request("", "").target);
  EXPECT_EQ(peer.connections(), 1);
}

// Streamed answers are joined as an array whose messages keep their own layout without extra
// indentation, and no messages give "[]". For Collect, an empty body sends one empty message
// (count 1), while "[]" sends none (count 0, visible because default values are emitted).
TEST_F(Call, StreamingKinds) {
  struct Case {
    std::string method, body;
    bool emit_defaults;
    std::string method_type, message_json;
  } cases[] = {
      {"Serve", R"({"text":"hi","count":2})", false, "server_streaming",
       "[\n{\n  \"text\": \"hi\"\n},\n{\n  \"text\": \"hi\"\n}\n]"},
      {"Serve", R"({"text":"hi","count":0})", false, "server_streaming", "[]"},
      {"Collect", R"([{"text":"a"},{"text":"b"}])", false, "client_streaming",
       "{\n  \"text\": \"ab\",\n  \"count\": \"2\"\n}"},
      {"Collect", "", false, "client_streaming", "{\n  \"count\": \"1\"\n}"},
      {"Collect", " [] ", true, "client_streaming",
       "{\n  \"text\": \"\",\n  \"count\": \"0\",\n  \"mood\": \"MOOD_UNSPECIFIED\",\n  \"blob\": \"\"\n}"},
      {"Chat", R"([{"text":"x","count":1},{"text":"y"}])", false, "bidirectional_streaming",
       "[\n{\n  \"text\": \"x\",\n  \"count\": \"1\"\n},\n{\n  \"text\": \"y\"\n}\n]"},
      {"Chat", "[]", false, "bidirectional_streaming", "[]"},
  };
  for (const Case& c : cases) {
    GrpcRequest r = request(c.method, c.body);
    r.emit_default_values = c.emit_defaults;
    GrpcResponse response = ok_call(r);
    EXPECT_EQ(response.status_code, 0) << c.method << " " << c.body << ": " << response.error_message;
    EXPECT_EQ(response.method_type, c.method_type);
    EXPECT_EQ(response.message_json, c.message_json) << c.method << " " << c.body;
  }
  // Seven cases must make seven connections, which shows that a channel is not reused between
  // calls.
  EXPECT_EQ(peer.connections(), static_cast<int>(std::size(cases)));
}

TEST_F(Call, StatusPaths) {
  // The peer's Fail method takes its status code from count and its message from text, so 5 must
  // come back as NotFound with "gone".
  GrpcResponse fail = ok_call(request("Fail", R"({"count":5,"text":"gone"})"));
  EXPECT_EQ(fail.status_code, 5);
  EXPECT_EQ(fail.status, "NotFound");
  EXPECT_EQ(fail.error_grpc_status, "NotFound");
  EXPECT_EQ(fail.error_message, "gone");
  // Nothing arrives as initial metadata in this failure, so the echoed authority is looked for
  // among the trailers instead.
  EXPECT_TRUE(fail.metadata.empty());
  EXPECT_EQ(header(fail.trailers, "echo-authority"), request("", "").target);
  EXPECT_EQ(header(fail.trailers, "t-x"), "1");
  EXPECT_EQ(header(fail.trailers, "grpc-message"), "(absent)");
  EXPECT_EQ(fail.message_json, "");

  GrpcResponse stream = ok_call(request("FailStream", R"({"count":3,"text":"p"})"));
  EXPECT_EQ(stream.status_code, 13);
  EXPECT_EQ(stream.status, "Internal");
  EXPECT_EQ(stream.error_message, "boom");
  // A stream that ends in an error yields no message text, while its headers and trailers are
  // still reported.
  EXPECT_EQ(stream.message_json, "");
  EXPECT_EQ(header(stream.metadata, "echo-authority"), request("", "").target);
  EXPECT_EQ(header(stream.trailers, "t-done"), "yes");

  // A server-sent DeadlineExceeded before T is the server's, not our time-out.
  GrpcResponse deadline = ok_call(request("Fail", R"({"count":4,"text":"server said so"})"));
  EXPECT_EQ(deadline.status_code, 4);
  EXPECT_EQ(deadline.error_message, "server said so");
  EXPECT_EQ(header(deadline.trailers, "t-x"), "1");
}

TEST_F(Call, ExactlyOneResponseMessageForUnaryDeclarations) {
  std::string def = testing::demo_proto();
  // Only the client's definition changes; the peer still streams. The search text runs on to "rpc
  // Collect" so that it finds Serve and not another streaming method. The 21 characters cover
  // "returns (stream Pong)", and the old semicolon stays behind as an empty statement.
  def.replace(def.find("returns (stream Pong); rpc Collect"), 21, "returns (Pong);");
  // No message and two messages are the two ways to miss exactly one, and both must end in the
  // same Internal status.
  for (const char* body : {R"({"count":0})", R"({"count":2})"}) {
    GrpcRequest r = request("Serve", body);
    r.service_definition = def;
    GrpcResponse response = ok_call(r);
    EXPECT_EQ(response.status_code, 13) << body;
    EXPECT_EQ(response.status, "Internal");
    EXPECT_EQ(response.method_type, "unary");
    EXPECT_EQ(response.error_message, "The server did not return exactly one response message");
    EXPECT_EQ(response.message_json, "");
  }
}

TEST_F(Call, TimeOutOfAHangingCall) {
  GrpcRequest r = request("Hang", "{}");
  r.timeout_ms = 1000;
  GrpcResponse response = ok_call(r);
  EXPECT_EQ(response.status_code, 4);
  EXPECT_EQ(response.status, "DeadlineExceeded");
  EXPECT_EQ(response.error_grpc_status, "DeadlineExceeded");
  EXPECT_EQ(response.error_message, "The gRPC request timed out");
  // The time-out is decided on the client's side, so there is nothing from the server to show.
  EXPECT_TRUE(response.metadata.empty());
  EXPECT_TRUE(response.trailers.empty());
  EXPECT_EQ(response.message_json, "");
  // Allows ten milliseconds below the requested 1000 for differences between clocks and timers.
  EXPECT_GE(response.duration_ms, 990u);
}

// The limit is given in units of 1048576 bytes, and 0 selects the default of 4194304. A
// 2097152-byte blob makes a 2097157-byte message, which is over a limit of 1. A 3145728-byte blob
// passes under the default, and 5242880 bytes fail there but pass with a limit of 10.
TEST_F(Call, ResponseSizeLimits) {
  struct Case {
    int size;  // of the blob; the message is 5 bytes longer
    std::size_t mb;
    int code;
    std::string message;
  } cases[] = {
      {2097152, 1, 11, "Received message larger than max (2097157 vs. 1048576)"},
      {5242880, 0, 11, "Received message larger than max (5242885 vs. 4194304)"},
      {3145728, 0, 0, ""},
      {5242880, 10, 0, ""},
  };
  for (const Case& c : cases) {
    GrpcRequest r = request("Unary", R"({"size":)" + std::to_string(c.size) + "}");
    r.max_response_message_mb = c.mb;
    GrpcResponse response = ok_call(r);
    EXPECT_EQ(response.status_code, c.code) << c.size << " " << c.mb << " " << response.error_message;
    EXPECT_EQ(response.error_message, c.message);
    if (c.code == 11) {
      EXPECT_EQ(response.status, "OutOfRange");
    }
  }
}

TEST_F(Call, HugeTimeoutAndLimitDoNotOverflow) {
  GrpcRequest r = request("Unary", R"({"text":"t"})");
  // Converting either maximum to a finer unit would wrap round to a small number, and the call
  // would then time out or refuse its answer. The call must succeed, and the peer must see no
  // deadline.
  r.timeout_ms = UINT64_MAX;
  r.max_response_message_mb = SIZE_MAX;
  GrpcResponse response = ok_call(r);
  EXPECT_EQ(response.status_code, 0) << response.error_message;
  EXPECT_EQ(header(response.metadata, "echo-deadline-ms"), "(absent)");
}

TEST_F(Call, MetadataReachesTheServer) {
  GrpcRequest r = request("Unary", "{}");
  // Names are trimmed and lower-cased, a blank name is skipped, and repeated names keep their
  // order. The Kelvin sign U+212A lower-cases to a plain k, so the last name arrives as x-kelvin.
  // The one-second grpc-timeout given here must not replace the real time-out, which the deadline
  // check below would show.
  r.metadata = {{" X-Trace ", "abc"}, {"trace-bin", "ab"}, {"x-two", "1"}, {"X-TWO", "2"},
                {"  ", "skipped"}, {"grpc-timeout", "1S"},
                {"X-\u212Aelvin", "k"}};
  r.timeout_ms = 5000;
  GrpcResponse response = ok_call(r);
  EXPECT_EQ(header(response.metadata, "echo-x-trace"), "abc");
  // Values of "-bin" names are binary, and the peer echoes them in base64: "ab" becomes "YWI=".
  EXPECT_EQ(header(response.metadata, "echo-trace-bin"), "YWI=");
  EXPECT_EQ(header(response.metadata, "echo-x-kelvin"), "k");
  std::vector<std::string> twos;
  for (const HttpHeader& h : response.metadata) {
    if (h.name == "echo-x-two") twos.push_back(h.value);
  }
  EXPECT_EQ(twos, (std::vector<std::string>{"1", "2"}));
  // std::stoi throws on "(absent)", so a missing deadline fails the test too.
  int left = std::stoi(header(response.metadata, "echo-deadline-ms"));
  EXPECT_GT(left, 4000);
  EXPECT_LE(left, 5100);  // grpc rounds the announced grpc-timeout up a little
}

TEST_F(Call, CallsRunAtOnceWithoutSharingAnything) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes to its own element and the vector never
  // reallocates; no lock is needed.
  std::vector<std::string> texts(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([this, i, &texts] {
      // Odd numbers make unary calls and even ones server-streaming calls, so both kinds run side
      // by side. With count 1 the stream holds a single message, and that message carries no
      // count.
      GrpcRequest r = request(i % 2 ? "Unary" : "Serve",
                              R"({"text":"t)" + std::to_string(i) + R"(","count":1})");
      auto result = execute(r);
      texts[i] = result.ok() ? result->message_json : result.message();
    });
  }
  // Results are compared after every thread has finished, so the assertions run on the test's own
  // thread.
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    std::string one = "{\n  \"text\": \"t" + std::to_string(i) + "\"";
    EXPECT_EQ(texts[i], i % 2 ? one + ",\n  \"count\": \"1\"\n}" : "[\n" + one + "\n}\n]");
  }
  EXPECT_EQ(peer.connections(), 8);
}

TEST_F(Call, ZeroTimeoutMeansThirtySeconds) {
  // The request leaves timeout_ms at its default. The wide range below tolerates a slow start, and
  // the 100 ms above 30000 allows for the announced value being rounded up.
  GrpcResponse response = ok_call(request("Unary", "{}"));
  int left = std::stoi(header(response.metadata, "echo-deadline-ms"));
  EXPECT_GT(left, 25000);
  EXPECT_LE(left, 30100);
}

// These names have a meaning of their own in HTTP/2 or gRPC. The test asks only that execute comes
// back with a response, whatever its status, so the status is not compared.
TEST_F(Call, ReservedNamesDoNotKillTheProcess) {
  for (const char* name : {"content-type", "te", "user-agent", "grpc-encoding", "host"}) {
    GrpcRequest r = request("Unary", R"({"text":"r"})");
    r.metadata = {{name, "odd"}};
    auto result = execute(r);
    ASSERT_TRUE(result.ok()) << name << ": " << result.message();
  }
}

TEST_F(Call, AnyIsFormattedWhenThePoolHoldsItsType) {
  GrpcResponse response = ok_call(request("Unary", R"({"with_any":true})"));
  EXPECT_EQ(response.status_code, 0);
  EXPECT_EQ(response.message_json,
            "{\n  \"extra\": {\n    \"@type\": \"type.googleapis.com/demo.Secret\",\n"
            "    \"note\": \"hidden\"\n  }\n}");

  GrpcRequest without = request("Unary", R"({"with_any":true})");
  std::string& def = without.service_definition;
  // def refers to the string inside the request, so erasing here changes what is compiled. The
  // peer still packs a Secret, but the client's pool can no longer resolve it.
  def.erase(def.find("message Secret"), std::string("message Secret { string note = 1; }").size());
  response = ok_call(without);
  EXPECT_EQ(response.status_code, 13);
  EXPECT_EQ(response.status, "Internal");
  // rfind with position 0 matches only at the start, which makes this a prefix test. The library's
  // own wording after the prefix is not fixed; the next check asks only that there is some.
  EXPECT_EQ(response.error_message.rfind("Could not format the gRPC response: ", 0), 0u)
      << response.error_message;
  EXPECT_GT(response.error_message.size(), std::string("Could not format the gRPC response: ").size());
  EXPECT_EQ(response.message_json, "");
}

// The field column picks which part of a valid request is replaced. Metadata errors quote the name
// even when the value is at fault, so the bad value itself is not shown. Service and method names
// must match exactly: neither a leading dot nor another letter case is forgiven.
TEST_F(Call, ErrorTexts) {
  struct Case {
    std::string field, value, expected;
  } cases[] = {
      {"serviceName", "demo.Missing", "gRPC service demo.Missing not found"},
      {"serviceName", "", "gRPC service  not found"},
      {"serviceName", ".demo.Echo", "gRPC service .demo.Echo not found"},
      {"methodName", "unary", "gRPC method unary not found on demo.Echo"},
      {"metadata", "a b", "Invalid gRPC metadata \"a b\""},
      {"metadata", "x-\u00e9", "Invalid gRPC metadata \"x-\u00e9\""},
      {"metadata", "x:y", "Invalid gRPC metadata \"x:y\""},
      {"metadataValue", "x\ny", "Invalid gRPC metadata \"k\""},
      {"metadataValue", "tab\there", "Invalid gRPC metadata \"k\""},
      {"metadataValue", "caf\xc3\xa9", "Invalid gRPC metadata \"k\""},
      {"serviceDefinition", " \n\t ",
       "The gRPC service definition is empty: paste a .proto file or turn on server reflection"},
      {"bodyJson", "[", "Could not parse the gRPC message JSON: "},
      {"serviceDefinitionPrefix", "syntax = \"proto3\";\nimport \"common/types.proto\";",
       "Could not compile the gRPC service definition: quelvar_import.proto:2:1: import "
       "'common/types.proto' not found"},
      {"bodyJsonExact", R"({"text":"a"} x)",
       "Could not parse the gRPC message JSON: trailing characters at line 1 column 14"},
      {"bodyJson", R"({"mood":"SAD"})", "Could not parse the gRPC message JSON: "},
  };
  // Each case starts from a fresh valid request, so just one thing is wrong at a time.
  for (const Case& c : cases) {
    GrpcRequest r = request("Unary", "{}");
    if (c.field == "serviceName") r.service_name = c.value;
    if (c.field == "methodName") r.method_name = c.value;
    if (c.field == "metadata") r.metadata = {{c.value, "v"}};
    if (c.field == "metadataValue") r.metadata = {{"k", c.value}};
    if (c.field == "serviceDefinition" || c.field == "serviceDefinitionPrefix") {
      r.service_definition = c.value;
    }
    if (c.field == "bodyJson" || c.field == "bodyJsonExact") r.body_json = c.value;
    std::string error = error_of(r);
    // Plain bodyJson cases compare the prefix, since the rest is the parser's wording; all others
    // compare the whole text. In the exact case, the object takes 12 characters and a space
    // follows, which puts the stray x at column 14.
    if (c.field == "bodyJson") {
      EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.value << " -> " << error;
    } else {
      EXPECT_EQ(error, c.expected) << c.field << " " << c.value;
    }
  }
}

}  // namespace
}  // namespace quelvar::grpc_exec
