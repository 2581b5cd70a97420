// Pre-reading request JSON with the strict reader: a descriptor-guided pass that drops unknown
// keys while writing the value back compact (number lexemes unchanged), so that protobuf's
// parser can run with unknown fields refused, which keeps unknown enum names an error.
#include "grpc_exec/request_json.h"

#include "support/json_read.h"
#include "support/json_write.h"

namespace quelvar::grpc_exec {
namespace pb = google::protobuf;
using support::Status;
using support::Token;
using support::ValueSource;

namespace {

// What a value is read as: a message (unknown keys go), a list or map of messages, or anything
// else, which is copied as it stands.
struct Context {
  // With the verbatim default, an empty Context{} means "copy this value and everything below it".
  // The list and map kinds describe the container itself; its elements or member values are then
  // read as messages.
  enum class Kind { verbatim, message, list, map } kind = Kind::verbatim;
  // For a list or map this is the type of the element or member value, not of the container. It is
  // null for verbatim, so check the kind before using it.
  const pb::Descriptor* type = nullptr;
};

// Accepts both spellings of a field: the name in the .proto file first, then the JSON name, so
// snake_case_name and snakeCaseName find the same field. Null means that the key is unknown and
// that the callers drop it.
const pb::FieldDescriptor* find_field(const pb::Descriptor* type, std::string_view key) {
  if (const auto* field = type->FindFieldByName(std::string(key))) return field;
  for (int i = 0; i < type->field_count(); ++i) {
    if (type->field(i)->json_name() == key) return type->field(i);
  }
  return nullptr;
}

// Struct, Value and ListValue hold free-form JSON; the other well-known types with a JSON form
// of their own are strings or scalars. Any is handled apart.
Context message_context(const pb::Descriptor* type) {
  // Any stays out of the special types because copy() looks for a message context with that type
  // before it hands the object to copy_any.
  bool special = type->well_known_type() != pb::Descriptor::WELLKNOWNTYPE_UNSPECIFIED &&
                 type->well_known_type() != pb::Descriptor::WELLKNOWNTYPE_ANY;
  if (special) return {};
  return {Context::Kind::message, type};
}

Context field_context(const pb::FieldDescriptor* field) {
  // Scalars and enums go through untouched, so an enum name the type lacks is still there for
  // protobuf's parser to refuse.
  if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return {};
  // A map field also counts as repeated, being a list of entry messages in the descriptor. Testing
  // for it after is_repeated() would read the JSON object as a list.
  if (field->is_map()) {
    const pb::FieldDescriptor* value = field->message_type()->map_value();
    if (value->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return {};
    Context inner = message_context(value->message_type());
    return inner.kind == Context::Kind::message ? Context{Context::Kind::map, inner.type} : Context{};
  }
  Context inner = message_context(field->message_type());
  if (field->is_repeated()) {
    return inner.kind == Context::Kind::message ? Context{Context::Kind::list, inner.type} : Context{};
  }
  return inner;
}

// Declared ahead because copy, copy_object and copy_any call one another as values nest.
Status copy(ValueSource& source, Context context, std::string& out);

Status copy_any(ValueSource& source, const pb::Descriptor* any, std::string& out);

// Expects begin_value to have consumed the opening brace already. On failure the text in out is
// incomplete and must be thrown away, as known_fields_json does.
Status copy_object(ValueSource& source, Context context, std::string& out) {
  out += '{';
  bool first = true;
  for (;;) {
    auto key = source.next_key();
    if (!key) return std::move(key).failure();
    if (!*key) break;
    Context inner;
    if (context.kind == Context::Kind::message) {
      const pb::FieldDescriptor* field = find_field(context.type, **key);
      if (!field) {
        // The value has to be consumed even though it is dropped, otherwise next_key would start
        // in the middle of it. A reader error inside it still fails the whole body.
        if (Status skipped = source.skip_value(); !skipped) return skipped;
        continue;
      }
      inner = field_context(field);
    } else if (context.kind == Context::Kind::map) {
      // The keys of a map are data, so none is looked up or dropped; filtering starts again inside
      // each value.
      inner = {Context::Kind::message, context.type};
    }
    // The comma is written in front of a kept member, so a dropped one leaves no gap:
    // {"nope":1,"id":"a"} becomes {"id":"a"}.
    if (!first) out += ',';
    first = false;
    support::append_json_string(out, **key);
    out += ':';
    if (Status copied = copy(source, inner, out); !copied) return copied;
  }
  out += '}';
  return {};
}

Status copy(ValueSource& source, Context context, std::string& out) {
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  switch (token->kind) {
    case Token::Kind::null: out += "null"; return {};
    case Token::Kind::boolean: out += token->boolean ? "true" : "false"; return {};
    case Token::Kind::unsigned_integer:
    case Token::Kind::negative_integer:
    // The lexeme is written as it was read, so 1.50e2 or a 30-digit integer is never rounded
    // through a number type.
    case Token::Kind::floating: out += token->text; return {};
    case Token::Kind::string: support::append_json_string(out, token->text); return {};
    case Token::Kind::array: {
      // An array met in any context but a list is copied whole. The mismatch is left for
      // protobuf's parser to judge.
      Context element = context.kind == Context::Kind::list
                            ? Context{Context::Kind::message, context.type}
                            : Context{};
      out += '[';
      for (bool first = true;; first = false) {
        auto more = source.next_element();
        if (!more) return std::move(more).failure();
        if (!*more) break;
        if (!first) out += ',';
        if (Status copied = copy(source, element, out); !copied) return copied;
      }
      out += ']';
      return {};
    }
    case Token::Kind::object:
      if (context.kind == Context::Kind::message &&
          context.type->well_known_type() == pb::Descriptor::WELLKNOWNTYPE_ANY) {
        return copy_any(source, context.type, out);
      }
      // An object where a list of messages was due is copied with all its keys, since the element
      // type does not describe it.
      if (context.kind == Context::Kind::list) context = {};
      return copy_object(source, context, out);
  }
  return {};
}

// A member of an Any, written again as its field (or packed value) would be read.
std::string recopy(const std::string& compact, Context context) {
  std::string out;
  // Reads the stored text a second time, now with a context that knows the field. If that reading
  // fails, the text from the first pass is kept as it was.
  Status status = support::read_body(compact, [&](ValueSource& s) { return copy(s, context, out); });
  return status ? out : compact;
}

// "@type" may come last, so the members are set aside first and filtered once it is known.
Status copy_any(ValueSource& source, const pb::Descriptor* any, std::string& out) {
  // A vector keeps the members in input order and keeps repeated keys, which a map would lose.
  std::vector<std::pair<std::string, std::string>> members;
  std::string type_url;
  for (;;) {
    auto key = source.next_key();
    if (!key) return std::move(key).failure();
    if (!*key) break;
    std::string value;
    if (Status copied = copy(source, {}, value); !copied) return copied;
    // The stored value is still JSON text with its quotes, so it is decoded before use. A value
    // that is not a string leaves type_url alone, and the last readable "@type" wins.
    if (**key == "@type" && value.size() >= 2 && value.front() == '"') {
      auto url = support::value_from_body<std::string>(value, support::read_text);
      if (url) type_url = *url;
    }
    members.emplace_back(std::move(**key), std::move(value));
  }
  const pb::Descriptor* packed = nullptr;
  if (!type_url.empty()) {
    auto slash = type_url.find_last_of('/');
    // The type name is what follows the last slash: "type.googleapis.com/t.Leaf" looks up
    // "t.Leaf". A URL without a slash is used whole.
    packed = any->file()->pool()->FindMessageTypeByName(
        slash == std::string::npos ? type_url : type_url.substr(slash + 1));
  }
  out += '{';
  bool first = true;
  for (auto& [key, value] : members) {
    // With no type found, every member is kept, so that protobuf's parser sees the Any as it was
    // sent.
    if (packed && key != "@type") {
      if (packed->well_known_type() != pb::Descriptor::WELLKNOWNTYPE_UNSPECIFIED) {
        // A packed well-known type carries its JSON under "value". For a packed Any the context is
        // a message again, so the inner Any is filtered in its turn.
        if (key == "value") value = recopy(value, message_context(packed));
      } else if (const pb::FieldDescriptor* field = find_field(packed, key)) {
        value = recopy(value, field_context(field));
      } else {
        continue;
      }
    }
    if (!first) out += ',';
    first = false;
    support::append_json_string(out, key);
    out += ':';
    out += value;
  }
  out += '}';
  return {};
}

}  // namespace

support::Result<std::string> known_fields_json(const pb::Descriptor* type, std::string_view text) {
  std::string out;
  // The root follows the same rule as nested fields: a request type that is itself a well-known
  // type, other than Any, is copied without dropping keys.
  Status status = support::read_body(
      text, [&](ValueSource& source) { return copy(source, message_context(type), out); });
  if (!status) return std::move(status).failure();
  return out;
}

support::Result<std::vector<std::string>> split_json_array(std::string_view text) {
  std::vector<std::string> elements;
  Status status = support::read_body(text, [&](ValueSource& source) -> Status {
    auto token = source.begin_value();
    if (!token) return std::move(token).failure();
    if (token->kind != Token::Kind::array) return source.wrong_type(*token, "a sequence");
    for (;;) {
      auto more = source.next_element();
      if (!more) return std::move(more).failure();
      if (!*more) return {};
      // Elements are copied without a type, so unknown keys and wrongly typed values survive the
      // split. A failure part way discards the whole vector.
      if (Status copied = copy(source, {}, elements.emplace_back()); !copied) return copied;
    }
  });
  if (!status) return std::move(status).failure();
  return elements;
}

}  // namespace quelvar::grpc_exec
