// The executors of this build, behind the one interface the router awaits.
#include "web_agent/server/executors.h"

#include <system_error>
#include <thread>

#include "grpc_exec/call.h"
#include "grpc_exec/inspect.h"
#include "http_exec/executor.h"

namespace quelvar::web_agent::server {
namespace {

// The gRPC operations block their thread for the whole call (up to its deadline), so each gets a
// thread of its own rather than one of a shared pool.
template <class In, class Out, support::Result<Out> (*Run)(In)>
void on_own_thread(In request, std::function<void(support::Result<Out>)> done) {
  auto call = [request = std::move(request), done]() mutable { done(Run(std::move(request))); };
  try {
    std::thread(std::move(call)).detach();
  } catch (const std::system_error&) {
    done(support::Failure{"Could not start the gRPC call: no thread is available"});
  }
}

support::Result<grpc_exec::GrpcResponse> call_grpc(grpc_exec::GrpcRequest request) {
  return grpc_exec::execute(request);
}

support::Result<grpc_exec::ReflectionResponse> list_services(grpc_exec::ReflectionRequest request) {
  return grpc_exec::inspect(std::move(request));
}

}  // namespace

Executors real_executors() {
  Executors executors;
  // Runs on a thread of its own and calls back there; the router's bridge resumes the connection.
  executors.http = [](http::HttpRequest request,
                      std::function<void(support::Result<http::HttpResponse>)> done) {
    http::execute_with(std::move(request), std::move(done));
  };
  executors.stream = [](http::HttpRequest request, http::StreamControl control,
                        std::function<void(support::Result<http::HttpResponse>)> done) {
    http::execute_with(std::move(request), std::move(control), std::move(done));
  };
  executors.grpc = on_own_thread<grpc_exec::GrpcRequest, grpc_exec::GrpcResponse, call_grpc>;
  executors.inspect =
      on_own_thread<grpc_exec::ReflectionRequest, grpc_exec::ReflectionResponse, list_services>;
  return executors;
}

}  // namespace quelvar::web_agent::server
