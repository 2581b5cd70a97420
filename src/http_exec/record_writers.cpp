// One builder per record serves both key orders: insertion follows declaration order, which
// ordered_json keeps and json re-sorts. Builders take the record by value and move its texts.
#include "http_exec/record_writers.h"

#include <utility>

#include "support/json_write.h"

namespace quelvar::http {
namespace {

// Json appears only in the return type, so callers must name it, as in build<Json>(...), while the
// argument picks the overload. The order of these templates matters: argument-dependent lookup
// does not reach into an unnamed namespace, so a builder must stand above the builders that call
// it.
template <class Json>
Json build(HttpHeader header) {
  Json value = Json::object();
  value["name"] = std::move(header.name);
  value["value"] = std::move(header.value);
  return value;
}

template <class Json>
Json build(std::vector<HttpHeader> headers) {
  // Starting from an explicit array makes an empty list come out as [] rather than null, which is
  // what a default-constructed Json value holds.
  Json value = Json::array();
  // The loop variable is a non-const reference so that each header's texts can be moved out; the
  // list is this function's own copy.
  for (auto& header : headers) value.push_back(build<Json>(std::move(header)));
  return value;
}

template <class Json>
Json build(HttpTimings timings) {
  Json value = Json::object();
  value["waitMs"] = timings.wait_ms;
  value["downloadMs"] = timings.download_ms;
  value["totalMs"] = timings.total_ms;
  value["protocol"] = std::move(timings.protocol);
  value["coarse"] = timings.coarse;
  return value;
}

template <class Json>
Json build(HttpResponse response) {
  Json value = Json::object();
  value["statusCode"] = response.status_code;
  value["status"] = std::move(response.status);
  value["headers"] = build<Json>(std::move(response.headers));
  value["bodyBase64"] = std::move(response.body_base64);
  value["durationMs"] = response.duration_ms;
  value["truncated"] = response.truncated;
  value["timings"] = build<Json>(std::move(response.timings));
  // Tests whether the optional is set, not what it holds: an unset one leaves the key out, while a
  // set false is still written as false.
  if (response.stream_stopped) value["streamStopped"] = *response.stream_stopped;
  return value;
}

template <class Json>
Json build(HttpStreamChunk chunk) {
  Json value = Json::object();
  value["bodyBase64"] = std::move(chunk.body_base64);
  value["atMs"] = chunk.at_ms;
  return value;
}

}  // namespace

// Each text form goes through the to_ipc_value overload for its record, so text and embedded value
// cannot drift apart in keys or order.
std::string to_ipc_text(HttpResponse response) { return support::write_json(to_ipc_value(std::move(response))); }
std::string to_ipc_text(HttpStreamChunk chunk) { return support::write_json(to_ipc_value(std::move(chunk))); }
std::string to_ipc_text(HttpTimings timings) { return support::write_json(to_ipc_value(std::move(timings))); }
std::string to_ipc_text(HttpHeader header) { return support::write_json(to_ipc_value(std::move(header))); }

// ordered_json appends a new key at its end, so the order of assignments in build is the order on
// the wire; moving a line there changes the reply text.
nlohmann::ordered_json to_ipc_value(HttpResponse response) { return build<nlohmann::ordered_json>(std::move(response)); }
nlohmann::ordered_json to_ipc_value(HttpStreamChunk chunk) { return build<nlohmann::ordered_json>(std::move(chunk)); }
nlohmann::ordered_json to_ipc_value(HttpTimings timings) { return build<nlohmann::ordered_json>(std::move(timings)); }
nlohmann::ordered_json to_ipc_value(HttpHeader header) { return build<nlohmann::ordered_json>(std::move(header)); }
nlohmann::ordered_json to_ipc_value(std::vector<HttpHeader> headers) {
  return build<nlohmann::ordered_json>(std::move(headers));
}

// The builder takes its record by value, so passing a const reference copies it and leaves the
// caller's record whole. The key order differs from the IPC form: a chunk gives atMs before
// bodyBase64 here, but bodyBase64 first there.
nlohmann::json to_json_value(const HttpResponse& response) { return build<nlohmann::json>(response); }
nlohmann::json to_json_value(const HttpStreamChunk& chunk) { return build<nlohmann::json>(chunk); }
nlohmann::json to_json_value(const HttpTimings& timings) { return build<nlohmann::json>(timings); }
nlohmann::json to_json_value(const HttpHeader& header) { return build<nlohmann::json>(header); }
nlohmann::json to_json_value(const std::vector<HttpHeader>& headers) { return build<nlohmann::json>(headers); }

}  // namespace quelvar::http
