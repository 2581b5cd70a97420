// GrpcRequest and ReflectionRequest read in the IPC and body forms: one row per case, with the
// record read or the exact message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "grpc_exec/record_readers.h"

namespace quelvar::grpc_exec {
namespace {

// Runs tables of JSON inputs through the request readers and compares each outcome as one string.
// A row names its form, its input and the expected text; check picks the reader for the form, and
// render turns a successful record into text, while a failure gives its message. Since both
// outcomes are strings, good and bad inputs can stand in the same table.
std::string flag(bool b) { return b ? "1" : "0"; }

// Prints all the fields the tests know, defaults included, so a value that lands in the wrong
// field fails the row. A new field in the record has to be added here and to the expected strings.
// Metadata entries are joined as name:value with commas, such as "k:v,a:b".
std::string render(const GrpcRequest& r) {
  std::string metadata;
  for (const auto& h : r.metadata) metadata += (metadata.empty() ? "" : ",") + h.name + ":" + h.value;
  return "target=" + r.target + " service=" + r.service_name + " method=" + r.method_name +
         " metadata=[" + metadata + "] body=" + r.body_json + " timeout=" + std::to_string(r.timeout_ms) +
         " plaintext=" + flag(r.plaintext) + " skiptls=" + flag(r.skip_tls_verification) +
         " reflection=" + flag(r.use_reflection) + " definition=" + r.service_definition +
         " tlsname=" + r.tls_server_name + " defaults=" + flag(r.emit_default_values) +
         " maxmb=" + std::to_string(r.max_response_message_mb);
}

// An overload of the same name, so that check can render either record type.
std::string render(const ReflectionRequest& r) {
  return "target=" + r.target + " timeout=" + std::to_string(r.timeout_ms) + " plaintext=" +
         flag(r.plaintext) + " skiptls=" + flag(r.skip_tls_verification) + " tlsname=" + r.tls_server_name;
}

enum class Form { ipc, body };
// Short names that keep the rows of the tables readable.
constexpr Form ipc = Form::ipc;
constexpr Form body = Form::body;

struct Row {
  Form form;
  std::string input;
  std::string expected;  // the record rendered, or the exact message
};

// Record has to be named by the caller, since it cannot be deduced from the readers. The IPC
// reader gets a parsed JSON value and the body reader the raw text, which is why only body
// messages carry a line and column. An IPC input must therefore be valid JSON, or parse throws
// before the reader runs.
template <class Record, class FromIpc, class FromBody>
void check(const std::vector<Row>& rows, FromIpc from_ipc, FromBody from_body) {
  for (const auto& row : rows) {
    const support::Result<Record> result =
        row.form == Form::ipc ? from_ipc(nlohmann::json::parse(row.input)) : from_body(row.input);
    // On a mismatch gtest prints both strings, and the streamed text adds the form and the input
    // that led to them.
    EXPECT_EQ(result ? render(*result) : result.message(), row.expected)
        << (row.form == Form::ipc ? "ipc: " : "body: ") << row.input;
  }
}

void check_grpc(const std::vector<Row>& rows) {
  check<GrpcRequest>(rows, read_grpc_request, read_grpc_request_body);
}
void check_reflection(const std::vector<Row>& rows) {
  check<ReflectionRequest>(rows, read_reflection_request, read_reflection_request_body);
}

// What an empty object or an empty array must read as: empty strings, zeros and false, with no
// error.
const std::string kDefaults =
    "target= service= method= metadata=[] body= timeout=0 plaintext=0 skiptls=0 reflection=0 "
    "definition= tlsname= defaults=0 maxmb=0";

// A record may come as an object with named keys or as an array with the values in field order,
// and both may be empty or partial. The metadata entries follow the same rule:
// {"name":"k","value":"v"} and ["a","b"] are both accepted, even side by side in one list.
TEST(GrpcRequestReader, EveryKeyIsOptional) {
  check_grpc({
      {ipc, "{}", kDefaults},
      {body, "{}", kDefaults},
      {ipc, "[]", kDefaults},
      {body, " [ ] ", kDefaults},
      {ipc,
       R"({"target":"h:1","serviceName":"s.S","methodName":"M","metadata":[{"name":"k","value":"v"},["a","b"]],)"
       R"("bodyJson":"{}","timeoutMs":9,"plaintext":true,"skipTlsVerification":true,"useReflection":true,)"
       R"("serviceDefinition":"syntax","tlsServerName":"n","emitDefaultValues":true,"maxResponseMessageMb":8})",
       "target=h:1 service=s.S method=M metadata=[k:v,a:b] body={} timeout=9 plaintext=1 skiptls=1 "
       "reflection=1 definition=syntax tlsname=n defaults=1 maxmb=8"},
      {body,
       R"(["h:1","s.S","M",[["k","v"]],"{}",9,true,true,true,"syntax","n",true,8])",
       "target=h:1 service=s.S method=M metadata=[k:v] body={} timeout=9 plaintext=1 skiptls=1 "
       "reflection=1 definition=syntax tlsname=n defaults=1 maxmb=8"},
      // Five values set the first five fields; the other eight keep their defaults.
      {ipc, R"(["h:1","s.S","M",[],"{\"a\":1}"])",
       "target=h:1 service=s.S method=M metadata=[] body={\"a\":1} timeout=0 plaintext=0 skiptls=0 "
       "reflection=0 definition= tlsname= defaults=0 maxmb=0"},
      // Keys written another way are unknown: skipped, whatever they hold.
      {ipc, R"({"TimeoutMs":5,"service_name":"x","extra":{"a":[1,{"b":null}]}})", kDefaults},
      {body, R"({"TimeoutMs":5,"service_name":"x","extra":{"a":[1,{"b":null}]}})", kDefaults},
  });
}

// Most failures come in pairs, the IPC message and the same text with a position for the body. For
// a wrong value the column is that of its last character: in {"timeoutMs":null} the value fills
// columns 14 to 17, so the message says 17. For a duplicate key it is the end of the second key,
// column 22. For trailing characters it is the first character too many, as in {"target":"a"} {,
// where the second brace stands in column 16.
TEST(GrpcRequestReader, Failures) {
  // Numbers are checked by kind before range: 1.0 and 1e3 are floating point and refused though
  // they are whole, while -1 is an integer with an invalid value. 18446744073709551615 is the
  // largest 64-bit value and is accepted; one more no longer fits an integer, is read as floating
  // point and fails for its type. Extra array elements also differ by form: the IPC reader counts
  // all 14, the body reader stops at the fourteenth.
  check_grpc({
      {ipc, "null", "invalid type: null, expected struct GrpcRequest"},
      {body, "null", "invalid type: null, expected struct GrpcRequest at line 1 column 4"},
      {ipc, R"("h:1")", "invalid type: string \"h:1\", expected struct GrpcRequest"},
      {ipc, R"({"timeoutMs":null})", "invalid type: null, expected uint64_t"},
      {body, R"({"timeoutMs":null})", "invalid type: null, expected uint64_t at line 1 column 17"},
      {ipc, R"({"timeoutMs":1.0})", "invalid type: floating point `1.0`, expected uint64_t"},
      {body, R"({"timeoutMs":1e3})", "invalid type: floating point `1000.0`, expected uint64_t at line 1 column 16"},
      {ipc, R"({"timeoutMs":-1})", "invalid value: integer `-1`, expected uint64_t"},
      {body, R"({"timeoutMs":-1})", "invalid value: integer `-1`, expected uint64_t at line 1 column 15"},
      {ipc, R"({"maxResponseMessageMb":-1})", "invalid value: integer `-1`, expected size_t"},
      {body, R"({"maxResponseMessageMb":-1})", "invalid value: integer `-1`, expected size_t at line 1 column 26"},
      {ipc, R"({"maxResponseMessageMb":1.5})", "invalid type: floating point `1.5`, expected size_t"},
      {body, R"({"maxResponseMessageMb":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected size_t at line 1 column 44"},
      {ipc, R"({"maxResponseMessageMb":18446744073709551615})",
       "target= service= method= metadata=[] body= timeout=0 plaintext=0 skiptls=0 reflection=0 "
       "definition= tlsname= defaults=0 maxmb=18446744073709551615"},
      {ipc, R"({"plaintext":"true"})", "invalid type: string \"true\", expected a boolean"},
      {body, R"({"plaintext":1})", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
      {ipc, R"({"metadata":{"k":"v"}})", "invalid type: map, expected a sequence"},
      {body, R"({"metadata":{"k":"v"}})", "invalid type: map, expected a sequence at line 1 column 21"},
      {ipc, R"({"metadata":[{"name":"k"}]})", "missing field `value`"},
      {body, R"({"metadata":[["k","v","w"]]})", "trailing characters at line 1 column 23"},
      {ipc, R"(["a","b","c",[],"",0,false,false,false,"","",false,0,1])",
       "invalid length 14, expected fewer elements in array"},
      {body, R"(["a","b","c",[],"",0,false,false,false,"","",false,0,1])",
       "trailing characters at line 1 column 54"},
      {body, R"(["a","b","c",[],"",0,false,false,false,"","",false,0,])", "trailing comma at line 1 column 54"},
      // The body refuses a second target; the IPC form has kept the last one.
      {body, R"({"target":"a","target":"b"})", "duplicate field `target` at line 1 column 22"},
      {ipc, R"({"target":"a","target":"b"})",
       "target=b service= method= metadata=[] body= timeout=0 plaintext=0 skiptls=0 reflection=0 "
       "definition= tlsname= defaults=0 maxmb=0"},
      {body, R"({"target":"a",})", "trailing comma at line 1 column 15"},
      {body, R"({"target":"a"} {)", "trailing characters at line 1 column 16"},
  });
}

// The same rules on the smaller record, whose array form holds five values in the order target,
// timeout, plaintext, skip TLS and TLS name. A sixth is refused: the IPC form reports length 6,
// the body form the column where the sixth value starts, 24. The last row shows that an unknown
// key is skipped without hiding the error in the key after it.
TEST(ReflectionRequestReader, Rows) {
  // Kept apart from kDefaults because this record renders fewer fields.
  const std::string defaults = "target= timeout=0 plaintext=0 skiptls=0 tlsname=";
  check_reflection({
      {ipc, "{}", defaults},
      {body, "[]", defaults},
      {ipc, R"({"target":"h:1","timeoutMs":5,"plaintext":true,"skipTlsVerification":true,"tlsServerName":"n"})",
       "target=h:1 timeout=5 plaintext=1 skiptls=1 tlsname=n"},
      {body, R"(["h:1",5,true,true,"n"])", "target=h:1 timeout=5 plaintext=1 skiptls=1 tlsname=n"},
      {ipc, R"(["h:1",5,true,true,"n",6])", "invalid length 6, expected fewer elements in array"},
      {body, R"(["h:1",5,true,true,"n",6])", "trailing characters at line 1 column 24"},
      {ipc, "null", "invalid type: null, expected struct ReflectionRequest"},
      {body, "true", "invalid type: boolean `true`, expected struct ReflectionRequest at line 1 column 4"},
      {ipc, R"({"timeoutMs":null})", "invalid type: null, expected uint64_t"},
      {body, R"({"target":"a","target":"b"})", "duplicate field `target` at line 1 column 22"},
      {ipc, R"({"target":"a","target":"b"})", "target=b timeout=0 plaintext=0 skiptls=0 tlsname="},
      {body, R"({"plaintext":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 19"},
      {ipc, R"({"serviceName":"x","timeoutMs":-1})", "invalid value: integer `-1`, expected uint64_t"},
  });
}

}  // namespace
}  // namespace quelvar::grpc_exec
