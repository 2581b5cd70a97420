// The executors of this build, behind the one interface the router awaits.
#include "web_agent/server/executors.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "grpc_exec/call.h"
#include "grpc_exec/inspect.h"
#include "http_exec/executor.h"
#include "web_agent/mod/agent.h"

namespace quelvar::web_agent::server {
namespace {

// The gRPC operations block their thread for the whole call (up to its deadline), so they run
// on long-lived workers of their own, one per execution permit: a permitted call never waits
// for a worker, and none is started per call. Made on first use and never destroyed, like the
// task pool, so leaving the process never joins a worker that is still in a call.
boost::asio::thread_pool& grpc_workers() {
  static boost::asio::thread_pool* const pool = new boost::asio::thread_pool(kExecutionPermits);
  return *pool;
}

template <class In, class Out, support::Result<Out> (*Run)(In)>
void on_worker(In request, std::function<void(support::Result<Out>)> done) {
  boost::asio::post(grpc_workers(), [request = std::move(request), done = std::move(done)]() mutable {
    done(Run(std::move(request)));
  });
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
  // On the executor's loop, like the interface's calls; the router's bridge resumes the connection.
  executors.http = [](http::HttpRequest request,
                      std::function<void(support::Result<http::HttpResponse>)> done) {
    http::execute_with(std::move(request), std::move(done));
  };
  executors.stream = [](http::HttpRequest request, http::StreamControl control,
                        std::function<void(support::Result<http::HttpResponse>)> done) {
    http::execute_with(std::move(request), std::move(control), std::move(done));
  };
  executors.grpc = on_worker<grpc_exec::GrpcRequest, grpc_exec::GrpcResponse, call_grpc>;
  executors.inspect =
      on_worker<grpc_exec::ReflectionRequest, grpc_exec::ReflectionResponse, list_services>;
  return executors;
}

}  // namespace quelvar::web_agent::server
