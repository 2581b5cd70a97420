// Request JSON into dynamic messages, messages to and from grpc's byte buffers, and the
// response record with its re-laid-out messageJson.
#include "grpc_exec/codec.h"

#include <google/protobuf/util/json_util.h>

#include "support/text.h"
#include "support/json_write.h"
#include "support/utf8.h"

namespace quelvar::grpc_exec {
namespace pb = google::protobuf;

support::Result<MessagePtr> message_from_json(const Schema& schema, const pb::Descriptor* type,
                                              std::string_view text) {
  const std::string prefix = "Could not parse the gRPC message JSON: ";
  auto known = known_fields_json(type, text);
  if (!known) return support::Failure{prefix + known.message()};
  MessagePtr message = new_message(schema, type);
  pb::util::JsonParseOptions options;
  // Unknown keys are already gone; refusing what is left keeps unknown enum names an error.
  options.ignore_unknown_fields = false;
  auto status = pb::util::JsonStringToMessage(*known, message.get(), options);
  if (!status.ok()) return support::Failure{prefix + std::string(status.message())};
  return message;
}

support::Result<std::vector<MessagePtr>> input_messages(const Schema& schema, std::string_view body,
                                                        const pb::MethodDescriptor* method) {
  std::string_view text = support::trim_white_space(body);
  if (text.empty()) text = "{}";
  std::vector<MessagePtr> messages;
  if (method->client_streaming() && text.front() == '[') {
    auto elements = split_json_array(text);
    if (!elements) return support::Failure{"Could not parse the gRPC message array: " + elements.message()};
    for (const std::string& element : *elements) {
      auto message = message_from_json(schema, method->input_type(), element);
      if (!message) return std::move(message).failure();
      messages.push_back(std::move(*message));
    }
    return messages;
  }
  auto message = message_from_json(schema, method->input_type(), text);
  if (!message) return std::move(message).failure();
  messages.push_back(std::move(*message));
  return messages;
}

namespace {

// Walks protobuf's compact output (well-formed JSON by construction) and lays it out anew.
class Indenter {
 public:
  explicit Indenter(std::string_view in) : in_(in) {}

  std::string run() {
    value(0);
    return std::move(out_);
  }

 private:
  void indent(int depth) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  void value(int depth) {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++pos_;
      out_ += c;
      if (pos_ < in_.size() && in_[pos_] == close) {
        ++pos_;
        out_ += close;
        return;
      }
      for (bool first = true;; first = false) {
        if (!first) out_ += ',';
        indent(depth + 1);
        if (c == '{') {
          string();
          ++pos_;  // ':'
          out_ += ": ";
        }
        value(depth + 1);
        if (pos_ < in_.size() && in_[pos_] == ',') {
          ++pos_;
          continue;
        }
        break;
      }
      ++pos_;  // the closing bracket
      indent(depth);
      out_ += close;
    } else if (c == '"') {
      string();
    } else {
      std::size_t end = in_.find_first_of(",}]", pos_);
      if (end == std::string_view::npos) end = in_.size();
      out_.append(in_.substr(pos_, end - pos_));  // numbers exactly as printed
      pos_ = end;
    }
  }

  unsigned hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4 && pos_ < in_.size(); ++i, ++pos_) {
      char h = in_[pos_];
      value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    return value;
  }

