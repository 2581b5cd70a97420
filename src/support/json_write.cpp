// Compact JSON writing over both nlohmann value types. The walk keeps its own stack, so a deeply
// nested value cannot exhaust the thread's stack.
#include "support/json_write.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/utf8.h"

namespace quelvar::support {
namespace {

// 0: copied as it is; 1: written as an escape; 2: first byte of a multi-byte (or invalid) sequence.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 32; ++c) table[c] = 1;
  table['"'] = 1;
  table['\\'] = 1;
  for (int c = 0x80; c < 256; ++c) table[c] = 2;
  return table;
}();

// True when none of the eight bytes in `w` needs attention: no control, quote, backslash or
// non-ASCII byte. Long plain runs, such as Base64 bodies, are then copied eight bytes a step.
bool plain_word(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
  return ((w & kHigh) | below_space | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\'))) == 0;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf";
    return;
  }
  // Scientific form gives the shortest round-trip digits without printing a large double's
  // exact binary expansion, as the fixed form may; the layout below makes it plain decimal.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::size_t i = 0;
  if (text[i] == '-') {
    out += '-';
    ++i;
  }
  // "d.ddde+XX" or "de-XX": the digits without the point, then the exponent.
  const std::size_t e = text.find('e');
  char digit_buffer[32];
  std::size_t digit_count = 0;
  for (std::size_t k = i; k < e; ++k) {
    if (text[k] != '.') digit_buffer[digit_count++] = text[k];
  }
  const std::string_view digits(digit_buffer, digit_count);
  const char* exponent_text = text.data() + e + 1;
  if (*exponent_text == '+') ++exponent_text;
  int exponent = 0;
  std::from_chars(exponent_text, text.data() + text.size(), exponent);
  // The value is 0.DIGITS times ten to the power `point`.
  const long point = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point < count) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  }
}

template <class Json>
bool append_scalar(std::string& out, const Json& value) {
  using nlohmann::detail::value_t;
  switch (value.type()) {
    case value_t::null:
    case value_t::discarded:
      out += "null";
      return true;
    case value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return true;
    case value_t::string:
      append_json_string(out, value.template get_ref<const std::string&>());
      return true;
    case value_t::number_integer:
    case value_t::number_unsigned: {
      char buffer[24];
      const auto result = value.type() == value_t::number_integer
                              ? std::to_chars(buffer, buffer + sizeof buffer, value.template get<std::int64_t>())
                              : std::to_chars(buffer, buffer + sizeof buffer, value.template get<std::uint64_t>());
      out.append(buffer, result.ptr);
      return true;
    }
    case value_t::number_float: {
      const double number = value.template get<double>();
      if (std::isfinite(number)) {
        append_double(out, number);
      } else {
        out += "null";
      }
      return true;
    }
    case value_t::binary: {
      // Never built by this program; written as the array of its bytes so the text stays JSON.
      out += '[';
      bool first = true;
      for (const std::uint8_t byte : value.get_binary()) {
        if (!first) out += ',';
        first = false;
        out += std::to_string(byte);
      }
      out += ']';
      return true;
    }
    case value_t::object:
    case value_t::array:
      return false;
  }
  out += "null";
  return true;
}

template <class Json>
void append_value(std::string& out, const Json& root) {
  using ObjectIt = typename Json::object_t::const_iterator;
  using ArrayIt = typename Json::array_t::const_iterator;
  struct Frame {
    bool is_object;
    bool first = true;
    ObjectIt object_it{}, object_end{};
    ArrayIt array_it{}, array_end{};
  };
  std::vector<Frame> stack;

  // Writes a scalar at once, or opens a container and pushes its frame.
  const auto enter = [&](const Json& value) {
    if (append_scalar(out, value)) return;
    Frame frame{value.is_object()};
    if (frame.is_object) {
      const auto& object = value.template get_ref<const typename Json::object_t&>();
      frame.object_it = object.begin();
      frame.object_end = object.end();
      out += '{';
    } else {
      const auto& array = value.template get_ref<const typename Json::array_t&>();
      frame.array_it = array.begin();
      frame.array_end = array.end();
      out += '[';
    }
    stack.push_back(frame);
  };

  enter(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.is_object) {
      if (frame.object_it == frame.object_end) {
        out += '}';
        stack.pop_back();
        continue;
      }
      if (!frame.first) out += ',';
      frame.first = false;
      const auto& entry = *frame.object_it++;
      append_json_string(out, entry.first);
      out += ':';
      enter(entry.second);  // may grow the stack: `frame` is not used after this
    } else {
      if (frame.array_it == frame.array_end) {
        out += ']';
        stack.pop_back();
        continue;
      }
      if (!frame.first) out += ',';
      frame.first = false;
      enter(*frame.array_it++);
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Room for the plain case at once, with slack so the rest of the record fits too.
  if (out.capacity() - out.size() < size + 2) out.reserve(out.size() + size + size / 8 + 64);
  out += '"';
  std::size_t i = 0;
  while (i < size) {
    const std::size_t start = i;
    for (std::uint64_t word; i + 8 <= size; i += 8) {
      std::memcpy(&word, bytes + i, sizeof word);
      if (!plain_word(word)) break;
    }
    while (i < size && kByteClass[bytes[i]] == 0) ++i;
    out.append(text.data() + start, i - start);
    if (i == size) break;
    if (kByteClass[bytes[i]] == 1) {
      append_escape(out, bytes[i]);
      ++i;
      continue;
    }
    std::size_t next = i;
    if (decode_utf8(text, next)) {
      out.append(text.data() + i, next - i);
    } else {
      out += "\xEF\xBF\xBD";
    }
    i = next;
  }
  out += '"';
}

std::string format_double(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

void append_json(std::string& out, const nlohmann::ordered_json& value) { append_value(out, value); }
void append_json(std::string& out, const nlohmann::json& value) { append_value(out, value); }

std::string write_json(const nlohmann::ordered_json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string write_json(const nlohmann::json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

}  // namespace quelvar::support
