// The body and flattened forms: our own tokenizer over bytes, so keys keep their text order,
// repeated keys can be refused and every message can say where reading stopped.
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "support/json_read.h"
#include "support/utf8.h"

namespace quelvar::support {
namespace {

using Kind = Token::Kind;

constexpr int kMaxDepth = 127;  // levels of arrays and objects; the next one fails

// Bytes a string holds as they are: printable ASCII other than the quote and the backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a well-formed JSON number that std::from_chars finds out of range is too large (as
// opposed to too small, which reads as zero): its leading digit stands at 10^0 or above.
bool overflows(std::string_view number) {
  long long order = 0;  // decimal order of the first non-zero digit
  bool seen_nonzero = false;
  bool after_point = false;
  std::size_t i = number.front() == '-' ? 1 : 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    const char c = number[i];
    if (c == '.') {
      after_point = true;
    } else if (!seen_nonzero) {
      if (c != '0') seen_nonzero = true;
      if (after_point) --order;
    } else if (!after_point) {
      ++order;
    }
  }
  long long exponent = 0;
  bool negative_exponent = false;
  if (i < number.size()) {
    ++i;
    if (number[i] == '+' || number[i] == '-') negative_exponent = number[i++] == '-';
    for (; i < number.size(); ++i) {
      exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
    }
  }
  return order + (negative_exponent ? -exponent : exponent) >= 0;
}

struct Entry {
  std::string key;
  std::size_t value_begin;  // offset of the value's first byte in the document
};

class BodySource final : public ValueSource {
 public:
  explicit BodySource(std::string_view bytes) : in_(bytes) {}
  // The entries of an enclosing object set aside, shown as one object; every failure is placed
  // after `fail_at` bytes (the enclosing object's closing brace).
  BodySource(std::string_view bytes, std::vector<Entry> entries, std::size_t fail_at)
      : in_(bytes), buffered_(true), entries_(std::move(entries)), fail_at_(fail_at) {}

  Result<Token> begin_value() override { return start_value(true); }

  Result<bool> next_element() override {
    const std::size_t n = in_.size();
    skip_ws();
    if (pos_ >= n) return fail_after(n, "EOF while parsing a list");
    if (in_[pos_] == ']') {
      ++pos_;
      --depth_;
      return false;
    }
    if (first_[depth_]) {
      first_[depth_] = false;
      return true;
    }
    if (in_[pos_] != ',') return fail_on_byte("expected `,` or `]`");
    ++pos_;
    skip_ws();
    if (pos_ >= n) return fail_after(n, "EOF while parsing a value");
    if (in_[pos_] == ']') return fail_on_byte("trailing comma");
    return true;
  }

  Result<std::optional<std::string>> next_key() override {
    std::string key;
    auto more = advance_key(&key);
    if (!more) return std::move(more).failure();
    if (!*more) return std::optional<std::string>();
    return std::optional<std::string>(std::move(key));
  }

  Status skip_value() override {
    if (at_buffer_level()) return {};  // the next key jumps to the next entry
    return skip_one();
  }

  Status buffer_value(std::string key) override {
    if (colon_pending_) {
      if (Status status = take_colon(); !status) return status;
    }
    skip_ws();
    const std::size_t begin = pos_;
    if (Status status = skip_one(); !status) return status;
    kept_.push_back({std::move(key), begin});
    return {};
  }

  std::size_t buffered_count() const override { return kept_.size(); }

  std::unique_ptr<ValueSource> take_buffered(std::size_t mark) override {
    std::vector<Entry> entries(std::make_move_iterator(kept_.begin() + static_cast<long>(mark)),
                               std::make_move_iterator(kept_.end()));
    kept_.resize(mark);
    return std::make_unique<BodySource>(in_, std::move(entries), buffered_ ? fail_at_ : pos_);
  }

  Failure wrong_type(const Token& found, std::string_view expected) override {
    // The value's last byte is where its type is known wrong: pass over the rest first.
    if (found.kind == Kind::array || found.kind == Kind::object) {
      if (Status status = skip_rest(); !status) return std::move(status).failure();
    }
    return fail("invalid type: " + found_text(found) + ", expected " + std::string(expected));
  }

  Failure too_many_elements(std::size_t read) override {
    if (!buffered_) return fail_on_byte("trailing characters");
    std::size_t count = read;
    for (;;) {
      if (Status status = skip_one(); !status) return std::move(status).failure();
      ++count;
      auto more = next_element();
      if (!more) return std::move(more).failure();
      if (!*more) break;
    }
    return fail("invalid length " + std::to_string(count) + ", expected " + std::to_string(read) +
                (read == 1 ? " element" : " elements") + " in sequence");
  }

  Failure fail(std::string message) override { return fail_after(pos_, std::move(message)); }

  Status finish() {
    skip_ws();
    if (pos_ < in_.size()) return fail_on_byte("trailing characters");
    return {};
  }

 private:
  bool at_buffer_level() const { return buffered_ && depth_ == 1; }

