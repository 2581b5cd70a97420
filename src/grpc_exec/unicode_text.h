// Unicode white-space trimming and lower-casing of the short texts gRPC requests carry.
#pragma once

#include <string>
#include <string_view>

namespace quelvar::grpc_exec {

// The text without Unicode white space (the White_Space property) at either end.
std::string_view trim_unicode(std::string_view text);

// Unicode simple lower-casing; invalid UTF-8 becomes U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace quelvar::grpc_exec
