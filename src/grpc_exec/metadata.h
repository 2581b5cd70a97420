// gRPC metadata both ways: the user's entries checked before grpc sees them (grpc++ aborts the
// process on entries its core refuses), and received metadata as HttpHeader lists.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <grpcpp/support/string_ref.h>

#include "grpc_exec/records.h"
#include "support/result.h"

namespace quelvar::grpc_exec {

// Keys trimmed and lower-cased, in order; "-bin" values as raw bytes (grpc Base64-encodes
// them). User "grpc-timeout" entries are dropped: the call's own deadline replaces them.
// The entries, or "Invalid gRPC metadata {}" with the quoted key.
support::Result<std::vector<std::pair<std::string, std::string>>> outgoing_metadata(
    const std::vector<HttpHeader>& entries);

// One header per value, "-bin" values in padded Base64, grpc-status, grpc-message and
// grpc-status-details-bin left out.
std::vector<HttpHeader> headers_from_metadata(
    const std::multimap<grpc::string_ref, grpc::string_ref>& metadata);

}  // namespace quelvar::grpc_exec
