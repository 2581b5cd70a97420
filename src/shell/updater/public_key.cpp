// Reading the updater's public-key setting, strictly: a key that is not exactly the minisign
// layout is refused when the context is built rather than when an update arrives.
#include "shell/updater/public_key.h"

#include <cstring>

#include "support/base64.h"

namespace quelvar::updater {

namespace {

constexpr std::string_view kCommentPrefix = "untrusted comment: minisign public key ";

// minisign writes the key id in upper-case hex without leading zeros; a padded id is accepted too.
bool names_key_id(std::string_view comment_id, const std::string& key_id) {
  if (comment_id.empty() || comment_id.size() > key_id.size()) return false;
  for (const char c : comment_id) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  const auto significant = [](std::string_view hex) {
    const std::size_t first = hex.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view("0") : hex.substr(first);
  };
  return significant(comment_id) == significant(key_id);
}

}  // namespace

std::string key_id_hex(const KeyId& key_id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::size_t i = key_id.size(); i-- > 0;) {
    hex += kDigits[key_id[i] >> 4];
    hex += kDigits[key_id[i] & 15];
  }
  return hex;
}

std::optional<PublicKey> parse_public_key(std::string_view setting) {
  const std::optional<std::string> file = support::decode_base64(setting);
  if (!file || !file->ends_with('\n')) return std::nullopt;
  const std::string_view text(*file);
  const std::size_t newline = text.find('\n');
  const std::string_view comment = text.substr(0, newline);
  const std::string_view key_line = text.substr(newline + 1, text.size() - newline - 2);
  if (!comment.starts_with(kCommentPrefix) || key_line.find('\n') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::string> key_bytes = support::decode_base64(key_line);
  PublicKey key;
  if (!key_bytes || key_bytes->size() != 2 + key.key_id.size() + key.key.size() ||
      !key_bytes->starts_with("Ed")) {
    return std::nullopt;
  }
  std::memcpy(key.key_id.data(), key_bytes->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), key_bytes->data() + 2 + key.key_id.size(), key.key.size());
  if (!names_key_id(comment.substr(kCommentPrefix.size()), key_id_hex(key.key_id))) return std::nullopt;
  return key;
}

}  // namespace quelvar::updater
