// Unicode lower-casing of the short texts gRPC requests carry (metadata keys).
#pragma once

#include <string>
#include <string_view>

namespace quelvar::grpc_exec {

// Unicode lower-casing; invalid UTF-8 becomes U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace quelvar::grpc_exec
