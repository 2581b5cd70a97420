// The one way records are read from JSON, with the exact messages the interface and the agent's
// pages see. A record is described once as a Shape; the same reading path then runs over any
// ValueSource: the IPC form (an already parsed nlohmann::json value: keys in ascending order, no
// positions), the body form (bytes: keys in text order, duplicates refused, " at line L column C"
// after every message) and the flattened form (entries of an enclosing object set aside).
//
// Adding a record:
//   const Shape<HttpHeader>& http_header_shape() {
//     static const Shape<HttpHeader> shape{"HttpHeader", {
//         text_field("name", &HttpHeader::name, Presence::required),
//         text_field("value", &HttpHeader::value, Presence::required)}};
//     return shape;
//   }
//   Result<HttpHeader> header = record_from_body(bytes, http_header_shape());
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "support/result.h"

namespace quelvar::support {

// What a source found at the start of a value. Scalars arrive whole; of an array or an object
// only the opening has been read, and next_element or next_key walks the rest.
struct Token {
  enum class Kind { null, boolean, unsigned_integer, negative_integer, floating, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;  // also for -0
  std::int64_t negative_value = 0;   // below zero
  double floating_value = 0;         // a fraction, an exponent, or beyond the 64-bit range
  std::string text;                  // a string's content; in the body form also a number's lexeme
};

// How messages name what was found: "null", "boolean `true`", "integer `-1`",
// "floating point `1000.0`", "string \"a\\\"b\"", "sequence", "map".
std::string found_text(const Token& token);

// One form of JSON input, walked value by value. The first failure ends the reading.
class ValueSource {
 public:
  virtual ~ValueSource() = default;

  // Reads the start of the next value.
  virtual Result<Token> begin_value() = 0;
  // Inside an array: true when another element follows (read it next), false after the end.
  virtual Result<bool> next_element() = 0;
  // Inside an object: the next key (read or skip its value next), or nothing after the end.
  virtual Result<std::optional<std::string>> next_key() = 0;
  // Passes over the value of the key just read (in the body form it must still be well-formed).
  virtual Status skip_value() = 0;

  // Sets the value of the key just read aside for a flattened record.
  virtual Status buffer_value(std::string key) = 0;
  // How many entries are set aside now: the mark to give take_buffered.
  virtual std::size_t buffered_count() const = 0;
  // A source showing the entries set aside since `mark` as one object, in the order they came.
  virtual std::unique_ptr<ValueSource> take_buffered(std::size_t mark) = 0;

  // The failure for a value of the wrong type; `expected` is what is taken ("a string").
  virtual Failure wrong_type(const Token& found, std::string_view expected) = 0;
  // The failure for an array with further elements after the `read` ones a record takes.
  virtual Failure too_many_elements(std::size_t read) = 0;
  // A failure with `message`, followed by the position in the body and flattened forms.
  virtual Failure fail(std::string message) = 0;
};

using ReadFn = std::function<Status(ValueSource&)>;

// Value readers; what each takes is named in messages as shown.
Status read_text(ValueSource& source, std::string& out);           // "a string"
Status read_boolean(ValueSource& source, bool& out);               // "a boolean"
Status read_uint64(ValueSource& source, std::uint64_t& out);       // "uint64_t"
Status read_size(ValueSource& source, std::size_t& out);           // "size_t"
Status read_texts(ValueSource& source, std::vector<std::string>& out);
// An array ("a sequence") whose elements `read_element` reads one by one.
Status read_list(ValueSource& source, const ReadFn& read_element);

// ---- Records ----

enum class Presence { optional, required };

// One key of a record, type-erased; Field<R> and the builders below make them.
struct FieldSpec {
  std::string_view key;  // empty for a flattened record
  Presence presence = Presence::optional;
  bool flattened = false;
  std::function<Status(ValueSource&, void* record)> read;
};

struct RecordSpec {
  std::string expected;  // "struct HttpRequest"
  std::vector<FieldSpec> fields;
};

template <class R>
struct Field {
  FieldSpec spec;
};

// A record's keys in declaration order: the order of its array form and of the missing-field
// checks. At most 64 fields and one flattened field; a record with one has no array form.
// Shapes live as function-local statics: fields refer to the shapes of nested records.
template <class R>
class Shape {
 public:
  Shape(std::string_view name, std::initializer_list<Field<R>> fields) {
    spec_.expected = "struct " + std::string(name);
    for (const auto& field : fields) spec_.fields.push_back(field.spec);
  }
  const RecordSpec& spec() const { return spec_; }

