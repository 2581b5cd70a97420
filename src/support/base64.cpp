// Table-driven Base64 writing straight into a string sized once, so a 20 MiB body costs one
// allocation and one pass.
#include "support/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quelvar::support {
namespace {

// Converts bytes to Base64 and back; the public functions only choose the padding rule for one
// shared encoder and one shared decoder. Both work out the exact output size first and then write
// through a raw pointer, so the size formulas and the loops must change together. The decoder
// returns nothing on any malformed input, never a partial result.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Real values end at 63, so the top bit marks a bad letter, and several lookups can be ORed and
// tested once.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> kDecode = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}();

// Two alphabet letters for every 12-bit value, so each three input bytes take two lookups.
const std::array<std::uint16_t, 4096>& pair_table() {
  // Built on the first call, once even if several threads arrive together, and only read
  // afterwards.
  static const std::array<std::uint16_t, 4096> table = [] {
    std::array<std::uint16_t, 4096> pairs{};
    for (std::size_t v = 0; v < 4096; ++v) {
      const char letters[2] = {kAlphabet[v >> 6], kAlphabet[v & 0x3F]};
      // Copied as bytes here and again in encode, so the letters keep their order whatever the
      // machine's byte order.
      std::memcpy(&pairs[v], letters, 2);
    }
    return pairs;
  }();
  return table;
}

std::string encode(std::string_view bytes, bool padded) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::size_t whole = size / 3;
  const std::size_t rest = size % 3;
  // One left-over byte takes two letters and two take three: 4 bytes give 8 characters padded, 6
  // unpadded.
  std::string out(whole * 4 + (rest == 0 ? 0 : padded ? 4 : rest + 1), '\0');
  char* o = out.data();
  const auto& pairs = pair_table();
  for (std::size_t g = 0; g < whole; ++g, in += 3, o += 4) {
    // "Man" is 0x4D616E: its halves 0x4D6 and 0x16E look up "TW" and "Fu".
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    std::memcpy(o, &pairs[v >> 12], 2);
    std::memcpy(o + 2, &pairs[v & 0xFFF], 2);
  }
  if (rest != 0) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (rest == 2 ? std::uint32_t{in[1]} << 8 : 0);
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 0x3F];
    if (rest == 2) o[2] = kAlphabet[(v >> 6) & 0x3F];
    if (padded) {
      if (rest == 1) o[2] = '=';
      o[3] = '=';
    }
  }
  return out;
}

std::optional<std::string> decode(std::string_view text, bool padding_required) {
  const std::size_t size = text.size();
  // Counting stops at three, already more than a text may end with.
  std::size_t padding = 0;
  while (padding < size && padding < 3 && text[size - 1 - padding] == '=') ++padding;
  const std::size_t data = size - padding;
  const std::size_t rest = data % 4;
  // A single left-over letter carries 6 bits, too few for a byte.
  if (padding > 2 || rest == 1) return std::nullopt;
  // Where padding is optional it may be missing or incomplete but must fit its group: "QQ", "QQ="
  // and "QQ==" pass, "QUI==" does not.
  if (padding_required ? size % 4 != 0 : padding > 0 && (rest == 0 || rest + padding > 4)) {
    return std::nullopt;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::string out(data / 4 * 3 + (rest == 0 ? 0 : rest - 1), '\0');
  char* o = out.data();
  for (std::size_t g = 0; g < data / 4; ++g, in += 4, o += 3) {
    const std::uint8_t a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]], d = kDecode[in[3]];
    // Also catches "=" before the end, as it is not in the alphabet.
    if ((a | b | c | d) & 0x80) return std::nullopt;
    const std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
    o[0] = static_cast<char>(v >> 16);
    o[1] = static_cast<char>(v >> 8);
    o[2] = static_cast<char>(v);
  }
  if (rest != 0) {
    const std::uint8_t a = kDecode[in[0]], b = kDecode[in[1]], c = rest == 3 ? kDecode[in[2]] : 0;
    if ((a | b | c) & 0x80) return std::nullopt;
    // "QQ" gives 0x410000, the byte "A"; "QR" gives 0x411000, whose stray low bits get it refused.
    const std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6);
    // Bits beyond the data must be zero, so that every byte string has one spelling.
    if ((rest == 2 ? v & 0xFFFF : v & 0xFF) != 0) return std::nullopt;
    o[0] = static_cast<char>(v >> 16);
    if (rest == 3) o[1] = static_cast<char>(v >> 8);
  }
  return out;
}

}  // namespace

std::string encode_base64(std::string_view bytes) { return encode(bytes, true); }
std::string encode_base64_unpadded(std::string_view bytes) { return encode(bytes, false); }
std::optional<std::string> decode_base64(std::string_view text) { return decode(text, true); }
std::optional<std::string> decode_base64_padding_optional(std::string_view text) { return decode(text, false); }

}  // namespace quelvar::support
