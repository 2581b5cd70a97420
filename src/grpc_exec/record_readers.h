// Reading the gRPC request records: the IPC form (the shell's parsed argument) and the body
// form (an agent request body). Every key is optional.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "grpc_exec/records.h"
#include "support/json_read.h"
#include "support/result.h"

namespace quelvar::grpc_exec {

const support::Shape<GrpcRequest>& grpc_request_shape();
const support::Shape<ReflectionRequest>& reflection_request_shape();

support::Result<GrpcRequest> read_grpc_request(const nlohmann::json& value);
support::Result<GrpcRequest> read_grpc_request_body(std::string_view bytes);
support::Result<ReflectionRequest> read_reflection_request(const nlohmann::json& value);
support::Result<ReflectionRequest> read_reflection_request_body(std::string_view bytes);

}  // namespace quelvar::grpc_exec
