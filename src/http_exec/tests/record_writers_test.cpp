// The HTTP result records written both ways, byte for byte: IPC reply text in declaration order,
// the agent's JSON values in ascending byte order.
#include "http_exec/record_writers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "support/json_write.h"

namespace quelvar::http {
namespace {

using support::write_json;

// The x-note value puts several string cases into one record: a quote and a newline that JSON must
// escape, 0x7F that goes out as it is, a valid two-byte UTF-8 character and a lone 0xFF that is
// not valid UTF-8. Only stream_stopped differs between callers, so the expected texts can share
// everything else.
HttpResponse sample_response(std::optional<bool> stream_stopped) {
  HttpResponse response;
  response.status_code = 200;
  response.status = "200 OK";
  response.headers = {{"content-type", "text/event-stream"}, {"x-note", "say \"hi\"\n\x7f\xC3\xA9\xFF"}};
  response.body_base64 = "ZGF0YQ==";
  response.duration_ms = 1503;
  response.truncated = false;
  // Filled by position, so the three doubles must stay in the order waitMs, downloadMs, totalMs.
  // 0.1 + 0.2 is not the double 0.3, which shows whether a writer rounds.
  response.timings = {1503.7, 0.1 + 0.2, 12.0, "HTTP/1.1", true};
  response.stream_stopped = stream_stopped;
  return response;
}

// Fits both key orders, because "name" comes before "value" in declaration and in byte order
// alike. The lone 0xFF of the sample becomes EF BF BD (U+FFFD), while 0x7F and C3 A9 pass through
// unchanged.
constexpr const char* kHeadersText =
    "[{\"name\":\"content-type\",\"value\":\"text/event-stream\"},"
    "{\"name\":\"x-note\",\"value\":\"say \\\"hi\\\"\\n\x7f\xC3\xA9\xEF\xBF\xBD\"}]";

TEST(HttpResponseWriter, BothKeyOrdersWithAndWithoutStreamStopped) {
  const std::string headers = kHeadersText;
  // Left without its closing brace, since streamStopped is the last key in this order and each
  // case appends it, or just the brace.
  const std::string ipc_head = "{\"statusCode\":200,\"status\":\"200 OK\",\"headers\":" + headers +
                               ",\"bodyBase64\":\"ZGF0YQ==\",\"durationMs\":1503,\"truncated\":false,"
                               "\"timings\":{\"waitMs\":1503.7,\"downloadMs\":0.30000000000000004,"
                               "\"totalMs\":12.0,\"protocol\":\"HTTP/1.1\",\"coarse\":true}";
  // Stops after statusCode because streamStopped sorts between it and timings: "sta" < "str" <
  // "t". "status" goes before "statusCode" since a prefix sorts first.
  const std::string value_head = "{\"bodyBase64\":\"ZGF0YQ==\",\"durationMs\":1503,\"headers\":" + headers +
                                 ",\"status\":\"200 OK\",\"statusCode\":200";
  const std::string value_tail =
      ",\"timings\":{\"coarse\":true,\"downloadMs\":0.30000000000000004,\"protocol\":\"HTTP/1.1\","
      "\"totalMs\":12.0,\"waitMs\":1503.7},\"truncated\":false}";
  // An empty optional leaves the key out altogether, it is not written as null; false is a real
  // value and is written.
  const struct {
    std::optional<bool> stream_stopped;
    std::string ipc_text;
    std::string value_text;
  } cases[] = {
      {std::nullopt, ipc_head + "}", value_head + value_tail},
      {true, ipc_head + ",\"streamStopped\":true}", value_head + ",\"streamStopped\":true" + value_tail},
      {false, ipc_head + ",\"streamStopped\":false}", value_head + ",\"streamStopped\":false" + value_tail},
  };
  for (const auto& c : cases) {
    const HttpResponse response = sample_response(c.stream_stopped);
    EXPECT_EQ(write_json(to_json_value(response)), c.value_text);
    // The IPC form has two routes, a value passed through write_json and text made directly by
    // to_ipc_text. Both are held to the same string, so a change to one must be made to the other.
    EXPECT_EQ(write_json(to_ipc_value(response)), c.ipc_text);
    EXPECT_EQ(to_ipc_text(response), c.ipc_text);
  }
}

// A default record still writes its empty strings, its empty array and its zeros, with doubles as
// 0.0 and integers as 0. Timings start out with coarse set to true, and streamStopped is the one
// key left out.
TEST(HttpResponseWriter, EmptyResponseWritesEveryField) {
  const HttpResponse response;
  EXPECT_EQ(to_ipc_text(response),
            "{\"statusCode\":0,\"status\":\"\",\"headers\":[],\"bodyBase64\":\"\",\"durationMs\":0,"
            "\"truncated\":false,\"timings\":{\"waitMs\":0.0,\"downloadMs\":0.0,\"totalMs\":0.0,"
            "\"protocol\":\"\",\"coarse\":true}}");
  EXPECT_EQ(write_json(to_json_value(response)),
            "{\"bodyBase64\":\"\",\"durationMs\":0,\"headers\":[],\"status\":\"\",\"statusCode\":0,"
            "\"timings\":{\"coarse\":true,\"downloadMs\":0.0,\"protocol\":\"\",\"totalMs\":0.0,"
            "\"waitMs\":0.0},\"truncated\":false}");
}

// 18446744073709551615 is 2^64 - 1, far above 2^53, so a writer that passed it through a double
// would print other digits.
TEST(HttpResponseWriter, LargestIntegersStayExact) {
  HttpResponse response;
  response.status_code = std::numeric_limits<std::uint16_t>::max();
  response.duration_ms = std::numeric_limits<std::uint64_t>::max();
  response.truncated = true;
  const std::string text = to_ipc_text(response);
  // rfind with position 0 can only match at the very start, which makes this a prefix check.
  EXPECT_EQ(text.rfind("{\"statusCode\":65535,", 0), 0u) << text;
  // The key in front and the comma behind pin the whole number, so a missing digit or an added
  // fraction fails.
  EXPECT_NE(text.find(",\"durationMs\":18446744073709551615,\"truncated\":true,"), std::string::npos) << text;
}

// Whole doubles keep a ".0". The last case is 2^64 as a double: its shortest digits that read back
// to the same value are 18446744073709552, filled up with zeros instead of an exponent.
TEST(HttpTimingsWriter, Durations) {
  const struct {
    double ms;
    std::string text;
  } cases[] = {{0.0, "0.0"}, {12.0, "12.0"}, {1503.7, "1503.7"}, {0.1 + 0.2, "0.30000000000000004"},
               {18446744073709551616.0, "18446744073709552000.0"}};
  for (const auto& c : cases) {
    const HttpTimings timings{c.ms, c.ms, c.ms, "HTTP/2.0", true};
    EXPECT_EQ(to_ipc_text(timings), "{\"waitMs\":" + c.text + ",\"downloadMs\":" + c.text + ",\"totalMs\":" +
                                        c.text + ",\"protocol\":\"HTTP/2.0\",\"coarse\":true}");
    EXPECT_EQ(write_json(to_json_value(timings)), "{\"coarse\":true,\"downloadMs\":" + c.text +
                                                      ",\"protocol\":\"HTTP/2.0\",\"totalMs\":" + c.text +
                                                      ",\"waitMs\":" + c.text + "}");
  }
}

// Declaration order puts bodyBase64 first; byte order puts atMs first, as "a" < "b".
TEST(HttpStreamChunkWriter, BothKeyOrders) {
  const HttpStreamChunk chunk{"ZGF0YTogMQoK", 12};
  EXPECT_EQ(to_ipc_text(chunk), "{\"bodyBase64\":\"ZGF0YTogMQoK\",\"atMs\":12}");
  EXPECT_EQ(write_json(to_json_value(chunk)), "{\"atMs\":12,\"bodyBase64\":\"ZGF0YTogMQoK\"}");
}

TEST(HttpHeaderWriter, NameThenValueInBothOrders) {
  const HttpHeader header{"x-note", "say \"hi\"\n\x7f\xC3\xA9\xFF"};
  const std::string expected = "{\"name\":\"x-note\",\"value\":\"say \\\"hi\\\"\\n\x7f\xC3\xA9\xEF\xBF\xBD\"}";
  EXPECT_EQ(to_ipc_text(header), expected);
  EXPECT_EQ(write_json(to_json_value(header)), expected);
  // Sorting touches the keys inside an object and not the array, so the headers keep their order
  // in both forms.
  const std::vector<HttpHeader> headers = sample_response(std::nullopt).headers;
  EXPECT_EQ(write_json(to_ipc_value(headers)), kHeadersText);
  EXPECT_EQ(write_json(to_json_value(headers)), kHeadersText);
  EXPECT_EQ(write_json(to_ipc_value(std::vector<HttpHeader>{})), "[]");
}

}  // namespace
}  // namespace quelvar::http
