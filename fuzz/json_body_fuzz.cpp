// Fuzzes the body-form reader: any bytes must end in a record or one of the reader's messages,
// never a crash, and must agree with an independent JSON parser on what is well-formed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "grpc_exec/record_readers.h"
#include "http_exec/record_readers.h"

namespace {

using quelvar::http::HttpRequest;
namespace support = quelvar::support;

struct Enclosing {  // a record with its own key beside a flattened request
  std::string call_id;
  HttpRequest request;
};

const support::Shape<Enclosing>& enclosing_shape() {
  static const support::Shape<Enclosing> shape{
      "Enclosing",
      {support::text_field("callId", &Enclosing::call_id, support::Presence::required),
       support::flattened_field(&Enclosing::request, quelvar::http::http_request_shape())}};
  return shape;
}

constexpr std::string_view kSyntax[] = {
    "EOF while parsing a value", "EOF while parsing a string", "EOF while parsing a list",
    "EOF while parsing an object", "expected value", "expected `:`", "expected `,` or `}`",
    "expected `,` or `]`", "key must be a string", "invalid escape", "invalid number",
    "invalid unicode code point", "control character (\\u0000-\\u001F) found while parsing a string",
    "trailing characters", "trailing comma", "recursion limit exceeded"};
constexpr std::string_view kTemplates[] = {"missing field `", "duplicate field `", "invalid type: ",
                                           "invalid value: ", "invalid length "};

// libFuzzer keeps the input itself as the finding's artifact.
[[noreturn]] void finding(const char* what, std::string_view bytes, const std::string& message) {
  std::fprintf(stderr, "%s (input of %zu bytes): %s\n", what, bytes.size(), message.c_str());
  std::abort();
}

bool is_syntax(std::string_view text) {
  for (auto s : kSyntax) {
    if (text == s) return true;
  }
  return false;
}

// The message without its position; aborts unless it is one of the reader's own and the
// position lies inside the input.
std::string_view check_message(std::string_view bytes, const std::string& message) {
  const auto at = message.rfind(" at line ");
  if (at == std::string::npos) finding("no position", bytes, message);
  unsigned long line = 0, column = 0;
  char rest = 0;
  if (std::sscanf(message.c_str() + at, " at line %lu column %lu%c", &line, &column, &rest) != 2 ||
      line == 0) {
    finding("bad position", bytes, message);
  }
  std::size_t offset = 0;
  for (unsigned long l = 1; l < line; ++l) {
    offset = bytes.find('\n', offset);
    if (offset == std::string_view::npos) finding("line past the input", bytes, message);
    ++offset;
  }
  if (offset + column > bytes.size()) finding("column past the input", bytes, message);
  const std::string_view text = std::string_view(message).substr(0, at);
  if (is_syntax(text)) return text;
  for (auto t : kTemplates) {
    if (text.substr(0, t.size()) == t) return text;
  }
  finding("unknown message", bytes, message);
}

bool same(const std::vector<quelvar::http::HttpHeader>& a, const std::vector<quelvar::http::HttpHeader>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].value != b[i].value) return false;
  }
  return true;
}

bool same(const quelvar::grpc_exec::GrpcRequest& a, const quelvar::grpc_exec::GrpcRequest& b) {
  return a.target == b.target && a.service_name == b.service_name && a.method_name == b.method_name &&
         same(a.metadata, b.metadata) && a.body_json == b.body_json && a.timeout_ms == b.timeout_ms &&
         a.plaintext == b.plaintext && a.skip_tls_verification == b.skip_tls_verification &&
         a.use_reflection == b.use_reflection && a.service_definition == b.service_definition &&
         a.tls_server_name == b.tls_server_name && a.emit_default_values == b.emit_default_values &&
         a.max_response_message_mb == b.max_response_message_mb;
}

bool same(const HttpRequest& a, const HttpRequest& b) {
  return same(a.headers, b.headers) && a.method == b.method && a.url == b.url && a.body_base64 == b.body_base64 &&
         a.timeout_ms == b.timeout_ms && a.disable_redirects == b.disable_redirects &&
         a.skip_tls_verification == b.skip_tls_verification;
}

// Reads any value whole: the well-formedness check alone.
support::Status read_any(support::ValueSource& source) {
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  if (token->kind == support::Token::Kind::array) {
    for (;;) {
      auto more = source.next_element();
      if (!more) return std::move(more).failure();
      if (!*more) return {};
      if (auto status = read_any(source); !status) return status;
    }
  }
  if (token->kind == support::Token::Kind::object) {
    for (;;) {
      auto key = source.next_key();
      if (!key) return std::move(key).failure();
      if (!*key) return {};
      if (auto status = read_any(source); !status) return status;
    }
  }
  return {};
}

// A record read from the body either agrees with the same text read in the IPC form or fails
// with the fault the well-formedness check finds, unless its own rules refused it first.
template <class R, class Same>
void check(std::string_view bytes, const support::Status& any, const support::Shape<R>& shape,
           Same equal) {
  const auto read = support::record_from_body(bytes, shape);
  if (!read) {
    const std::string_view text = check_message(bytes, read.message());
    // "trailing characters" also says that a record's array form has too many elements.
    if (is_syntax(text) && text != "trailing characters" && (any || any.message() != read.message())) {
      finding("syntax fault the plain reading does not find", bytes, read.message());
    }
    return;
  }
  if (!any) finding("record read from malformed JSON", bytes, any.message());
  // Without repeated keys nor faults, the IPC form of the same text reads the same record.
  const auto ipc = support::record_from_ipc(nlohmann::json::parse(bytes), shape);
  if (!ipc) finding("IPC form refused what the body read", bytes, ipc.message());
  if (!equal(*read, *ipc)) finding("IPC form read another record", bytes, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const support::Status any = support::read_body(bytes, read_any);
  if (!any && !is_syntax(check_message(bytes, any.message()))) {
    finding("plain reading gave a record's message", bytes, any.message());
  }
  // The independent parser skips a leading byte-order mark, which a body may not hold, takes a
  // NUL byte for the end of its input and has no nesting limit.
  const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const bool nul = bytes.find('\0') != std::string_view::npos;
  const bool too_deep = !any && any.message().rfind("recursion limit exceeded", 0) == 0;
  if (!bom && !nul && !too_deep && any.ok() != nlohmann::json::accept(bytes)) {
    finding("well-formedness differs from nlohmann::json::accept", bytes, any ? "" : any.message());
  }
  check(bytes, any, quelvar::http::http_request_shape(),
        [](const HttpRequest& a, const HttpRequest& b) { return same(a, b); });
  check(bytes, any, quelvar::grpc_exec::grpc_request_shape(),
        [](const quelvar::grpc_exec::GrpcRequest& a, const quelvar::grpc_exec::GrpcRequest& b) {
          return same(a, b);
        });
  check(bytes, any, enclosing_shape(), [](const Enclosing& a, const Enclosing& b) {
    return a.call_id == b.call_id && same(a.request, b.request);
  });
  return 0;
}