 private:
  RecordSpec spec_;
};

// An object (keys matched exactly, unknown ones skipped, missing optional ones left at the
// record's defaults) or an array of field values in declaration order; anything else fails.
Status read_record(ValueSource& source, const RecordSpec& spec, void* record);

template <class R>
Status read_record(ValueSource& source, const Shape<R>& shape, R& out) {
  return read_record(source, shape.spec(), &out);
}

template <class R>
Status read_records(ValueSource& source, const Shape<R>& shape, std::vector<R>& out) {
  return read_list(source, [&](ValueSource& element) {
    return read_record(element, shape, out.emplace_back());
  });
}

// A field read by `read`, a callable Status(ValueSource&, T&): one of the value readers or
// a lambda of the record's own.
template <class R, class T, class Read>
Field<R> field(std::string_view key, T R::*member, Read read,
               Presence presence = Presence::optional) {
  return {{key, presence, false, [member, read](ValueSource& source, void* record) -> Status {
             return read(source, static_cast<R*>(record)->*member);
           }}};
}

template <class R>
Field<R> text_field(std::string_view key, std::string R::*member,
                    Presence presence = Presence::optional) {
  return field(key, member, read_text, presence);
}
template <class R>
Field<R> boolean_field(std::string_view key, bool R::*member,
                       Presence presence = Presence::optional) {
  return field(key, member, read_boolean, presence);
}
template <class R>
Field<R> uint64_field(std::string_view key, std::uint64_t R::*member,
                      Presence presence = Presence::optional) {
  return field(key, member, read_uint64, presence);
}
template <class R>
Field<R> size_field(std::string_view key, std::size_t R::*member,
                    Presence presence = Presence::optional) {
  return field(key, member, read_size, presence);
}
template <class R>
Field<R> texts_field(std::string_view key, std::vector<std::string> R::*member,
                     Presence presence = Presence::optional) {
  return field(key, member, read_texts, presence);
}
template <class R, class E>
Field<R> record_field(std::string_view key, E R::*member, const Shape<E>& shape,
                      Presence presence = Presence::optional) {
  return field(key, member, [&shape](ValueSource& s, E& out) { return read_record(s, shape, out); },
               presence);
}
template <class R, class E>
Field<R> records_field(std::string_view key, std::vector<E> R::*member, const Shape<E>& shape,
                       Presence presence = Presence::optional) {
  return field(key, member,
               [&shape](ValueSource& s, std::vector<E>& out) { return read_records(s, shape, out); },
               presence);
}
// The record `member` is read from every entry of the enclosing object whose key is not one
// of the enclosing record's own, after the enclosing object has been read whole. In the body
// form its messages carry the position of the enclosing object's closing brace.
template <class R, class E>
Field<R> flattened_field(E R::*member, const Shape<E>& shape) {
  return {{{}, Presence::required, true, [member, &shape](ValueSource& source, void* record) {
             return read_record(source, shape, static_cast<R*>(record)->*member);
           }}};
}

// ---- Whole inputs ----

// Runs `read` over an already parsed value (the IPC form): keys come in ascending byte order,
// the last duplicate has won, and messages carry no position.
Status read_ipc(const nlohmann::json& value, const ReadFn& read);
// Runs `read` over bytes holding one whole JSON document (the body form); anything but white
// space after the value fails with "trailing characters". At most 127 levels of arrays and
// objects are read.
Status read_body(std::string_view bytes, const ReadFn& read);

template <class R>
Result<R> record_from_ipc(const nlohmann::json& value, const Shape<R>& shape) {
  R out{};
  Status status = read_ipc(value, [&](ValueSource& s) { return read_record(s, shape, out); });
  if (!status) return std::move(status).failure();
  return out;
}
template <class R>
Result<R> record_from_body(std::string_view bytes, const Shape<R>& shape) {
  R out{};
  Status status = read_body(bytes, [&](ValueSource& s) { return read_record(s, shape, out); });
  if (!status) return std::move(status).failure();
  return out;
}
// A single value, e.g. value_from_ipc<std::string>(args["callId"], read_text).
template <class T, class Read>
Result<T> value_from_ipc(const nlohmann::json& value, Read read) {
  T out{};
  Status status = read_ipc(value, [&](ValueSource& s) { return read(s, out); });
  if (!status) return std::move(status).failure();
  return out;
}
template <class T, class Read>
Result<T> value_from_body(std::string_view bytes, Read read) {
  T out{};
  Status status = read_body(bytes, [&](ValueSource& s) { return read(s, out); });
  if (!status) return std::move(status).failure();
  return out;
}

}  // namespace quelvar::support
