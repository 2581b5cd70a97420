// Signature file parsing and the two verification paths. The prehashed path streams the file
// through BLAKE2b; the legacy path maps it, since Ed25519 over a message needs it whole.
#include "shell/updater/signature.h"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "support/base64.h"
#include "support/text.h"

namespace quelvar::updater {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Shared by three outcomes in verify_file: libsodium could not start, the file could not be read,
// or the signature is wrong.
constexpr std::string_view kDoesNotVerify =
    "The update signature does not verify against the public key";

// The next line of `text` without its "\n" or "\r\n" (the last line may have none); nothing
// when the text has ended.
std::optional<std::string_view> take_line(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  // find returns npos when no line end is left, and min turns that into the text's length. For
  // "ab" the end is 2, and the min below removes 2 characters rather than 3, since remove_prefix
  // must not go past the end.
  const std::size_t end = std::min(text.find('\n'), text.size());
  std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  // Only one "\r" is dropped, and only directly before the line end: "a\r\nb" yields "a" and
  // leaves "b" for the next call.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The static
// keeps that outcome for the life of the process, so a failure is not retried.
bool ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The BLAKE2b-512 of the file, read in pieces from its start; nothing when a read fails.
std::optional<std::array<unsigned char, 64>> blake2b_of(int fd) {
  crypto_generichash_state state;
  std::array<unsigned char, 64> digest{};
  // The null key of length 0 selects the unkeyed hash. The output length is part of the BLAKE2b
  // parameters, so it must be 64 here and in the final call.
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  std::vector<unsigned char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    // pread takes its own offset, so the descriptor's position is neither used nor moved, and
    // install_executable can copy from the same descriptor afterwards.
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    // An interrupted read took nothing, so it is repeated at the same offset.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

bool legacy_verifies(int fd, const SignatureFile& signature, const PublicKey& key) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of zero, so an empty file is verified as an empty message without a
  // mapping.
  if (size == 0) {
    return crypto_sign_verify_detached(signature.signature.data(), nullptr, 0, key.key.data()) == 0;
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return false;
  // The result is stored before the mapping is released, because the check reads the file through
  // it.
  const bool ok = crypto_sign_verify_detached(signature.signature.data(),
                                              static_cast<const unsigned char*>(mapped), size,
                                              key.key.data()) == 0;
  ::munmap(mapped, size);
  return ok;
}

}  // namespace

// Each take_line call advances `text`, so the four calls must stay in this order. The lines are
// views into the caller's text, and what is kept from them is copied into the result.
std::optional<SignatureFile> parse_signature_file(std::string_view text) {
  const auto untrusted = take_line(text);
  const auto signature_line = take_line(text);
  const auto trusted = take_line(text);
  const auto global_line = take_line(text);
  // Testing the fourth line covers the first three: once the text has ended, take_line keeps
  // returning nothing. That is what makes the dereferences here and below valid.
  if (!global_line || !untrusted->starts_with(kUntrustedPrefix) ||
      !trusted->starts_with(kTrustedPrefix)) {
    return std::nullopt;
  }
  // After four lines `text` holds only the remainder, where extra line ends are accepted and any
  // other character, even a space, refuses the file.
  for (const char c : text) {
    if (c != '\r' && c != '\n') return std::nullopt;
  }
  const auto signature_bytes = support::decode_base64(support::trim_white_space(*signature_line));
  const auto global_bytes = support::decode_base64(support::trim_white_space(*global_line));
  SignatureFile file;
  // 2 + 8 + 64 = 74 bytes: algorithm, key id, signature. The exact sizes are checked before the
  // memcpy calls below, which copy fixed lengths without looking at the source's.
  const std::size_t signature_size = 2 + file.key_id.size() + file.signature.size();
  if (!signature_bytes || signature_bytes->size() != signature_size || !global_bytes ||
      global_bytes->size() != file.global_signature.size()) {
    return std::nullopt;
  }
  const std::string_view algorithm = std::string_view(*signature_bytes).substr(0, 2);
  // The two names differ only in the case of the second letter, so the comparison must stay
  // case-sensitive.
  if (algorithm == "ED") {
    file.algorithm = SignatureAlgorithm::prehashed;
  } else if (algorithm == "Ed") {
    file.algorithm = SignatureAlgorithm::legacy;
  } else {
    return std::nullopt;
  }
  std::memcpy(file.key_id.data(), signature_bytes->data() + 2, file.key_id.size());
  std::memcpy(file.signature.data(), signature_bytes->data() + 2 + file.key_id.size(),
              file.signature.size());
  // Kept exactly as written, without trimming, because the global signature is computed over these
  // bytes and one lost space would make it fail.
  file.trusted_comment = std::string(trusted->substr(kTrustedPrefix.size()));
  std::memcpy(file.global_signature.data(), global_bytes->data(), file.global_signature.size());
  return file;
}

// The key ids are compared first, before the file is read, so a signature by another key gets its
// own sentence. The id only selects the message; acceptance rests on the two signature checks
// below, and both must pass.
support::Status verify_file(int fd, const SignatureFile& signature, const PublicKey& key) {
  if (signature.key_id != key.key_id) {
    return support::Failure{"The update signature was made with another key (key id " +
                            key_id_hex(signature.key_id) + ", expected " + key_id_hex(key.key_id) +
                            ")"};
  }
  if (!ensure_sodium()) return support::Failure{std::string(kDoesNotVerify)};
  bool verified = false;
  if (signature.algorithm == SignatureAlgorithm::prehashed) {
    const auto digest = blake2b_of(fd);
    // A failed read leaves `digest` empty, and the && then stops before it is dereferenced, so the
    // file counts as not verified.
    verified = digest && crypto_sign_verify_detached(signature.signature.data(), digest->data(),
                                                     digest->size(), key.key.data()) == 0;
  } else {
    verified = legacy_verifies(fd, signature, key);
  }
  if (!verified) return support::Failure{std::string(kDoesNotVerify)};

  // The global signature covers the file signature followed by the trusted comment, so the
  // comment (with its timestamp and file name) cannot be swapped between releases.
  std::string signed_text(reinterpret_cast<const char*>(signature.signature.data()),
                          signature.signature.size());
  // Only the 64 signature bytes go in front of the comment, not the algorithm or the key id from
  // the same Base64 line. A 20-character comment gives 84 signed bytes.
  signed_text += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_text.data()),
                                  signed_text.size(), key.key.data()) != 0) {
    return support::Failure{"The update signature's trusted comment does not verify"};
  }
  return {};
}

}  // namespace quelvar::updater
