// One gRPC call described by a GrpcRequest: connect, compile the pasted schema, convert the
// body and metadata, call under the time-out, and answer with a GrpcResponse.
#pragma once

#include <string>

#include <google/protobuf/descriptor.h>

#include "grpc_exec/records.h"
#include "support/result.h"

namespace quelvar::grpc_exec {

// The response, or the error text of a call that could not be made. Blocks the calling thread
// for the whole call; any number may run at once on different threads.
support::Result<GrpcResponse> execute(const GrpcRequest& request);

// The method, or "gRPC service {} not found" / "gRPC method {} not found on {}".
support::Result<const google::protobuf::MethodDescriptor*> find_method(
    const google::protobuf::DescriptorPool& pool, const std::string& service, const std::string& method);

}  // namespace quelvar::grpc_exec
