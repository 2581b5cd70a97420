// The executors of this build, behind the one interface the router awaits.
#include "web_agent/server/executors.h"

#include <system_error>
#include <thread>
#include <variant>

#include "grpc_exec/call.h"
#include "http_exec/executor.h"

namespace quelvar::web_agent::server {
namespace {

// The gRPC call blocks its thread for the whole call (up to its deadline), so it gets a thread
// of its own rather than one of a shared pool.
void run_grpc(grpc_exec::GrpcRequest request,
              std::function<void(support::Result<grpc_exec::GrpcResponse>)> done) {
  auto call = [request = std::move(request), done]() {
    auto outcome = grpc_exec::execute(request);
    if (auto* response = std::get_if<grpc_exec::GrpcResponse>(&outcome)) {
      done(std::move(*response));
    } else {
      done(support::Failure{std::get<std::string>(std::move(outcome))});
    }
  };
  try {
    std::thread(std::move(call)).detach();
  } catch (const std::system_error&) {
    done(support::Failure{"Could not start the gRPC call: no thread is available"});
  }
}

}  // namespace

Executors real_executors() {
  Executors executors;
  // Runs on a thread of its own and calls back there; the router's bridge resumes the connection.
  executors.http = [](http::HttpRequest request,
                      std::function<void(support::Result<http::HttpResponse>)> done) {
    http::execute_with(std::move(request), std::move(done));
  };
  executors.grpc = run_grpc;
  return executors;
}

}  // namespace quelvar::web_agent::server
