// The reading path shared by every record and every form: what a field takes, how objects and
// arrays become records, and how messages name what was found.
#include "support/json_read.h"

#include <cassert>
#include <limits>

#include "support/json_write.h"
#include "support/quoted.h"

namespace quelvar::support {
namespace {

using Kind = Token::Kind;

Status read_unsigned(ValueSource& source, std::uint64_t& out, std::uint64_t max,
                     std::string_view taken) {
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  const bool in_range = token->kind == Kind::unsigned_integer && token->unsigned_value <= max;
  if (token->kind == Kind::negative_integer || (token->kind == Kind::unsigned_integer && !in_range)) {
    return source.fail("invalid value: " + found_text(*token) + ", expected " + std::string(taken));
  }
  if (!in_range) return source.wrong_type(*token, taken);
  out = token->unsigned_value;
  return {};
}

std::string count_text(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string missing(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

Status read_object(ValueSource& source, const RecordSpec& spec, void* record) {
  const auto& fields = spec.fields;
  std::uint64_t seen = 0;
  bool flattens = false;
  for (const auto& field : fields) flattens = flattens || field.flattened;
  const std::size_t mark = source.buffered_count();

  for (;;) {
    auto key = source.next_key();
    if (!key) return std::move(key).failure();
    if (!*key) break;
    std::string& name = **key;
    std::size_t index = 0;
    while (index < fields.size() && (fields[index].flattened || fields[index].key != name)) ++index;
    Status status;
    if (index < fields.size()) {
      if (seen & (std::uint64_t{1} << index)) {
        return source.fail("duplicate field `" + name + "`");
      }
      seen |= std::uint64_t{1} << index;
      status = fields[index].read(source, record);
    } else if (flattens) {
      status = source.buffer_value(std::move(name));
    } else {
      status = source.skip_value();
    }
    if (!status) return status;
  }

  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& field = fields[i];
    if (field.flattened) {
      auto buffered = source.take_buffered(mark);
      if (Status status = field.read(*buffered, record); !status) return status;
    } else if (!(seen & (std::uint64_t{1} << i)) && field.presence == Presence::required) {
      return source.fail(missing(field.key));
    }
  }
  return {};
}

Status read_array(ValueSource& source, const RecordSpec& spec, void* record) {
  const auto& fields = spec.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto more = source.next_element();
    if (!more) return std::move(more).failure();
    if (!*more) {
      for (std::size_t j = i; j < fields.size(); ++j) {
        if (fields[j].presence == Presence::required) {
          return source.fail("invalid length " + std::to_string(i) + ", expected " + spec.expected +
                             " with " + count_text(fields.size(), "element"));
        }
      }
      return {};
    }
    if (Status status = fields[i].read(source, record); !status) return status;
  }
  auto more = source.next_element();
  if (!more) return std::move(more).failure();
  if (*more) return source.too_many_elements(fields.size());
  return {};
}

}  // namespace

std::string found_text(const Token& token) {
  switch (token.kind) {
    case Kind::null: return "null";
    case Kind::boolean: return token.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer: return "integer `" + std::to_string(token.unsigned_value) + "`";
    case Kind::negative_integer: return "integer `" + std::to_string(token.negative_value) + "`";
    case Kind::floating: return "floating point `" + format_double(token.floating_value) + "`";
    case Kind::string: return "string " + quoted_form(token.text);
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  return "null";
}

Status read_text(ValueSource& source, std::string& out) {
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  if (token->kind != Kind::string) return source.wrong_type(*token, "a string");
  out = std::move(token->text);
  return {};
}

Status read_boolean(ValueSource& source, bool& out) {
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  if (token->kind != Kind::boolean) return source.wrong_type(*token, "a boolean");
  out = token->boolean;
  return {};
}

Status read_uint64(ValueSource& source, std::uint64_t& out) {
  return read_unsigned(source, out, std::numeric_limits<std::uint64_t>::max(), "uint64_t");
}

Status read_size(ValueSource& source, std::size_t& out) {
  std::uint64_t value = 0;
  Status status = read_unsigned(source, value, std::numeric_limits<std::size_t>::max(), "size_t");
  if (status) out = static_cast<std::size_t>(value);
  return status;
}

Status read_list(ValueSource& source, const ReadFn& read_element) {
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  if (token->kind != Kind::array) return source.wrong_type(*token, "a sequence");
  for (;;) {
    auto more = source.next_element();
    if (!more) return std::move(more).failure();
    if (!*more) return {};
    if (Status status = read_element(source); !status) return status;
  }
}

Status read_texts(ValueSource& source, std::vector<std::string>& out) {
  return read_list(source, [&](ValueSource& element) { return read_text(element, out.emplace_back()); });
}

Status read_record(ValueSource& source, const RecordSpec& spec, void* record) {
  assert(spec.fields.size() <= 64);
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  if (token->kind == Kind::object) return read_object(source, spec, record);
  bool flattens = false;
  for (const auto& field : spec.fields) flattens = flattens || field.flattened;
  if (token->kind == Kind::array && !flattens) return read_array(source, spec, record);
  return source.wrong_type(*token, spec.expected);
}

}  // namespace quelvar::support
