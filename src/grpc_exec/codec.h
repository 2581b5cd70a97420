// Dynamic messages: request JSON into messages, messages through grpc as bytes, and what a call
// brought back into the GrpcResponse record.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <google/protobuf/message.h>
#include <grpcpp/support/byte_buffer.h>

#include "grpc_exec/records.h"
#include "grpc_exec/request_json.h"
#include "grpc_exec/schema.h"
#include "support/result.h"

namespace quelvar::grpc_exec {

using MessagePtr = std::unique_ptr<google::protobuf::Message>;

// One request message from JSON text, or "Could not parse the gRPC message JSON: {}".
support::Result<MessagePtr> message_from_json(const Schema& schema, const google::protobuf::Descriptor* type,
                                              std::string_view text);

// The request body as the method's input messages: an array splits into several messages for
// a streaming request; an empty body is one default message.
support::Result<std::vector<MessagePtr>> input_messages(const Schema& schema, std::string_view body,
                                                        const google::protobuf::MethodDescriptor* method);

// A message as the indented JSON text of messageJson, or the printer's error text.
support::Result<std::string> message_to_json(const google::protobuf::Message& message, bool emit_default_values);

// Compact JSON re-laid out: two spaces per level, one member or element per line, `"key": value`,
// strings escaped minimally with non-ASCII kept.
std::string indent_json(std::string_view compact);

struct CallStatus {
  int code = 0;
  std::string message;
};

// What one call produced; `status` is absent when it ended normally.
struct CallOutcome {
  std::vector<HttpHeader> metadata;
  std::vector<HttpHeader> trailers;
  std::vector<MessagePtr> messages;
  std::optional<CallStatus> status;
};

// The status's name, "OK" to "Unauthenticated"; codes outside 0-16 count as 2.
std::string status_name(int code);

// "unary", "server_streaming", "client_streaming" or "bidirectional_streaming".
std::string method_type(const google::protobuf::MethodDescriptor* method);

GrpcResponse build_response(CallOutcome outcome, const google::protobuf::MethodDescriptor* method,
                            bool emit_default_values, std::chrono::nanoseconds elapsed);

// A buffer's bytes in one string (none when grpc cannot hand its slices over), and bytes as a
// buffer of one slice.
std::string buffer_bytes(const grpc::ByteBuffer& buffer);
grpc::ByteBuffer byte_buffer(std::string bytes);

// Messages through grpc: wire-format bytes without a length prefix (grpc frames them).
struct DynamicCodec {
  const Schema* schema = nullptr;
  const google::protobuf::Descriptor* output = nullptr;

  std::optional<CallStatus> encode(const google::protobuf::Message& message,
                                   grpc::ByteBuffer& buffer) const;
  std::variant<MessagePtr, CallStatus> decode(const grpc::ByteBuffer& buffer) const;
};

}  // namespace quelvar::grpc_exec
