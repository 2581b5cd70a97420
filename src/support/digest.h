// Digests and their text: bytes as lowercase hexadecimal, and the SHA-256 digest of a text, for
// the web agent's stored tokens and folder sync's temporary names.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quelvar::support {

// Two lowercase hexadecimal digits per byte, in byte order.
std::string hex_text(std::span<const unsigned char> bytes);

// The SHA-256 digest of the text's bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view text);

}  // namespace quelvar::support
