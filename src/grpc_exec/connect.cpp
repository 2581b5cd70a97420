// The connector: resolve, TCP connect and, for TLS, an OpenSSL handshake, all inside the
// connect time-out; then a grpc channel over the socket, or over a socket pair whose other end
// this file pumps to and from the TLS stream.
#include "grpc_exec/connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>
#include <climits>
#include <exception>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <grpc/grpc.h>
#include <grpcpp/create_channel_posix.h>
#include <grpcpp/support/channel_arguments.h>

#include "grpc_exec/connection_error.h"
#include "grpc_exec/target.h"
#include "support/text.h"
#include "support/quoted.h"

namespace quelvar::grpc_exec {
namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

struct TlsPump {
  explicit TlsPump(asio::ssl::stream<tcp::socket> tls)
      : stream(std::move(tls)), ours(stream.get_executor()) {}
  asio::ssl::stream<tcp::socket> stream;
  asio::local::stream_protocol::socket ours;

  void close() {
    boost::system::error_code ignored;
    stream.lowest_layer().close(ignored);
    ours.close(ignored);
  }
};

Connection::~Connection() {
  channel.reset();
  if (pump) pump->close();
}

namespace {

using Tls = asio::ssl::stream<tcp::socket>;

std::string strip_brackets(std::string_view host) {
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
  return std::string(host);
}

bool is_ip_literal(const std::string& name) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, name.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

std::string openssl_error_text() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The pasted cause of a failed handshake: the verifier's reason when it refused the certificate.
std::string handshake_cause(Tls& tls, const boost::system::error_code& error) {
  if (error == asio::ssl::error::stream_truncated || error == asio::error::eof) {
    return "tls handshake eof";
  }
  long verdict = SSL_get_verify_result(tls.native_handle());
  if (verdict != X509_V_OK) {
    return std::string("invalid peer certificate: ") + X509_verify_cert_error_string(verdict);
  }
  return io_error_text(error);
}

awaitable<tcp::socket> open_tcp(tcp::resolver& resolver, std::string host, std::uint16_t port) {
  auto executor = co_await asio::this_coro::executor;
  auto endpoints = co_await resolver.async_resolve(host, std::to_string(port),
                                                   asio::use_awaitable);
  if (endpoints.empty()) throw_connection_cause("could not resolve to any address");
  tcp::socket socket(executor);
  co_await asio::async_connect(socket, endpoints, asio::use_awaitable);
  co_return socket;
}

struct Dialed {
  std::optional<tcp::socket> plain;
  std::optional<Tls> tls;
  std::exception_ptr failure;
};

awaitable<Dialed> dial_or_throw(tcp::resolver& resolver, const TargetAddress& address,
                                asio::ssl::context* tls_context, const std::string& server_name) {
  Dialed dialed;
  tcp::socket socket = co_await open_tcp(resolver, strip_brackets(address.host), address.port);
  if (!tls_context) {
    dialed.plain.emplace(std::move(socket));
    co_return dialed;
  }
  Tls tls(std::move(socket), *tls_context);
  SSL* ssl = tls.native_handle();
  if (is_ip_literal(server_name)) {
    if (SSL_get_verify_mode(ssl) != SSL_VERIFY_NONE) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), server_name.c_str());
    }
  } else {
    SSL_set_tlsext_host_name(ssl, server_name.c_str());
    if (SSL_get_verify_mode(ssl) != SSL_VERIFY_NONE) SSL_set1_host(ssl, server_name.c_str());
  }
  boost::system::error_code error;
  co_await tls.async_handshake(Tls::client, asio::redirect_error(asio::use_awaitable, error));
  if (error) throw_connection_cause(handshake_cause(tls, error));
  dialed.tls.emplace(std::move(tls));
  co_return dialed;
}

// Failures come back as a value: a racing `||` waits for the first success only.
awaitable<Dialed> dial(tcp::resolver& resolver, const TargetAddress& address,
                       asio::ssl::context* tls_context, const std::string& server_name) {
  try {
    co_return co_await dial_or_throw(resolver, address, tls_context, server_name);
  } catch (...) {
    Dialed failed;
    failed.failure = std::current_exception();
    co_return failed;
  }
}

// A pending name lookup ignores the race's cancellation; cancelling the resolver ends it at once.
awaitable<void> expire(asio::steady_timer& timer, tcp::resolver& resolver) {
  co_await timer.async_wait(asio::use_awaitable);
  resolver.cancel();
}