  // The message with the position after `consumed` bytes: the line counted from 1 and the
  // number of bytes read on it, so the column names the last byte read.
  Failure fail_after(std::size_t consumed, std::string message) const {
    if (buffered_) consumed = fail_at_;
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < consumed; ++i) {
      if (in_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    message += " at line " + std::to_string(line) + " column " + std::to_string(consumed - line_start);
    return Failure{std::move(message)};
  }
  // The byte at pos_ is the one that showed the fault.
  Failure fail_on_byte(std::string message) const { return fail_after(pos_ + 1, std::move(message)); }

  void skip_ws() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }

  Status take_colon() {
    colon_pending_ = false;
    skip_ws();
    if (pos_ >= in_.size()) return fail_after(in_.size(), "EOF while parsing an object");
    if (in_[pos_] != ':') return fail_on_byte("expected `:`");
    ++pos_;
    return {};
  }

  // The next key into `key` (when given), or false after the object's end. The colon after
  // the key is left for the value, so a repeated key is reported right after its quote.
  Result<bool> advance_key(std::string* key) {
    if (at_buffer_level()) {
      if (next_entry_ == entries_.size()) {
        depth_ = 0;
        return false;
      }
      Entry& entry = entries_[next_entry_++];
      pos_ = entry.value_begin;
      if (key) *key = entry.key;
      return true;
    }
    const std::size_t n = in_.size();
    skip_ws();
    if (pos_ >= n) return fail_after(n, "EOF while parsing an object");
    if (in_[pos_] == '}') {
      ++pos_;
      --depth_;
      return false;
    }
    if (first_[depth_]) {
      first_[depth_] = false;
    } else {
      if (in_[pos_] != ',') return fail_on_byte("expected `,` or `}`");
      ++pos_;
      skip_ws();
      if (pos_ >= n) return fail_after(n, "EOF while parsing a value");
      if (in_[pos_] == '}') return fail_on_byte("trailing comma");
    }
    if (in_[pos_] != '"') return fail_on_byte("key must be a string");
    ++pos_;
    if (Status status = scan_string(key); !status) return std::move(status).failure();
    colon_pending_ = true;
    return true;
  }

  Result<Token> start_value(bool keep_text) {
    Token token;
    if (buffered_ && !virtual_begun_) {
      virtual_begun_ = true;
      depth_ = 1;
      object_[1] = true;
      token.kind = Kind::object;
      return token;
    }
    if (colon_pending_) {
      if (Status status = take_colon(); !status) return std::move(status).failure();
    }
    skip_ws();
    if (pos_ >= in_.size()) return fail_after(in_.size(), "EOF while parsing a value");
    const char c = in_[pos_];
    switch (c) {
      case '"':
        ++pos_;
        token.kind = Kind::string;
        if (Status status = scan_string(keep_text ? &token.text : nullptr); !status) {
          return std::move(status).failure();
        }
        return token;
      case '[':
      case '{':
        ++pos_;
        if (depth_ >= kMaxDepth) return fail_after(pos_, "recursion limit exceeded");
        ++depth_;
        first_[depth_] = true;
        object_[depth_] = c == '{';
        token.kind = c == '{' ? Kind::object : Kind::array;
        return token;
      case 't':
        token.kind = Kind::boolean;
        token.boolean = true;
        return literal("true", std::move(token));
      case 'f':
        token.kind = Kind::boolean;
        return literal("false", std::move(token));
      case 'n':
        return literal("null", std::move(token));
      default:
        if (c == '-' || is_digit(c)) return scan_number();
        return fail_on_byte("expected value");
    }
  }

  Result<Token> literal(std::string_view word, Token token) {
    for (char c : word) {
      if (pos_ >= in_.size()) return fail_after(in_.size(), "EOF while parsing a value");
      if (in_[pos_] != c) return fail_on_byte("expected value");
      ++pos_;
    }
    return token;
  }

  // Digits after a sign, a point or an exponent letter; at least one.
  Status scan_digits() {
    if (pos_ >= in_.size()) return fail_after(in_.size(), "EOF while parsing a value");
    if (!is_digit(in_[pos_])) return fail_on_byte("invalid number");
    while (pos_ < in_.size() && is_digit(in_[pos_])) ++pos_;
    return {};
  }

