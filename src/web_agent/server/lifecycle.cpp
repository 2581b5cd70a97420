// Starting and stopping the agent's listener on 127.0.0.1, and the accept loop that gives every
// connection a task of its own. Starts and stops are serialised, so one accept loop runs at most.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <string>

#include "support/os_error.h"
#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {
namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kAcceptFailurePause = 100ms;

// Not the state lock: starts and stops wait here for each other, never holding that one.
Semaphore& lifecycle_lock() {
  static Semaphore lock(1);
  return lock;
}

struct Listener {
  explicit Listener(const asio::any_io_executor& executor)
      : strand(asio::make_strand(executor)), acceptor(strand) {}
  asio::strand<asio::any_io_executor> strand;
  tcp::acceptor acceptor;
};

// The agent's handle of a running loop; stop() finds the listener in it to close it and wait.
struct CloseListener {
  std::shared_ptr<Listener> listener;
  void operator()() const {
    asio::post(listener->strand, [listener = listener] {
      boost::system::error_code ignored;
      listener->acceptor.close(ignored);
    });
  }
};

asio::awaitable<void> close_listener(Listener& listener) {
  boost::system::error_code ignored;
  listener.acceptor.close(ignored);
  co_return;
}

asio::awaitable<void> accept_loop(std::shared_ptr<Agent> agent, std::shared_ptr<Listener> listener,
                                  std::shared_ptr<const Executors> executors,
                                  asio::any_io_executor executor, std::uint16_t port) {
  asio::steady_timer pause(listener->strand);
  while (true) {
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    auto connection_strand = asio::make_strand(executor);
    auto [ec, socket] = co_await listener->acceptor.async_accept(
        connection_strand, asio::as_tuple(asio::use_awaitable));
    // A closed acceptor is how a stop arrives; that is no failure.
    if (ec == asio::error::operation_aborted || !listener->acceptor.is_open()) co_return;
    if (ec) {
      pause.expires_after(kAcceptFailurePause);
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      continue;
    }
    auto connection_executor = socket.get_executor();
    asio::co_spawn(connection_executor, serve(std::move(socket), agent, executors, port),
                   asio::detached);
  }
}

std::string all_ports_failed(const std::vector<std::uint16_t>& ports, const std::string& last) {
  std::string first = ports.empty() ? std::string() : std::to_string(ports.front());
  std::string final = ports.empty() ? std::string() : std::to_string(ports.back());
  return "Could not listen on any of the ports " + first + "\u2013" + final + " (" + last +
         "). Close the program that uses them and restart Quelvar.";
}

}  // namespace

asio::awaitable<void> start(std::shared_ptr<Agent> agent, asio::any_io_executor executor,
                            Executors executors, std::vector<std::uint16_t> ports) {
  auto [lock_error, permit] =
      co_await lifecycle_lock().async_acquire(asio::as_tuple(asio::use_awaitable));
  if (agent->with_inner([](Agent::Inner& inner) { return inner.server.has_value(); })) co_return;

  auto shared_executors = std::make_shared<const Executors>(std::move(executors));
  std::string last_failure;
  for (std::uint16_t port : ports) {
    auto listener = std::make_shared<Listener>(executor);
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    boost::system::error_code ec;
    // The acceptor sets SO_REUSEADDR by default, so a re-enable rebinds despite TIME_WAIT.
    listener->acceptor.open(endpoint.protocol(), ec);
    if (!ec) listener->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) listener->acceptor.bind(endpoint, ec);
    if (!ec) listener->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) listener->acceptor.non_blocking(true, ec);
    if (ec) {
      last_failure = support::os_error("127.0.0.1:" + std::to_string(port), ec.value());
      boost::system::error_code ignored;
      listener->acceptor.close(ignored);
      continue;
    }
    boost::system::error_code local_error;
    auto local = listener->acceptor.local_endpoint(local_error);
    std::uint16_t actual = local_error ? port : local.port();
    asio::co_spawn(listener->strand,
                   accept_loop(agent, listener, shared_executors, executor, actual),
                   asio::detached);
    agent->with_inner([&](Agent::Inner& inner) {
      inner.port = actual;
      inner.error.reset();
      inner.server = Agent::ServerHandle{CloseListener{listener}};
    });
    agent->notifier().changed();
    co_return;
  }
  std::string text = all_ports_failed(ports, last_failure);
  agent->with_inner([&](Agent::Inner& inner) { inner.error = text; });
  agent->notifier().changed();
}

asio::awaitable<void> stop(std::shared_ptr<Agent> agent) {
  auto [lock_error, permit] =
      co_await lifecycle_lock().async_acquire(asio::as_tuple(asio::use_awaitable));
  auto handle = agent->with_inner([](Agent::Inner& inner) { return inner.server; });
  if (handle) {
    if (auto* close = handle->request_stop.target<CloseListener>()) {
      // Closed on the listener's strand; the loop then ends with operation_aborted.
      auto closing = asio::co_spawn(close->listener->strand, close_listener(*close->listener),
                                    asio::use_awaitable);
      co_await std::move(closing);
    } else if (handle->request_stop) {
      handle->request_stop();
    }
  }
  agent->with_inner([](Agent::Inner& inner) {
    inner.server.reset();
    inner.port.reset();
    inner.pending.clear();
    inner.answered.clear();
  });
  agent->notifier().changed();
  agent->change_notify().wake_all();
}

}  // namespace quelvar::web_agent::server

namespace quelvar::web_agent::server {

asio::awaitable<void> set_enabled(std::shared_ptr<Agent> agent, bool enabled,
                                  asio::any_io_executor executor, Executors executors,
                                  std::vector<std::uint16_t> ports) {
  Agent::SettingsCopy copy = agent->with_inner([enabled](Agent::Inner& inner) {
    inner.config.enabled = enabled;
    return Agent::copy_settings(inner);
  });
  // Saved before the listener changes, so the file says what the user chose even when the
  // start fails.
  agent->save(std::move(copy));
  if (enabled) {
    co_await start(std::move(agent), std::move(executor), std::move(executors), std::move(ports));
  } else {
    co_await stop(std::move(agent));
  }
}

}  // namespace quelvar::web_agent::server