awaitable<void> copy_stream(std::shared_ptr<TlsPump> pump, bool from_tls) {
  std::array<char, 16384> buffer;
  boost::system::error_code error;
  for (;;) {
    std::size_t n = from_tls ? co_await pump->stream.async_read_some(
                                   asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error))
                             : co_await pump->ours.async_read_some(
                                   asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
    if (from_tls) {
      co_await asio::async_write(pump->ours, asio::buffer(buffer, n),
                                 asio::redirect_error(asio::use_awaitable, error));
    } else {
      co_await asio::async_write(pump->stream, asio::buffer(buffer, n),
                                 asio::redirect_error(asio::use_awaitable, error));
    }
    if (error) break;
  }
  pump->close();
}

std::shared_ptr<grpc::Channel> channel_over(int fd, const TargetAddress& address,
                                            int max_receive) {
  // grpc reads the socket from its pollers and expects it non-blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
  grpc::ChannelArguments arguments;
  // Without it grpc would send ":authority test.authority" on an fd channel.
  arguments.SetString(GRPC_ARG_DEFAULT_AUTHORITY,
                      address.host + ":" + std::to_string(address.port));
  arguments.SetMaxReceiveMessageSize(max_receive);
  arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
  return grpc::CreateCustomInsecureChannelFromFd(endpoint_uri(address), fd, arguments);
}

}  // namespace

bool is_valid_server_name(std::string_view name) {
  if (name.empty()) return false;
  if (is_ip_literal(std::string(name))) return true;
  if (name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  bool all_digits_or_dots = true;
  std::size_t label = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '.') {
      if (label == 0 || label > 63) return false;
      if (name[i - 1] == '-' || name[i - label] == '-') return false;
      label = 0;
      continue;
    }
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_') return false;
    if (!digit) all_digits_or_dots = false;
    ++label;
  }
  return !all_digits_or_dots;  // "1.2.3" is neither an address nor a name
}

awaitable<support::Result<Connection>> connect(ConnectRequest request) {
  using support::Failure;
  auto parsed = parse_target(request.target);
  if (!parsed) co_return std::move(parsed).failure();
  const TargetAddress address = *parsed;
  if (!is_valid_endpoint_uri(endpoint_uri(address))) {
    co_return Failure{"Invalid gRPC target " + support::quoted_form(request.target) + ": invalid URI"};
  }

  std::optional<asio::ssl::context> tls_context;
  std::string server_name;
  if (!request.plaintext) {
    server_name = std::string(support::trim_white_space(request.tls_server_name));
    if (server_name.empty()) server_name = strip_brackets(address.host);
    if (!is_valid_server_name(server_name)) {
      co_return Failure{"Invalid TLS server name " + support::quoted_form(server_name)};
    }
    tls_context.emplace(asio::ssl::context::tls_client);
    SSL_CTX* ctx = tls_context->native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (request.skip_tls_verification) {
      SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    } else {
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
      if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
        co_return Failure{"Could not load the system certificates: " + openssl_error_text()};
      }
    }
    static const unsigned char alpn[] = {2, 'h', '2'};
    SSL_CTX_set_alpn_protos(ctx, alpn, sizeof alpn);
  }

  auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  Dialed dialed;
  std::string failure;
  try {
    asio::ssl::context* context = tls_context ? &*tls_context : nullptr;
    if (request.timeout) {
      asio::steady_timer timer(executor, *request.timeout);
      auto won = co_await (dial(resolver, address, context, server_name) ||
                           expire(timer, resolver));
      if (won.index() == 1) throw_connection_cause("timed out");
      dialed = std::move(std::get<0>(won));
    } else {
      dialed = co_await dial(resolver, address, context, server_name);
    }
    if (dialed.failure) std::rethrow_exception(dialed.failure);
  } catch (...) {
    failure = connection_error_text(std::current_exception());
  }
  if (!failure.empty()) {
    co_return Failure{"Could not connect to the gRPC target " + request.target + ": " + failure};
  }

  Connection connection;
  if (dialed.plain) {
    connection.channel =
        channel_over(dialed.plain->release(), address, request.max_receive_message_length);
    co_return connection;
  }
  auto pump = std::make_shared<TlsPump>(std::move(*dialed.tls));
  asio::local::stream_protocol::socket theirs(executor);
  asio::local::connect_pair(pump->ours, theirs);
  asio::co_spawn(executor, copy_stream(pump, true), asio::detached);
  asio::co_spawn(executor, copy_stream(pump, false), asio::detached);
  connection.pump = pump;
  connection.channel = channel_over(theirs.release(), address, request.max_receive_message_length);
  co_return connection;
}

}  // namespace quelvar::grpc_exec
