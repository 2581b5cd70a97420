// HttpRequest and HttpHeader read in the three forms: one row per case, with the record read or
// the exact message. The flattened rows read an enclosing record like the agent's streamed
// execution request, whose `callId` stands beside the seven request keys.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http_exec/record_readers.h"

namespace quelvar::http {
namespace {

struct StreamSend {
  std::string call_id;
  HttpRequest request;
};

const support::Shape<StreamSend>& stream_send_shape() {
  static const support::Shape<StreamSend> shape{
      "StreamSend",
      {support::text_field("callId", &StreamSend::call_id, support::Presence::required),
       support::flattened_field(&StreamSend::request, http_request_shape())}};
  return shape;
}

std::string render(const HttpRequest& r) {
  std::string out = r.method + " " + r.url + " headers=[";
  for (std::size_t i = 0; i < r.headers.size(); ++i) {
    out += (i ? "," : "") + r.headers[i].name + ":" + r.headers[i].value;
  }
  return out + "] body=" + r.body_base64 + " timeout=" + std::to_string(r.timeout_ms) +
         " noredirect=" + (r.disable_redirects ? "1" : "0") +
         " skiptls=" + (r.skip_tls_verification ? "1" : "0");
}

enum class Form { ipc, body, flat, ipc_flat };
constexpr Form ipc = Form::ipc;
constexpr Form body = Form::body;
constexpr Form flat = Form::flat;
constexpr Form ipc_flat = Form::ipc_flat;  // an enclosing record given as an IPC value

struct Row {
  Form form;
  std::string input;     // for flat: the whole enclosing object
  std::string expected;  // the request rendered (flat: after "callId=… "), or the exact message
};

std::string outcome(Form form, const std::string& input) {
  switch (form) {
    case Form::ipc: {
      const auto result = read_http_request(nlohmann::json::parse(input));
      return result ? render(*result) : result.message();
    }
    case Form::body: {
      const auto result = read_http_request_body(input);
      return result ? render(*result) : result.message();
    }
    case Form::flat:
    case Form::ipc_flat: {
      const auto result = form == Form::flat
                              ? support::record_from_body(input, stream_send_shape())
                              : support::record_from_ipc(nlohmann::json::parse(input), stream_send_shape());
      return result ? "callId=" + result->call_id + " " + render(result->request) : result.message();
    }
  }
  return {};
}

void check(const std::vector<Row>& rows) {
  static const char* const names[] = {"ipc", "body", "flat", "ipc_flat"};
  for (const auto& row : rows) {
    EXPECT_EQ(outcome(row.form, row.input), row.expected)
        << names[static_cast<int>(row.form)] << ": " << row.input;
  }
}

const std::string kPlain = "GET u headers=[] body= timeout=0 noredirect=0 skiptls=0";

TEST(HttpRequestReader, RequiredAndDefaultFields) {
  check({
      {ipc, R"({"method":"GET","url":"u"})", kPlain},
      {body, R"({"method":"GET","url":"u"})", kPlain},
      {flat, R"({"callId":"c","method":"GET","url":"u"})", "callId=c " + kPlain},
      {ipc, "{}", "missing field `method`"},
      {body, "{}", "missing field `method` at line 1 column 2"},
      {flat, R"({"callId":"c"})", "missing field `method` at line 1 column 14"},
      {ipc, R"({"method":"GET"})", "missing field `url`"},
      {body, R"({"method":"GET"})", "missing field `url` at line 1 column 16"},
      {flat, R"({"method":"GET","callId":"c"})", "missing field `url` at line 1 column 29"},
      {ipc, R"({"url":"u"})", "missing field `method`"},
      // Keys match exactly: Method and URL are unknown keys and are skipped.
      {ipc, R"({"Method":"GET","url":"u"})", "missing field `method`"},
      {body, R"({"Method":"GET","URL":"u","url":"u"})", "missing field `method` at line 1 column 36"},
      {body, R"({"method":"GET","URL":"u"})", "missing field `url` at line 1 column 26"},
      {ipc,
       R"({"method":"POST","url":"https://h/p","headers":[{"name":"X","value":"1"},["Y","2"]],)"
       R"("bodyBase64":"Ym9keQ==","timeoutMs":1500,"disableRedirects":true,"skipTlsVerification":true})",
       "POST https://h/p headers=[X:1,Y:2] body=Ym9keQ== timeout=1500 noredirect=1 skiptls=1"},
      {body,
       R"({"method":"POST","url":"https://h/p","headers":[{"name":"X","value":"1"},["Y","2"]],)"
       R"("bodyBase64":"Ym9keQ==","timeoutMs":1500,"disableRedirects":true,"skipTlsVerification":true})",
       "POST https://h/p headers=[X:1,Y:2] body=Ym9keQ== timeout=1500 noredirect=1 skiptls=1"},
      {flat,
       R"({"method":"POST","url":"https://h/p","headers":[{"name":"X","value":"1"},["Y","2"]],"callId":"c",)"
       R"("bodyBase64":"Ym9keQ==","timeoutMs":1500,"disableRedirects":true,"skipTlsVerification":true})",
       "callId=c POST https://h/p headers=[X:1,Y:2] body=Ym9keQ== timeout=1500 noredirect=1 skiptls=1"},
  });
}

TEST(HttpRequestReader, WholeRecordOfTheWrongType) {
  check({
      {ipc, "null", "invalid type: null, expected struct HttpRequest"},
      {body, "null", "invalid type: null, expected struct HttpRequest at line 1 column 4"},
      {ipc, "true", "invalid type: boolean `true`, expected struct HttpRequest"},
      {ipc, "3", "invalid type: integer `3`, expected struct HttpRequest"},
      {body, R"("GET")", "invalid type: string \"GET\", expected struct HttpRequest at line 1 column 5"},
      {flat, "null", "invalid type: null, expected struct StreamSend at line 1 column 4"},
      {flat, R"(["c","GET","u"])", "invalid type: sequence, expected struct StreamSend at line 1 column 15"},
  });
}

TEST(HttpRequestReader, ArrayForm) {
  const std::string seven = R"(["GET","u",[["X","1"]],"Ym9keQ==",5,true,true])";
  const std::string seven_read = "GET u headers=[X:1] body=Ym9keQ== timeout=5 noredirect=1 skiptls=1";
  check({
      {ipc, "[]", "invalid length 0, expected struct HttpRequest with 7 elements"},
      {body, "[]", "invalid length 0, expected struct HttpRequest with 7 elements at line 1 column 2"},
      {ipc, R"(["GET"])", "invalid length 1, expected struct HttpRequest with 7 elements"},
      {body, R"(["GET"])", "invalid length 1, expected struct HttpRequest with 7 elements at line 1 column 7"},
      {ipc, R"(["GET","u"])", kPlain},
      {body, R"(["GET","u"])", kPlain},
      {ipc, seven, seven_read},
      {body, seven, seven_read},
      {ipc, R"(["GET","u",[],"",0,false,false,1])", "invalid length 8, expected fewer elements in array"},
      {body, R"(["GET","u",[],"",0,false,false,1])", "trailing characters at line 1 column 32"},
      {body, R"(["GET","u",[],"",0,false,false,])", "trailing comma at line 1 column 32"},
      {ipc, R"(["GET",5])", "invalid type: integer `5`, expected a string"},
      {body, R"(["GET","u",null])", "invalid type: null, expected a sequence at line 1 column 15"},
  });
}

TEST(HttpRequestReader, FieldTypes) {
  check({
      {ipc, R"({"url":5,"method":7})", "invalid type: integer `7`, expected a string"},
      {body, R"({"url":5,"method":7})", "invalid type: integer `5`, expected a string at line 1 column 8"},
      {flat, R"({"url":5,"method":7,"callId":"c"})",
       "invalid type: integer `5`, expected a string at line 1 column 33"},
      // Keys in ascending order: timeoutMs is examined before the end shows url missing.
      {ipc, R"({"method":"GET","timeoutMs":"x"})", "invalid type: string \"x\", expected uint64_t"},
      {body, R"({"method":"GET","timeoutMs":"x"})",
       "invalid type: string \"x\", expected uint64_t at line 1 column 31"},

      {ipc, R"({"method":"GET","url":"u","timeoutMs":null})", "invalid type: null, expected uint64_t"},
      {body, R"({"method":"GET","url":"u","timeoutMs":null})",
       "invalid type: null, expected uint64_t at line 1 column 42"},
      {ipc, R"({"method":"GET","url":"u","timeoutMs":1.0})",
       "invalid type: floating point `1.0`, expected uint64_t"},
      {body, R"({"method":"GET","url":"u","timeoutMs":1e3})",
       "invalid type: floating point `1000.0`, expected uint64_t at line 1 column 41"},
      {flat, R"({"callId":"c","method":"GET","url":"u","timeoutMs":1.0})",
       "invalid type: floating point `1.0`, expected uint64_t at line 1 column 55"},
      {ipc, R"({"method":"GET","url":"u","timeoutMs":-1})", "invalid value: integer `-1`, expected uint64_t"},
      {body, R"({"method":"GET","url":"u","timeoutMs":-1})",
       "invalid value: integer `-1`, expected uint64_t at line 1 column 40"},
      {flat, R"({"callId":"c","method":"GET","url":"u","timeoutMs":-1})",
       "invalid value: integer `-1`, expected uint64_t at line 1 column 54"},
      {ipc, R"({"method":"GET","url":"u","timeoutMs":18446744073709551615})",
       "GET u headers=[] body= timeout=18446744073709551615 noredirect=0 skiptls=0"},

      {ipc, R"({"method":"GET","url":"u","disableRedirects":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {body, R"({"method":"GET","url":"u","skipTlsVerification":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 49"},
      {ipc, R"({"method":"GET","url":"u","bodyBase64":null})", "invalid type: null, expected a string"},
  });
}

TEST(HttpRequestReader, Headers) {
  check({
      {ipc, R"({"method":"GET","url":"u","headers":null})", "invalid type: null, expected a sequence"},
      {body, R"({"method":"GET","url":"u","headers":null})",
       "invalid type: null, expected a sequence at line 1 column 40"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":null})",
       "invalid type: null, expected a sequence at line 1 column 54"},
      {ipc, R"({"method":"GET","url":"u","headers":{"X":"1"}})", "invalid type: map, expected a sequence"},
      {body, R"({"method":"GET","url":"u","headers":{"X":"1"}})",
       "invalid type: map, expected a sequence at line 1 column 45"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":{"X":"1"}})",
       "invalid type: map, expected a sequence at line 1 column 59"},

      {ipc, R"({"method":"GET","url":"u","headers":[{"name":"X"}]})", "missing field `value`"},
      {body, R"({"method":"GET","url":"u","headers":[{"name":"X"}]})",
       "missing field `value` at line 1 column 49"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":[{"name":"X"}]})",
       "missing field `value` at line 1 column 64"},
      {ipc, R"({"method":"GET","url":"u","headers":[{"value":"1"}]})", "missing field `name`"},
      {ipc, R"({"method":"GET","url":"u","headers":[{}]})", "missing field `name`"},

      {ipc, R"({"method":"GET","url":"u","headers":[["X","1","2"]]})",
       "invalid length 3, expected fewer elements in array"},
      {body, R"({"method":"GET","url":"u","headers":[["X","1","2"]]})",
       "trailing characters at line 1 column 47"},
      {body, R"({"method":"GET","url":"u","headers":[["X","1",]]})", "trailing comma at line 1 column 47"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":[["X","1","2"]]})",
       "invalid length 3, expected 2 elements in sequence at line 1 column 65"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":[["X","1","2",[{}]]]})",
       "invalid length 4, expected 2 elements in sequence at line 1 column 70"},
      {ipc, R"({"method":"GET","url":"u","headers":[["X"]]})",
       "invalid length 1, expected struct HttpHeader with 2 elements"},
      {body, R"({"method":"GET","url":"u","headers":[[]]})",
       "invalid length 0, expected struct HttpHeader with 2 elements at line 1 column 39"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":[["X"]]})",
       "invalid length 1, expected struct HttpHeader with 2 elements at line 1 column 57"},

      // A header with a further key reads; the key is skipped.
      {ipc, R"({"method":"GET","url":"u","headers":[{"name":"X","value":"1","extra":[1]}]})",
       "GET u headers=[X:1] body= timeout=0 noredirect=0 skiptls=0"},
      {body, R"({"method":"GET","url":"u","headers":[{"extra":{},"value":"1","name":"X"},["X","2"]]})",
       "GET u headers=[X:1,X:2] body= timeout=0 noredirect=0 skiptls=0"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":[{"name":"X","value":"1","extra":[1]}]})",
       "callId=c GET u headers=[X:1] body= timeout=0 noredirect=0 skiptls=0"},
      {ipc, R"({"method":"GET","url":"u","headers":[{"name":"X","value":2}]})",
       "invalid type: integer `2`, expected a string"},
      {ipc, R"({"method":"GET","url":"u","headers":["X"]})",
       "invalid type: string \"X\", expected struct HttpHeader"},
      {body, R"({"method":"GET","url":"u","headers":[5]})",
       "invalid type: integer `5`, expected struct HttpHeader at line 1 column 38"},
  });
}

TEST(HttpRequestReader, RepeatedKeys) {
  check({
      {body, R"({"method":"GET","url":"http://a","url":"http://b"})",
       "duplicate field `url` at line 1 column 38"},
      {ipc, R"({"method":"GET","url":"http://a","url":"http://b"})",
       "GET http://b headers=[] body= timeout=0 noredirect=0 skiptls=0"},
      {flat, R"({"callId":"c","method":"GET","method":"POST","url":"u"})",
       "duplicate field `method` at line 1 column 55"},
      {body, R"({"method":"GET","url":"u","headers":[{"name":"a","name":"b","value":"v"}]})",
       "duplicate field `name` at line 1 column 55"},
      {flat, R"({"callId":"c","method":"GET","url":"u","headers":[{"name":"a","name":"b","value":"v"}]})",
       "duplicate field `name` at line 1 column 87"},
      // Repeated unknown keys are not the record's business.
      {body, R"({"method":"GET","url":"u","x":1,"x":2})", kPlain},
  });
}

TEST(HttpRequestReader, FlattenedBesideTheEnclosingKeys) {
  check({
      // callId and unknown keys are not seen by the request reader.
      {flat, R"({"callId":"c","method":"GET","x":[1,{"y":2}],"url":"u","timeout":"no"})", "callId=c " + kPlain},
      {flat, R"({"method":"GET","url":"u"})", "missing field `callId` at line 1 column 26"},
      // A missing callId comes before any fault of the request's keys.
      {flat, R"({"method":5})", "missing field `callId` at line 1 column 12"},
      {flat, R"({"callId":"c","callId":"d","method":"GET","url":"u"})", "duplicate field `callId` at line 1 column 22"},
      {flat, R"({"callId":5,"method":"GET","url":"u"})", "invalid type: integer `5`, expected a string at line 1 column 11"},
      // Messages of the set-aside keys stand at the enclosing object's closing brace.
      {flat, "{\"callId\":\"c\",\n\"method\":5,\"url\":\"u\"\n}",
       "invalid type: integer `5`, expected a string at line 3 column 1"},
      // The enclosing object is read whole first: its syntax faults keep their own place.
      {flat, R"({"callId":"c","method":5,"x":[1,]})", "trailing comma at line 1 column 33"},
      {flat, R"({"callId":"c","method":"GET","url":"u"} x)", "trailing characters at line 1 column 41"},
      {flat, R"({"callId":"c","method":"GET","url":"u")", "EOF while parsing an object at line 1 column 38"},
      {flat, R"({"callId":"c","Method":"GET","url":"u"})", "missing field `method` at line 1 column 39"},
      {ipc_flat, R"({"url":"u","x":[1],"callId":"c","method":"GET","method":"PUT"})", "callId=c PUT u headers=[] body= timeout=0 noredirect=0 skiptls=0"},
      {ipc_flat, R"({"url":"u","method":"GET"})", "missing field `callId`"},
      {ipc_flat, R"({"callId":"c","url":"u"})", "missing field `method`"},
      {ipc_flat, R"({"callId":"c","method":"GET","url":"u","headers":[["X","1"],["Y"]]})",
       "invalid length 1, expected struct HttpHeader with 2 elements"},
      {ipc_flat, R"(["c","GET","u"])", "invalid type: sequence, expected struct StreamSend"},
  });
}

TEST(HttpRequestReader, BodyEndsAndNesting) {
  const std::string prefix = R"({"method":"GET","url":"u","x":)";
  check({
      {body, R"({"method":"GET","url":"u"} x)", "trailing characters at line 1 column 28"},
      {body, R"({"method":"GET","url":"u"}  )", kPlain},
      {body, prefix + std::string(200, '['), "recursion limit exceeded at line 1 column 157"},
      {flat, R"({"callId":"c",)" + prefix.substr(1) + std::string(200, '['),
       "recursion limit exceeded at line 1 column 170"},
      {body, prefix + std::string(126, '[') + std::string(126, ']') + "}", kPlain},
  });
}

}  // namespace
}  // namespace quelvar::http
