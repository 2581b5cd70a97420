// Reading the updater's public-key setting, strictly: a key that is not exactly the minisign
// layout is refused when the context is built rather than when an update arrives.
#include "shell/updater/public_key.h"

#include <cstring>

#include "support/base64.h"

namespace quelvar::updater {

namespace {

constexpr std::string_view kCommentPrefix = "untrusted comment: minisign public key ";
constexpr std::size_t kSettingLength = 152;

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
  if (setting.size() != kSettingLength) return std::nullopt;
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
  if (comment.substr(kCommentPrefix.size()) != key_id_hex(key.key_id)) return std::nullopt;
  return key;
}

}  // namespace quelvar::updater