  // Decodes the string at pos_ and writes it again with minimal escapes.
  void string() {
    ++pos_;
    std::string decoded;
    while (pos_ < in_.size() && in_[pos_] != '"') {
      std::size_t run_end = in_.find_first_of("\"\\", pos_);
      if (run_end == std::string_view::npos) run_end = in_.size();
      decoded.append(in_.substr(pos_, run_end - pos_));  // long runs (Base64 blobs) in one step
      pos_ = run_end;
      if (pos_ >= in_.size() || in_[pos_] == '"') break;
      ++pos_;  // the backslash
      char e = in_[pos_++];
      switch (e) {
        case 'b': decoded += '\b'; break;
        case 'f': decoded += '\f'; break;
        case 'n': decoded += '\n'; break;
        case 'r': decoded += '\r'; break;
        case 't': decoded += '\t'; break;
        case 'u': {
          char32_t code = hex4();
          if (code >= 0xD800 && code < 0xDC00 && in_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            char32_t low = hex4();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          support::append_utf8(decoded, code);
          break;
        }
        default: decoded += e;  // '"', '\\', '/'
      }
    }
    ++pos_;
    support::append_json_string(out_, decoded);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
};

}  // namespace

std::string indent_json(std::string_view compact) { return Indenter(compact).run(); }

support::Result<std::string> message_to_json(const pb::Message& message, bool emit_default_values) {
  pb::util::JsonPrintOptions options;
  options.add_whitespace = false;
  options.always_print_primitive_fields = emit_default_values;
  options.always_print_enums_as_ints = false;
  options.preserve_proto_field_names = false;
  std::string compact;
  auto status = pb::util::MessageToJsonString(message, &compact, options);
  if (!status.ok()) return support::Failure{std::string(status.message())};
  return indent_json(compact);
}

std::string status_name(int code) {
  static const char* const names[] = {
      "OK",       "Canceled",          "Unknown",        "InvalidArgument", "DeadlineExceeded",
      "NotFound", "AlreadyExists",     "PermissionDenied", "ResourceExhausted",
      "FailedPrecondition", "Aborted", "OutOfRange",     "Unimplemented",   "Internal",
      "Unavailable", "DataLoss",       "Unauthenticated"};
  if (code < 0 || code > 16) code = 2;
  return names[code];
}

std::string method_type(const pb::MethodDescriptor* method) {
  if (method->client_streaming()) {
    return method->server_streaming() ? "bidirectional_streaming" : "client_streaming";
  }
  return method->server_streaming() ? "server_streaming" : "unary";
}

GrpcResponse build_response(CallOutcome outcome, const pb::MethodDescriptor* method,
                            bool emit_default_values, std::chrono::nanoseconds elapsed) {
  GrpcResponse response;
  response.method_type = method_type(method);
  response.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  response.metadata = std::move(outcome.metadata);
  response.trailers = std::move(outcome.trailers);
  bool streaming = method->server_streaming();
  if (!outcome.status && !streaming && outcome.messages.size() != 1) {
    outcome.status = CallStatus{13, "The server did not return exactly one response message"};
  }
  if (!outcome.status) {
    std::vector<std::string> texts;
    for (const MessagePtr& message : outcome.messages) {
      auto text = message_to_json(*message, emit_default_values);
      if (!text) {
        outcome.status = CallStatus{13, "Could not format the gRPC response: " + text.message()};
        break;
      }
      texts.push_back(std::move(*text));
    }
    if (!outcome.status) {
      response.status = "OK";
      if (!streaming) {
        response.message_json = std::move(texts.front());
      } else if (texts.empty()) {
        response.message_json = "[]";
      } else {
        response.message_json = "[\n";
        for (std::size_t i = 0; i < texts.size(); ++i) {
          if (i > 0) response.message_json += ",\n";
          response.message_json += texts[i];
        }
        response.message_json += "\n]";
      }
      return response;
    }
  }
  int code = outcome.status->code < 0 || outcome.status->code > 16 ? 2 : outcome.status->code;
  response.status_code = code;
  response.status = status_name(code);
  response.error_grpc_status = response.status;
  response.error_message = std::move(outcome.status->message);
  return response;
}

std::string buffer_bytes(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string bytes;
  if (buffer.Dump(&slices).ok()) {
    bytes.reserve(buffer.Length());
    for (const grpc::Slice& slice : slices) {
      bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    }
  }
  return bytes;
}

grpc::ByteBuffer byte_buffer(std::string bytes) {
  grpc::Slice slice(std::move(bytes));
  return grpc::ByteBuffer(&slice, 1);
}

std::optional<CallStatus> DynamicCodec::encode(const pb::Message& message,
                                               grpc::ByteBuffer& buffer) const {
  std::string bytes;
  if (!message.SerializeToString(&bytes)) {
    return CallStatus{13, "the message is too large to encode"};
  }
  grpc::ByteBuffer encoded = byte_buffer(std::move(bytes));
  buffer.Swap(&encoded);
  return std::nullopt;
}

std::variant<MessagePtr, CallStatus> DynamicCodec::decode(const grpc::ByteBuffer& buffer) const {
  MessagePtr message = new_message(*schema, output);
  if (!message->ParseFromString(buffer_bytes(buffer))) {
    return CallStatus{13, "the response bytes are not a valid " + output->full_name() + " message"};
  }
  return message;
}

}  // namespace quelvar::grpc_exec
