// The shared call machinery: the reactor that drives one generic call, the time-out rule and
// the rewrites of grpc's own status texts.
#include "grpc_exec/operation.h"

#include <cstdio>
#include <limits>
#include <mutex>
#include <string_view>

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

#include "grpc_exec/metadata.h"

namespace quelvar::grpc_exec {
namespace pb = google::protobuf;
using std::chrono::milliseconds;

namespace {

std::string over_limit_text(std::size_t size, std::size_t limit) {
  return "Received message larger than max (" + std::to_string(size) + " vs. " +
         std::to_string(limit) + ")";
}

}  // namespace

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

std::optional<milliseconds> operation_timeout(std::uint64_t timeout_ms) {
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

CallStatus rewrite_status(CallStatus status) {
  // grpc's own over-limit answer carries code 8; the size limit is an out-of-range outcome.
  if (status.code == 8 && status.message.rfind("Received message larger than max", 0) == 0) {
    status.code = 11;
  }
  // An HTTP answer that is not 200: the code grpc derived from it stays.
  const std::string_view http = "Received http2 header with status: ";
  if (status.message.rfind(http, 0) == 0) {
    std::string code = status.message.substr(http.size());
    status.message = "server answered with HTTP status code " + code + " instead of gRPC";
  }
  return status;
}

Call::Call(Decoder decode, std::vector<grpc::ByteBuffer> requests, std::size_t limit,
           bool first_only)
    : decode_(std::move(decode)), requests_(std::move(requests)), limit_(limit),
      first_only_(first_only) {}

void Call::start(grpc::GenericStub& stub, const std::string& path, std::function<void()> done) {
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

void Call::OnReadInitialMetadataDone(bool ok) { head_arrived_ = ok; }

void Call::OnWriteDone(bool ok) {
  if (!ok) return;  // the call is over; OnDone tells how
  if (++next_ < requests_.size()) {
    StartWrite(&requests_[next_]);
  } else {
    StartWritesDone();
  }
}

void Call::OnReadDone(bool ok) {
  if (!ok) return;
  if (incoming_.Length() > limit_) {
    failure_ = CallStatus{11, over_limit_text(incoming_.Length(), limit_)};
    context.TryCancel();
    return;
  }
  auto message = decode_(incoming_);
  if (auto* status = std::get_if<CallStatus>(&message)) {
    failure_ = *status;
    context.TryCancel();
    return;
  }
  outcome.messages.push_back(std::move(std::get<MessagePtr>(message)));
  incoming_.Clear();
  if (first_only_) {
    context.TryCancel();
    return;
  }
  StartRead(&incoming_);
}

void Call::OnDone(const grpc::Status& status) {
  if (head_arrived_) outcome.metadata = headers_from_metadata(context.GetServerInitialMetadata());
  outcome.trailers = headers_from_metadata(context.GetServerTrailingMetadata());
  if (failure_) {
    outcome.status = std::move(failure_);
  } else if (!status.ok()) {
    outcome.status =
        rewrite_status(CallStatus{static_cast<int>(status.error_code()), status.error_message()});
  }
  auto done = std::move(done_);
  done();  // the owner may free this object from here on
}

}  // namespace quelvar::grpc_exec
