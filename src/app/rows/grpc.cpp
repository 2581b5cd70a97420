// The gRPC rows of the command table: one call, and the service listing through reflection.
// Both block their thread until they end, at the latest at their time-out.
#include <boost/asio/awaitable.hpp>

#include "app/rows/rows.h"
#include "grpc_exec/call.h"
#include "grpc_exec/inspect.h"
#include "grpc_exec/record_readers.h"
#include "grpc_exec/record_writers.h"
#include "shell/ipc/arguments.h"

namespace quelvar::app {
namespace {

// `text` for the gRPC records, whose writers give their IPC text.
constexpr auto ipc_text = [](auto record) { return grpc_exec::to_ipc_text(std::move(record)); };

asio::awaitable<Reply> execute_grpc(Invocation inv) {
  auto request = shell::read_argument(inv, "request", grpc_exec::read_grpc_request);
  auto job = [request = std::move(request)] { return grpc_exec::execute(request); };
  co_return co_await blocking_reply(std::move(job), ipc_text);
}

asio::awaitable<Reply> inspect_grpc_reflection(Invocation inv) {
  auto request = shell::read_argument(inv, "request", grpc_exec::read_reflection_request);
  auto job = [request = std::move(request)] { return grpc_exec::inspect(request); };
  co_return co_await blocking_reply(std::move(job), ipc_text);
}

}  // namespace

Rows grpc_rows() {
  return {
      shell::task_command("execute_grpc", execute_grpc),
      shell::task_command("inspect_grpc_reflection", inspect_grpc_reflection),
  };
}

}  // namespace quelvar::app