  Result<Token> scan_number() {
    const std::size_t n = in_.size();
    const std::size_t start = pos_;
    const bool negative = in_[pos_] == '-';
    if (negative) ++pos_;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (pos_ < n && in_[pos_] == '0') {
      ++pos_;
      if (pos_ < n && is_digit(in_[pos_])) return fail_on_byte("invalid number");
    } else {
      const std::size_t digits = pos_;
      if (Status status = scan_digits(); !status) return std::move(status).failure();
      for (std::size_t i = digits; i < pos_; ++i) {
        const auto d = static_cast<std::uint64_t>(in_[i] - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
        magnitude = magnitude * 10 + d;
      }
    }
    bool integral = true;
    if (pos_ < n && in_[pos_] == '.') {
      integral = false;
      ++pos_;
      if (Status status = scan_digits(); !status) return std::move(status).failure();
    }
    if (pos_ < n && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < n && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (Status status = scan_digits(); !status) return std::move(status).failure();
    }

    Token token;
    token.text = std::string(in_.substr(start, pos_ - start));  // the lexeme, for writers that keep it
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;  // of the lowest int64
    if (integral && !overflow && (!negative || magnitude == 0)) {
      token.kind = Kind::unsigned_integer;  // -0 too: it reads as 0
      token.unsigned_value = magnitude;
      return token;
    }
    if (integral && !overflow && magnitude <= kMinMagnitude) {
      token.kind = Kind::negative_integer;
      token.negative_value = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                        : -static_cast<std::int64_t>(magnitude);
      return token;
    }
    // A fraction, an exponent or an integer beyond 64 bits: a double, as the IPC form has it.
    token.kind = Kind::floating;
    const std::string_view text = token.text;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), token.floating_value);
    if (result.ec == std::errc::result_out_of_range) {
      if (overflows(text)) return fail_after(pos_, "invalid number");
      token.floating_value = negative ? -0.0 : 0.0;
    }
    return token;
  }

  Status scan_hex4(char32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= in_.size()) return fail_after(in_.size(), "EOF while parsing a string");
      const int h = hex_value(in_[pos_]);
      if (h < 0) return fail_on_byte("invalid escape");
      out = out * 16 + static_cast<char32_t>(h);
      ++pos_;
    }
    return {};
  }

  // After a backslash.
  Status scan_escape(std::string* out) {
    if (pos_ >= in_.size()) return fail_after(in_.size(), "EOF while parsing a string");
    const char e = in_[pos_++];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': {
        char32_t code = 0;
        if (Status status = scan_hex4(code); !status) return status;
        if (code >= 0xDC00 && code <= 0xDFFF) return fail_after(pos_, "invalid unicode code point");
        if (code >= 0xD800 && code <= 0xDBFF) {
          for (char c : {'\\', 'u'}) {
            if (pos_ >= in_.size()) return fail_after(in_.size(), "EOF while parsing a string");
            if (in_[pos_] != c) return fail_on_byte("invalid unicode code point");
            ++pos_;
          }
          char32_t low = 0;
          if (Status status = scan_hex4(low); !status) return status;
          if (low < 0xDC00 || low > 0xDFFF) return fail_after(pos_, "invalid unicode code point");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) append_utf8(*out, code);
        return {};
      }
      default:
        return fail_after(pos_, "invalid escape");
    }
    if (out) out->push_back(plain);
    return {};
  }

  // After the opening quote, up to and with the closing one.
  Status scan_string(std::string* out) {
    const std::size_t n = in_.size();
    for (;;) {
      const std::size_t run = pos_;
      bool invalid = false;
      for (;;) {
        while (pos_ < n && kPlainByte[static_cast<unsigned char>(in_[pos_])]) ++pos_;
        if (pos_ >= n || static_cast<unsigned char>(in_[pos_]) < 0x80) break;
        std::size_t next = pos_;
        if (!decode_utf8(in_, next)) {
          invalid = true;
          break;
        }
        pos_ = next;
      }
      if (out && pos_ > run) out->append(in_.data() + run, pos_ - run);
      if (invalid) return fail_on_byte("invalid unicode code point");
      if (pos_ >= n) return fail_after(n, "EOF while parsing a string");
      const char c = in_[pos_];
      if (c == '"') {
        ++pos_;
        return {};
      }
      if (c != '\\') return fail_on_byte("control character (\\u0000-\\u001F) found while parsing a string");
      ++pos_;
      if (Status status = scan_escape(out); !status) return status;
    }
  }

  Status skip_one() {
    auto token = start_value(false);
    if (!token) return std::move(token).failure();
    if (token->kind == Kind::array || token->kind == Kind::object) return skip_rest();
    return {};
  }

  // Inside an array or object at depth_: reads on to its end, without recursion.
  Status skip_rest() {
    const int outer = depth_ - 1;
    while (depth_ > outer) {
      auto more = object_[depth_] ? advance_key(nullptr) : next_element();
      if (!more) return std::move(more).failure();
      if (!*more) continue;
      auto token = start_value(false);  // an array or object begun here is walked by this loop
      if (!token) return std::move(token).failure();
    }
    return {};
  }

  std::string_view in_;
  std::size_t pos_ = 0;  // bytes consumed
  int depth_ = 0;
  bool colon_pending_ = false;
  std::array<bool, kMaxDepth + 1> first_{};   // no element or key read yet at this depth
  std::array<bool, kMaxDepth + 1> object_{};  // the container at this depth is an object

  bool buffered_ = false;  // showing entries set aside, as one object at depth 1
  bool virtual_begun_ = false;
  std::vector<Entry> entries_;
  std::size_t next_entry_ = 0;
  std::size_t fail_at_ = 0;

  std::vector<Entry> kept_;  // entries set aside by buffer_value
};

}  // namespace

Status read_body(std::string_view bytes, const ReadFn& read) {
  BodySource source(bytes);
  if (Status status = read(source); !status) return status;
  return source.finish();
}

}  // namespace quelvar::support
