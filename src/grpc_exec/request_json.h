// The strict pre-reading of request JSON before protobuf's own parser sees it: the text is
// checked, keys the message type does not define are dropped, and arrays are split.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "support/result.h"

namespace quelvar::grpc_exec {

// Compact JSON of the value without the keys `type` does not define (at any depth), or the
// reader's error text.
support::Result<std::string> known_fields_json(const google::protobuf::Descriptor* type, std::string_view text);

// The elements of a JSON array, each written back compact, or the reader's error text.
support::Result<std::vector<std::string>> split_json_array(std::string_view text);

}  // namespace quelvar::grpc_exec
