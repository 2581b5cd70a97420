// The server reflection client: one question per stream (v1 first, v1alpha when v1 is
// Unimplemented), and the descriptor pool of a list of symbols, repaired where files are missing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <grpcpp/channel.h>

#include "grpc_exec/schema.h"
#include "support/result.h"

namespace quelvar::grpc_exec {

struct Query {
  enum class Kind { ListServices, FileContainingSymbol, FileByFilename };
  Kind kind = Kind::ListServices;
  std::string text;  // the symbol or file name, as asked
};

struct Answer {
  enum class Kind { Services, Files, Nothing };
  Kind kind = Kind::Nothing;
  std::vector<std::string> items;  // service names, or serialized FileDescriptorProto blobs
};

// One question on its own stream, never remembering which version answered; NotFound and the
// server's in-band errors are `Nothing`, other statuses "gRPC reflection failed: {msg} ({name})".
boost::asio::awaitable<support::Result<Answer>> reflection_query(grpc::Channel& channel, Query query);

// The files defining the symbols and everything they use, repaired and built into a fresh pool;
// or the reflection error, "Invalid descriptor from gRPC reflection: …" or "Invalid descriptors
// from gRPC reflection: …".
boost::asio::awaitable<support::Result<SchemaHandle>> reflected_pool(grpc::Channel& channel,
                                                                     const std::vector<std::string>& symbols);

inline constexpr const char* kReflectionTimedOut = "gRPC reflection timed out";

// The operation, or "gRPC reflection timed out" when the time-out passes first; the operation is
// then cancelled and has ended when this returns. No time-out: no limit.
template <typename Value>
boost::asio::awaitable<support::Result<Value>> within_reflection_deadline(
    boost::asio::awaitable<support::Result<Value>> operation, std::optional<std::chrono::milliseconds> timeout) {
  namespace asio = boost::asio;
  using namespace asio::experimental::awaitable_operators;
  if (!timeout) co_return co_await std::move(operation);
  asio::steady_timer timer(co_await asio::this_coro::executor, *timeout);
  // The operation's outcome, or the timer's monostate.
  auto won = co_await (std::move(operation) || timer.async_wait(asio::use_awaitable));
  static_assert(std::variant_size_v<decltype(won)> == 2);
  if (won.index() == 1) co_return support::Failure{kReflectionTimedOut};
  co_return std::move(std::get<0>(won));
}

}  // namespace quelvar::grpc_exec
