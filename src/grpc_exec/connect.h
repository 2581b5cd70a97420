// Connecting to a gRPC target: our own TCP and TLS connector on Boost.Asio, handed to grpc as a
// channel over a file descriptor (TLS through a socket pair whose bytes we pump).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <grpcpp/channel.h>

#include "support/result.h"

namespace quelvar::grpc_exec {

struct ConnectRequest {
  std::string target;  // as the user gave it
  bool plaintext = false;
  bool skip_tls_verification = false;
  std::string tls_server_name;
  std::optional<std::chrono::milliseconds> timeout;  // none: no limit
  int max_receive_message_length = 4 * 1024 * 1024;
};

struct TlsPump;  // the socket pair's far end and the TLS stream, pumped on the connect executor

// An established connection. The channel's calls run over it; for TLS the byte pump runs on
// the executor `connect` ran on, which must keep running while the channel is in use.
struct Connection {
  std::shared_ptr<grpc::Channel> channel;
  std::shared_ptr<TlsPump> pump;  // TLS only

  Connection() = default;
  Connection(Connection&&) = default;
  Connection& operator=(Connection&&) = default;
  ~Connection();  // drops the channel, then closes the pump's sockets
};

// The connection, or the user-facing error text.
boost::asio::awaitable<support::Result<Connection>> connect(ConnectRequest request);

// True for a name usable as a TLS server name: a DNS name or an IP literal without brackets.
bool is_valid_server_name(std::string_view name);

}  // namespace quelvar::grpc_exec
