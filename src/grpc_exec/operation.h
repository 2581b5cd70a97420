// What every call on a channel shares: grpc's generic stub in one bidirectional form wrapped as
// an Asio operation (cancelling it is TryCancel, completing it waits for OnDone), the time-out
// rule, the status rewrites, and a blocking runner for the operations built on them.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/client_callback.h>

#include "grpc_exec/codec.h"

namespace quelvar::grpc_exec {

inline constexpr std::size_t kDefaultMessageLimit = 4 * 1024 * 1024;

// Library chatter on standard error is noise to a desktop program; fatal stops still abort.
void quiet_libraries();

// T (timeoutMs, 30 s for 0), or nothing when now + T cannot be represented: then no limit.
std::optional<std::chrono::milliseconds> operation_timeout(std::uint64_t timeout_ms);

// grpc's texts that the interface shows otherwise: an over-limit answer is 11, an answer that is
// not HTTP 200 says so in the product's words.
CallStatus rewrite_status(CallStatus status);

using Decoder = std::function<std::variant<MessagePtr, CallStatus>(const grpc::ByteBuffer&)>;

// One call in flight. Reactions run on grpc's threads; OnDone is the last and hands over.
class Call final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
 public:
  // `first_only`: read one answer, then cancel the call and wait for its end.
  Call(Decoder decode, std::vector<grpc::ByteBuffer> requests, std::size_t limit,
       bool first_only = false);

  grpc::ClientContext context;
  CallOutcome outcome;

  void start(grpc::GenericStub& stub, const std::string& path, std::function<void()> done);

  void OnReadInitialMetadataDone(bool ok) override;
  void OnWriteDone(bool ok) override;
  void OnReadDone(bool ok) override;
  void OnDone(const grpc::Status& status) override;

 private:
  Decoder decode_;
  std::vector<grpc::ByteBuffer> requests_;
  std::size_t next_ = 0;
  grpc::ByteBuffer incoming_;
  std::size_t limit_;
  bool first_only_;
  bool head_arrived_ = false;
  std::optional<CallStatus> failure_;
  std::function<void()> done_;
};

// The call as an Asio operation: it completes only after OnDone; cancelling it is TryCancel.
template <typename Token>
auto async_call(Call& call, grpc::GenericStub& stub, const std::string& path, Token&& token) {
  namespace asio = boost::asio;
  return asio::async_initiate<Token, void()>(
      [&call, &stub, &path](auto handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        if (slot.is_connected()) {
          slot.assign([&call](asio::cancellation_type) { call.context.TryCancel(); });
        }
        auto work = asio::make_work_guard(asio::get_associated_executor(handler));
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        call.start(stub, path, [shared, work]() mutable {
          asio::post(work.get_executor(), [shared] {
            asio::get_associated_cancellation_slot(*shared).clear();
            (*shared)();
          });
          work.reset();
        });
      },
      token);
}

// Runs the operation on an io_context of its own until everything it started has ended.
template <typename T>
support::Result<T> run_blocking(boost::asio::awaitable<support::Result<T>> operation,
                                const std::string& failed_prefix) {
  quiet_libraries();
  boost::asio::io_context io;
  support::Result<T> result = support::Failure{failed_prefix + "it did not finish"};
  boost::asio::co_spawn(io, std::move(operation),
                        [&result, &failed_prefix](std::exception_ptr error, support::Result<T> done) {
                          if (!error) {
                            result = std::move(done);
                            return;
                          }
                          try {
                            std::rethrow_exception(error);
                          } catch (const std::exception& e) {
                            result = support::Failure{failed_prefix + e.what()};
                          }
                        });
  io.run();
  return result;
}

}  // namespace quelvar::grpc_exec
