// The shapes of the gRPC request records, in declaration order: the order of the array form.
#include "grpc_exec/record_readers.h"

#include "http_exec/record_readers.h"

namespace quelvar::grpc_exec {

using namespace support;

const Shape<GrpcRequest>& grpc_request_shape() {
  static const Shape<GrpcRequest> shape{
      "GrpcRequest",
      {text_field("target", &GrpcRequest::target),
       text_field("serviceName", &GrpcRequest::service_name),
       text_field("methodName", &GrpcRequest::method_name),
       records_field("metadata", &GrpcRequest::metadata, http::http_header_shape()),
       text_field("bodyJson", &GrpcRequest::body_json),
       uint64_field("timeoutMs", &GrpcRequest::timeout_ms),
       boolean_field("plaintext", &GrpcRequest::plaintext),
       boolean_field("skipTlsVerification", &GrpcRequest::skip_tls_verification),
       boolean_field("useReflection", &GrpcRequest::use_reflection),
       text_field("serviceDefinition", &GrpcRequest::service_definition),
       text_field("tlsServerName", &GrpcRequest::tls_server_name),
       boolean_field("emitDefaultValues", &GrpcRequest::emit_default_values),
       size_field("maxResponseMessageMb", &GrpcRequest::max_response_message_mb)}};
  return shape;
}

const Shape<ReflectionRequest>& reflection_request_shape() {
  static const Shape<ReflectionRequest> shape{
      "ReflectionRequest",
      {text_field("target", &ReflectionRequest::target),
       uint64_field("timeoutMs", &ReflectionRequest::timeout_ms),
       boolean_field("plaintext", &ReflectionRequest::plaintext),
       boolean_field("skipTlsVerification", &ReflectionRequest::skip_tls_verification),
       text_field("tlsServerName", &ReflectionRequest::tls_server_name)}};
  return shape;
}

Result<GrpcRequest> read_grpc_request(const nlohmann::json& value) {
  return record_from_ipc(value, grpc_request_shape());
}

Result<GrpcRequest> read_grpc_request_body(std::string_view bytes) {
  return record_from_body(bytes, grpc_request_shape());
}

Result<ReflectionRequest> read_reflection_request(const nlohmann::json& value) {
  return record_from_ipc(value, reflection_request_shape());
}

Result<ReflectionRequest> read_reflection_request_body(std::string_view bytes) {
  return record_from_body(bytes, reflection_request_shape());
}

}  // namespace quelvar::grpc_exec
