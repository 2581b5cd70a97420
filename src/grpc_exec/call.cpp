// The call itself: grpc's generic stub with one bidirectional form for every method kind,
// wrapped as an Asio operation whose cancellation means TryCancel, raced against our own timer.
#include "grpc_exec/call.h"

#include <climits>
#include <cstdio>
#include <string_view>
#include <functional>
#include <limits>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/client_callback.h>

#include "grpc_exec/codec.h"
#include "grpc_exec/connect.h"
#include "grpc_exec/metadata.h"
#include "grpc_exec/schema.h"

namespace quelvar::grpc_exec {
namespace asio = boost::asio;
namespace pb = google::protobuf;
using namespace asio::experimental::awaitable_operators;
using std::chrono::milliseconds;

namespace {

constexpr std::size_t kDefaultLimit = 4 * 1024 * 1024;
constexpr const char* kTimedOut = "The gRPC request timed out";

// Library chatter on standard error is noise to a desktop program; fatal stops still abort.
void quiet_libraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    gpr_set_log_function([](gpr_log_func_args* args) {
      // grpc has no fatal level: its assertions log an error and abort, and that line stays.
      if (args->severity == GPR_LOG_SEVERITY_ERROR &&
          std::string_view(args->message).rfind("assertion failed", 0) == 0) {
        fprintf(stderr, "[grpc %s:%d] %s\n", args->file, args->line, args->message);
      }
    });
    pb::SetLogHandler([](pb::LogLevel level, const char* file, int line, const std::string& text) {
      if (level == pb::LOGLEVEL_FATAL) {
        fprintf(stderr, "[libprotobuf FATAL %s:%d] %s\n", file, line, text.c_str());
      }
    });
  });
}

// T, or nothing when now + T cannot be represented by either clock (then there is no limit).
std::optional<milliseconds> call_timeout(std::uint64_t timeout_ms) {
  std::uint64_t ms = timeout_ms == 0 ? 30000 : timeout_ms;
  auto steady = std::chrono::steady_clock::now().time_since_epoch();
  auto system = std::chrono::system_clock::now().time_since_epoch();
  auto used = std::max(std::chrono::duration_cast<std::chrono::nanoseconds>(steady),
                       std::chrono::duration_cast<std::chrono::nanoseconds>(system));
  // A day of margin keeps every later now() + T inside the range too.
  std::int64_t room_ms = (std::numeric_limits<std::int64_t>::max() - used.count()) / 1000000 -
                         86400000;
  if (ms > static_cast<std::uint64_t>(room_ms)) return std::nullopt;
  return milliseconds(static_cast<std::int64_t>(ms));
}

std::size_t response_limit(std::size_t mb) {
  if (mb == 0) return kDefaultLimit;
  if (mb > std::numeric_limits<std::size_t>::max() / 1048576) {
    return std::numeric_limits<std::size_t>::max();
  }
  return mb * 1048576;
}

std::string over_limit_text(std::size_t size, std::size_t limit) {
  return "Received message larger than max (" + std::to_string(size) + " vs. " +
         std::to_string(limit) + ")";
}

using Reactor = grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>;

// One call in flight. Reactions run on grpc's threads; OnDone is the last and hands over.
class Call final : public Reactor {
 public:
  Call(const DynamicCodec& codec, std::vector<grpc::ByteBuffer> requests, std::size_t limit)
      : codec_(codec), requests_(std::move(requests)), limit_(limit) {}

  grpc::ClientContext context;
  CallOutcome outcome;

  void start(grpc::GenericStub& stub, const std::string& path, std::function<void()> done) {
    done_ = std::move(done);
    stub.PrepareBidiStreamingCall(&context, path, grpc::StubOptions(), this);
    StartRead(&incoming_);
    if (requests_.empty()) {
      StartWritesDone();
    } else {
      StartWrite(&requests_[0]);
    }
    StartCall();
  }

  void OnReadInitialMetadataDone(bool ok) override { head_arrived_ = ok; }

  void OnWriteDone(bool ok) override {
    if (!ok) return;  // the call is over; OnDone tells how
    if (++next_ < requests_.size()) {
      StartWrite(&requests_[next_]);
    } else {
      StartWritesDone();
    }
  }

  void OnReadDone(bool ok) override {
    if (!ok) return;
    if (incoming_.Length() > limit_) {
      failure_ = CallStatus{11, over_limit_text(incoming_.Length(), limit_)};
      context.TryCancel();
      return;
    }
    auto message = codec_.decode(incoming_);
    if (auto* status = std::get_if<CallStatus>(&message)) {
      failure_ = *status;
      context.TryCancel();
      return;
    }
    outcome.messages.push_back(std::move(std::get<MessagePtr>(message)));
    incoming_.Clear();
    StartRead(&incoming_);
  }

  void OnDone(const grpc::Status& status) override {
    if (head_arrived_) outcome.metadata = headers_from_metadata(context.GetServerInitialMetadata());
    outcome.trailers = headers_from_metadata(context.GetServerTrailingMetadata());
    if (failure_) {
      outcome.status = std::move(failure_);
    } else if (!status.ok()) {
      CallStatus failed{static_cast<int>(status.error_code()), status.error_message()};
      // grpc's own over-limit answer carries code 8; the size limit is an out-of-range outcome.
      if (failed.code == 8 && failed.message.rfind("Received message larger than max", 0) == 0) {
        failed.code = 11;
      }
      outcome.status = std::move(failed);
    }
    auto done = std::move(done_);
    done();  // the owner may free this object from here on
  }

