// One builder per record serves both key orders, as for the HTTP records: insertion follows
// declaration order, which ordered_json keeps and json re-sorts.
#include "grpc_exec/record_writers.h"

#include <utility>

#include "http_exec/record_writers.h"
#include "support/json_write.h"

namespace quelvar::grpc_exec {
namespace {

template <class Json>
Json header_list(std::vector<HttpHeader> headers);
template <>
nlohmann::ordered_json header_list(std::vector<HttpHeader> headers) {
  return http::to_ipc_value(std::move(headers));
}
template <>
nlohmann::json header_list(std::vector<HttpHeader> headers) {
  return http::to_json_value(headers);
}

template <class Json>
Json build(GrpcResponse response) {
  Json value = Json::object();
  value["statusCode"] = response.status_code;
  value["status"] = std::move(response.status);
  value["metadata"] = header_list<Json>(std::move(response.metadata));
  value["trailers"] = header_list<Json>(std::move(response.trailers));
  value["messageJson"] = std::move(response.message_json);
  value["durationMs"] = response.duration_ms;
  value["errorMessage"] = std::move(response.error_message);
  value["methodType"] = std::move(response.method_type);
  value["errorGrpcStatus"] = std::move(response.error_grpc_status);
  return value;
}

template <class Json>
Json build(ReflectionMethod method) {
  Json value = Json::object();
  value["serviceName"] = std::move(method.service_name);
  value["methodName"] = std::move(method.method_name);
  value["inputType"] = std::move(method.input_type);
  value["outputType"] = std::move(method.output_type);
  value["clientStreaming"] = method.client_streaming;
  value["serverStreaming"] = method.server_streaming;
  return value;
}

template <class Json>
Json build(ReflectionResponse response) {
  Json value = Json::object();
  value["schemaName"] = std::move(response.schema_name);
  Json services = Json::array();
  for (auto& name : response.service_names) services.push_back(std::move(name));
  value["serviceNames"] = std::move(services);
  Json methods = Json::array();
  for (auto& method : response.methods) methods.push_back(build<Json>(std::move(method)));
  value["methods"] = std::move(methods);
  return value;
}

}  // namespace

std::string to_ipc_text(GrpcResponse response) { return support::write_json(to_ipc_value(std::move(response))); }
std::string to_ipc_text(ReflectionResponse response) {
  return support::write_json(to_ipc_value(std::move(response)));
}
std::string to_ipc_text(ReflectionMethod method) { return support::write_json(to_ipc_value(std::move(method))); }

nlohmann::ordered_json to_ipc_value(GrpcResponse response) {
  return build<nlohmann::ordered_json>(std::move(response));
}
nlohmann::ordered_json to_ipc_value(ReflectionResponse response) {
  return build<nlohmann::ordered_json>(std::move(response));
}
nlohmann::ordered_json to_ipc_value(ReflectionMethod method) {
  return build<nlohmann::ordered_json>(std::move(method));
}

nlohmann::json to_json_value(const GrpcResponse& response) { return build<nlohmann::json>(response); }
nlohmann::json to_json_value(const ReflectionResponse& response) { return build<nlohmann::json>(response); }
nlohmann::json to_json_value(const ReflectionMethod& method) { return build<nlohmann::json>(method); }

}  // namespace quelvar::grpc_exec
