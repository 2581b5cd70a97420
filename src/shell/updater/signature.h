// Minisign signature files and their verification with libsodium: the prehashed form ("ED",
// over the BLAKE2b-512 of the file) and the legacy one ("Ed", over the file itself), both with
// the global signature that binds the trusted comment.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shell/updater/public_key.h"
#include "support/result.h"

namespace quelvar::updater {

enum class SignatureAlgorithm { prehashed, legacy };

struct SignatureFile {
  SignatureAlgorithm algorithm = SignatureAlgorithm::prehashed;
  KeyId key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, 64> global_signature{};
};

// The whole text of a signature file: "untrusted comment: ..." line, Base64 of the algorithm,
// key id and signature, "trusted comment: ..." line, Base64 of the global signature, then
// nothing but line ends. Lines may end in "\r\n", the last one in nothing. Nothing when the
// text is not that.
std::optional<SignatureFile> parse_signature_file(std::string_view text);

// Verifies the file open at `fd` (read from its start, not moved into memory) against the
// signature and the key. Success when both signatures verify, else the sentence:
// "The update signature was made with another key (key id {hex}, expected {hex})",
// "The update signature does not verify against the public key" or
// "The update signature's trusted comment does not verify" (a failed read gives the second).
support::Status verify_file(int fd, const SignatureFile& signature, const PublicKey& key);

inline constexpr std::string_view kMalformedSignature = "The update signature is malformed";

}  // namespace quelvar::updater
