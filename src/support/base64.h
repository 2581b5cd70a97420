// Base64 in the standard alphabet of RFC 4648 ("+" and "/"): encoding with or without the "="
// padding, and two decoders that report malformed text as no value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelvar::support {

// Padded to a multiple of four characters.
std::string encode_base64(std::string_view bytes);

// The same without the trailing "=" characters.
std::string encode_base64_unpadded(std::string_view bytes);

// Strict: the length is a multiple of four, "=" only as the padding of the last group, the bits
// of the last character beyond the data zero, nothing outside the alphabet (no white space).
std::optional<std::string> decode_base64(std::string_view text);

// As strict, except that the trailing "=" characters may be missing (all or some of them).
std::optional<std::string> decode_base64_padding_optional(std::string_view text);

}  // namespace quelvar::support
