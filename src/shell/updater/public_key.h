// The updater's public key: the minisign public-key file, given as one line of standard Base64
// so it fits a setting, parsed into the key id and the Ed25519 key the signatures must match.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quelvar::updater {

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<unsigned char, 32> key{};
};

// `setting` is the strict Base64 of the two lines "untrusted comment: minisign public key " + the
// key id in upper-case hex (minisign leaves out leading zeros; 16 digits at most), and the key
// line: Base64 of "Ed", the key id and the key. The comment's key id must be the key line's.
// Nothing when any of it is off.
std::optional<PublicKey> parse_public_key(std::string_view setting);

// A key id as minisign shows it: the bytes read as a little-endian number, 16 upper-case hex
// digits, so it can be compared with the comment line of a key file.
std::string key_id_hex(const KeyId& key_id);

}  // namespace quelvar::updater