 private:
  const DynamicCodec& codec_;
  std::vector<grpc::ByteBuffer> requests_;
  std::size_t next_ = 0;
  grpc::ByteBuffer incoming_;
  std::size_t limit_;
  bool head_arrived_ = false;
  std::optional<CallStatus> failure_;
  std::function<void()> done_;
};

// The call as an Asio operation: it completes only after OnDone; cancelling it is TryCancel.
template <typename Token>
auto async_call(Call& call, grpc::GenericStub& stub, const std::string& path, Token&& token) {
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

CallOutcome timed_out() {
  CallOutcome outcome;
  outcome.status = CallStatus{4, kTimedOut};
  return outcome;
}

asio::awaitable<std::variant<GrpcResponse, std::string>> run(const GrpcRequest& request) {
  const std::optional<milliseconds> timeout = call_timeout(request.timeout_ms);
  const std::size_t limit = response_limit(request.max_response_message_mb);
  ConnectRequest target{request.target, request.plaintext, request.skip_tls_verification,
                        request.tls_server_name, timeout,
                        static_cast<int>(std::min<std::size_t>(std::max(limit, kDefaultLimit),
                                                               INT_MAX))};
  auto connected = co_await connect(target);
  if (auto* error = std::get_if<std::string>(&connected)) co_return *error;
  Connection connection = std::move(std::get<Connection>(connected));

  if (request.use_reflection) co_return std::string("gRPC server reflection is not available yet");
  auto compiled = compile_definition(request.service_definition);
  if (auto* error = std::get_if<std::string>(&compiled)) co_return *error;
  const SchemaHandle schema = std::get<SchemaHandle>(compiled);

  auto found = find_method(*schema->pool, request.service_name, request.method_name);
  if (auto* error = std::get_if<std::string>(&found)) co_return *error;
  const pb::MethodDescriptor* method = std::get<const pb::MethodDescriptor*>(found);

  auto inputs = input_messages(*schema, request.body_json, method);
  if (auto* error = std::get_if<std::string>(&inputs)) co_return *error;
  auto metadata = outgoing_metadata(request.metadata);
  if (auto* error = std::get_if<std::string>(&metadata)) co_return *error;

  DynamicCodec codec{schema.get(), method->output_type()};
  std::vector<grpc::ByteBuffer> requests;
  for (const MessagePtr& message : std::get<std::vector<MessagePtr>>(inputs)) {
    requests.emplace_back();
    if (auto failed = codec.encode(*message, requests.back())) {
      co_return "Could not encode the gRPC request message: " + failed->message;
    }
  }

  const auto start = std::chrono::steady_clock::now();
  CallOutcome outcome;
  {
    grpc::GenericStub stub(connection.channel);
    Call call(codec, std::move(requests), limit);
    for (auto& [key, value] : std::get<0>(metadata)) call.context.AddMetadata(key, value);
    if (timeout) call.context.set_deadline(std::chrono::system_clock::now() + *timeout);
    const std::string path = "/" + request.service_name + "/" + request.method_name;
    bool timer_won = false;
    if (timeout) {
      asio::steady_timer timer(co_await asio::this_coro::executor, start + *timeout);
      auto won = co_await (async_call(call, stub, path, asio::use_awaitable) ||
                           timer.async_wait(asio::use_awaitable));
      timer_won = won.index() == 1;
    } else {
      co_await async_call(call, stub, path, asio::use_awaitable);
    }
    bool past_deadline = timeout && std::chrono::steady_clock::now() >= start + *timeout;
    // grpc's own deadline and our timer race to the same moment; either way it is our time-out.
    // A DeadlineExceeded the server sent before T passes unchanged.
    if (timer_won || (past_deadline && call.outcome.status && call.outcome.status->code == 4)) {
      outcome = timed_out();
    } else {
      outcome = std::move(call.outcome);
    }
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  co_return build_response(std::move(outcome), method, request.emit_default_values, elapsed);
}

}  // namespace

std::variant<const pb::MethodDescriptor*, std::string> find_method(const pb::DescriptorPool& pool,
                                                                    const std::string& service,
                                                                    const std::string& method) {
  const pb::ServiceDescriptor* found = pool.FindServiceByName(service);
  if (!found || service.empty() || service.front() == '.') {
    return "gRPC service " + service + " not found";
  }
  for (int i = 0; i < found->method_count(); ++i) {
    if (found->method(i)->name() == method) return found->method(i);
  }
  return "gRPC method " + method + " not found on " + service;
}

std::variant<GrpcResponse, std::string> execute(const GrpcRequest& request) {
  quiet_libraries();
  asio::io_context io;
  std::variant<GrpcResponse, std::string> result = std::string("The gRPC call did not finish");
  asio::co_spawn(io, run(request),
                 [&result](std::exception_ptr error, std::variant<GrpcResponse, std::string> done) {
                   if (error) {
                     try {
                       std::rethrow_exception(error);
                     } catch (const std::exception& e) {
                       result = std::string("The gRPC call failed: ") + e.what();
                     }
                   } else {
                     result = std::move(done);
                   }
                 });
  io.run();
  return result;
}

}  // namespace quelvar::grpc_exec
