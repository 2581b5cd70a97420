// The call itself: grpc's generic stub with one bidirectional form for every method kind,
// wrapped as an Asio operation whose cancellation means TryCancel, raced against our own timer.
#include "grpc_exec/call.h"

#include <climits>
#include <limits>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "grpc_exec/codec.h"
#include "grpc_exec/connect.h"
#include "grpc_exec/metadata.h"
#include "grpc_exec/operation.h"
#include "grpc_exec/reflection.h"
#include "grpc_exec/schema.h"

namespace quelvar::grpc_exec {
namespace asio = boost::asio;
namespace pb = google::protobuf;
using namespace asio::experimental::awaitable_operators;
using std::chrono::milliseconds;

namespace {

constexpr const char* kTimedOut = "The gRPC request timed out";

// Turns mebibytes into bytes: 0 selects the default and 4 gives 4,194,304. The division tests for
// overflow before multiplying; with a 64-bit size_t, 2^44 would wrap round to 0, so such values
// become the largest size instead.
std::size_t response_limit(std::size_t mb) {
  if (mb == 0) return kDefaultMessageLimit;
  if (mb > std::numeric_limits<std::size_t>::max() / 1048576) {
    return std::numeric_limits<std::size_t>::max();
  }
  return mb * 1048576;
}

// Status code 4 is gRPC's DEADLINE_EXCEEDED. The outcome starts out fresh, so whatever the call
// had gathered before the time-out is not carried over.
CallOutcome timed_out() {
  CallOutcome outcome;
  outcome.status = CallStatus{4, kTimedOut};
  return outcome;
}

// Holds request by reference across suspensions, so the caller must keep it alive until the
// coroutine ends; execute does so by blocking. Problems before the call starts return a Failure,
// while a time-out of the call itself becomes a status in the response. The timeout is handed
// separately to connecting, reflection and the call, not shared out as one budget.
asio::awaitable<support::Result<GrpcResponse>> run(const GrpcRequest& request) {
  const std::optional<milliseconds> timeout = operation_timeout(request.timeout_ms);
  const std::size_t limit = response_limit(request.max_response_message_mb);
  // The channel also carries reflection, so its limit does not drop below the default; the exact
  // limit goes to Call further down. The cap comes before the cast: 4096 MiB is 4,294,967,296
  // bytes, more than an int holds, and becomes INT_MAX.
  ConnectRequest target{request.target, request.plaintext, request.skip_tls_verification,
                        request.tls_server_name, timeout,
                        static_cast<int>(std::min<std::size_t>(std::max(limit, kDefaultMessageLimit),
                                                               INT_MAX))};
  auto connected = co_await connect(target);
  if (!connected) co_return std::move(connected).failure();
  Connection connection = std::move(*connected);

  // A placeholder, since the result needs some value before the branches; both of them overwrite
  // it.
  support::Result<SchemaHandle> compiled = support::Failure{};
  if (request.use_reflection) {
    const std::vector<std::string> symbols{request.service_name};
    compiled = co_await within_reflection_deadline(reflected_pool(*connection.channel, symbols),
                                                   operation_timeout(request.timeout_ms));
  } else {
    compiled = compile_definition(request.service_definition);
  }
  if (!compiled) co_return std::move(compiled).failure();
  // Keeps the pool alive for the rest of the coroutine: method points into it and codec holds a
  // raw pointer to the schema.
  const SchemaHandle schema = *compiled;

  auto found = find_method(*schema->pool, request.service_name, request.method_name);
  if (!found) co_return std::move(found).failure();
  const pb::MethodDescriptor* method = *found;

  auto inputs = input_messages(*schema, request.body_json, method);
  if (!inputs) co_return std::move(inputs).failure();
  auto metadata = outgoing_metadata(request.metadata);
  if (!metadata) co_return std::move(metadata).failure();

  DynamicCodec codec{schema.get(), method->output_type()};
  std::vector<grpc::ByteBuffer> requests;
  // All messages are encoded before the call begins, so one that cannot be encoded means nothing
  // is sent.
  for (const MessagePtr& message : *inputs) {
    requests.emplace_back();
    if (auto failed = codec.encode(*message, requests.back())) {
      co_return support::Failure{"Could not encode the gRPC request message: " + failed->message};
    }
  }

  // Taken after connecting, schema and encoding, so both the timer and the reported duration leave
  // that preparation out.
  const auto start = std::chrono::steady_clock::now();
  CallOutcome outcome;
  {
    grpc::GenericStub stub(connection.channel);
    // The decoder refers to codec, which is declared outside this block and so outlives call.
    Call call([&codec](const grpc::ByteBuffer& buffer) { return codec.decode(buffer); },
              std::move(requests), limit);
    for (auto& [key, value] : *metadata) call.context.AddMetadata(key, value);
    if (timeout) call.context.set_deadline(std::chrono::system_clock::now() + *timeout);
    // The method path has the form /package.Service/Method, with the names exactly as requested.
    const std::string path = "/" + request.service_name + "/" + request.method_name;
    bool timer_won = false;
    if (timeout) {
      asio::steady_timer timer(co_await asio::this_coro::executor, start + *timeout);
      // The || operator cancels the loser and waits for it to finish, so call and stub are no
      // longer in use when the block ends. Index 1 means the timer came first.
      auto won = co_await (async_call(call, stub, path, asio::use_awaitable) ||
                           timer.async_wait(asio::use_awaitable));
      timer_won = won.index() == 1;
    } else {
      co_await async_call(call, stub, path, asio::use_awaitable);
    }
    // With a timeout of 500 ms, a status 4 seen at 501 ms is replaced by our time-out, and one at
    // 200 ms is kept. A call that finished with another status is kept even at 501 ms, provided
    // the timer did not win.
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

// The returned descriptor belongs to the pool and is valid only as long as it. An empty name or
// one with a leading dot is reported as not found, since run puts the same text into the call
// path. Method names are compared exactly, case included.
support::Result<const pb::MethodDescriptor*> find_method(const pb::DescriptorPool& pool, const std::string& service,
                                                         const std::string& method) {
  const pb::ServiceDescriptor* found = pool.FindServiceByName(service);
  if (!found || service.empty() || service.front() == '.') {
    return support::Failure{"gRPC service " + service + " not found"};
  }
  for (int i = 0; i < found->method_count(); ++i) {
    if (found->method(i)->name() == method) return found->method(i);
  }
  return support::Failure{"gRPC method " + method + " not found on " + service};
}

support::Result<GrpcResponse> execute(const GrpcRequest& request) {
  return run_blocking(run(request), "The gRPC call failed: ");
}

}  // namespace quelvar::grpc_exec
