// Where a gRPC target points: the host and port read from the user's address text.
// Parsing only; connecting lives in grpc_exec/connect.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quelvar::grpc_exec {

struct TargetAddress {
  std::string host;  // IPv6 literals keep their brackets
  std::uint16_t port = 443;
};

// The address, or the user-facing error text.
support::Result<TargetAddress> parse_target(std::string_view target);

// "http://{host}:{port}"; every call on the channel carries this scheme and authority.
std::string endpoint_uri(const TargetAddress& address);

// True when the endpoint URI is one a client could connect to.
bool is_valid_endpoint_uri(std::string_view uri);

}  // namespace quelvar::grpc_exec
