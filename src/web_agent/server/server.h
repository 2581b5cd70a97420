// The web agent's loopback server: starting the listener on the first free port, stopping it,
// and serving one accepted connection. The executors it hands requests to are parameters.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "grpc_exec/records.h"
#include "http_exec/executor.h"
#include "http_exec/records.h"
#include "support/result.h"
#include "web_agent/mod/agent.h"

namespace quelvar::web_agent::server {

namespace asio = boost::asio;

// What runs the work of the body routes. Each starts one call and hands its outcome to the
// callback exactly once, from any thread; the call owns what it was given, so a connection that
// goes away meanwhile frees nothing the call still uses.
template <class In, class Out>
using Executor = std::function<void(In, std::function<void(support::Result<Out>)>)>;

// A streamed HTTP call: like Executor, with the call's stream control, which it must release
// before it hands the outcome on.
using StreamExecutor = std::function<void(http::HttpRequest, http::StreamControl,
                                          std::function<void(support::Result<http::HttpResponse>)>)>;

struct Executors {
  Executor<http::HttpRequest, http::HttpResponse> http;  // no stream control
  StreamExecutor stream;
  Executor<grpc_exec::GrpcRequest, grpc_exec::GrpcResponse> grpc;
  Executor<grpc_exec::ReflectionRequest, grpc_exec::ReflectionResponse> inspect;
};

inline const std::vector<std::uint16_t> kDefaultPorts{47811, 47812, 47813, 47814, 47815};

// Reads a comma-separated list of ports such as "47811,0" (0: any free one); nothing for an
// empty list, a part that is no number from 0 to 65535, or an empty part.
std::optional<std::vector<std::uint16_t>> parse_ports(std::string_view list);

// Binds 127.0.0.1 on the first port of `ports` that works (0 picks a free one) and starts the
// accept loop on `executor`; or records "Could not listen on any of the ports ...". Does nothing
// while a server runs. Starts and stops of the process are serialised.
asio::awaitable<void> start(std::shared_ptr<Agent> agent, asio::any_io_executor executor,
                            Executors executors, std::vector<std::uint16_t> ports = kDefaultPorts);

// Closes the listener (returning once it is closed), clears the port, drops waiting and
// answered pairing requests, notifies and wakes the waiters. Accepted connections go on.
asio::awaitable<void> stop(std::shared_ptr<Agent> agent);

// Records `enabled` in the settings and saves them, then starts the server (as `start` does) or
// stops it, returning once that has finished: a failed start is in the status, not an error.
asio::awaitable<void> set_enabled(std::shared_ptr<Agent> agent, bool enabled,
                                  asio::any_io_executor executor, Executors executors,
                                  std::vector<std::uint16_t> ports = kDefaultPorts);

// Serves HTTP/1.1 on one accepted connection until the peer closes it or it fails.
asio::awaitable<void> serve(asio::ip::tcp::socket socket, std::shared_ptr<Agent> agent,
                            std::shared_ptr<const Executors> executors, std::uint16_t port);

}  // namespace quelvar::web_agent::server
