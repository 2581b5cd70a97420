// Writing the gRPC result records: as IPC reply text (keys in declaration order) and as JSON
// values for the web agent (keys in ascending byte order). Every field is always written.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "grpc_exec/records.h"

namespace quelvar::grpc_exec {

// IPC reply text: compact JSON, keys in declaration order. Taken by value: texts move.
std::string to_ipc_text(GrpcResponse response);
std::string to_ipc_text(ReflectionResponse response);
std::string to_ipc_text(ReflectionMethod method);

// The same content as an ordered value (declaration order).
nlohmann::ordered_json to_ipc_value(GrpcResponse response);
nlohmann::ordered_json to_ipc_value(ReflectionResponse response);
nlohmann::ordered_json to_ipc_value(ReflectionMethod method);

// JSON values for the web agent's replies; nlohmann::json holds keys in ascending byte order.
nlohmann::json to_json_value(const GrpcResponse& response);
nlohmann::json to_json_value(const ReflectionResponse& response);
nlohmann::json to_json_value(const ReflectionMethod& method);

}  // namespace quelvar::grpc_exec
