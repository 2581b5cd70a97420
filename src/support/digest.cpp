// Hexadecimal text of bytes, and SHA-256 through OpenSSL's one-shot digest.
#include "support/digest.h"

#include <openssl/evp.h>

#include <new>

namespace quelvar::support {

std::string hex_text(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = digits[bytes[i] >> 4];
    text[2 * i + 1] = digits[bytes[i] & 0x0f];
  }
  return text;
}

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest fails only when the library cannot allocate; a made-up digest could match a
  // stored one, so the failure goes up as what it is.
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
  return hex_text({digest, length});
}

}  // namespace quelvar::support
