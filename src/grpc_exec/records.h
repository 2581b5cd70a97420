// The records that carry gRPC calls and service listings across the edge of the host.
// Plain data: record_readers.h reads them and record_writers.h writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "http_exec/records.h"

namespace quelvar::grpc_exec {

using http::HttpHeader;

struct GrpcRequest {
  std::string target;
  std::string service_name;
  std::string method_name;
  std::vector<HttpHeader> metadata;
  std::string body_json;
  std::uint64_t timeout_ms = 0;  // 0 stands for 30,000
  bool plaintext = false;
  bool skip_tls_verification = false;
  bool use_reflection = false;
  std::string service_definition;
  std::string tls_server_name;
  bool emit_default_values = false;
  std::size_t max_response_message_mb = 0;  // 0 keeps the client's own limit
};

struct ReflectionRequest {
  std::string target;
  std::uint64_t timeout_ms = 0;
  bool plaintext = false;
  bool skip_tls_verification = false;
  std::string tls_server_name;
};

struct GrpcResponse {
  std::int32_t status_code = 0;
  std::string status;
  std::vector<HttpHeader> metadata;
  std::vector<HttpHeader> trailers;
  std::string message_json;
  std::uint64_t duration_ms = 0;
  std::string error_message;
  std::string method_type;
  std::string error_grpc_status;
};

struct ReflectionMethod {
  std::string service_name;
  std::string method_name;
  std::string input_type;
  std::string output_type;
  bool client_streaming = false;
  bool server_streaming = false;
};

struct ReflectionResponse {
  std::string schema_name;
  std::vector<std::string> service_names;
  std::vector<ReflectionMethod> methods;
};

}  // namespace quelvar::grpc_exec
