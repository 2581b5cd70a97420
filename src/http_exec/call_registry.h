// The process-wide registry of running cancellable calls: a call registers under an identifier
// of the caller's choosing and gets its stop signal's receiving end; anyone may cancel by id.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/result.h"

namespace quelvar::http {

namespace detail {
struct StopState;
}
struct Registration;
support::Result<Registration> register_call(const std::string& call_id);

// The receiving end of one call's stop signal. A true value stays true; the signal is closed
// once its sending end (the registry entry) is gone. Copies count as receivers of their own.
class StopReceiver {
 public:
  StopReceiver(const StopReceiver& other);
  StopReceiver(StopReceiver&& other) noexcept;
  StopReceiver& operator=(StopReceiver other) noexcept;
  ~StopReceiver();

  bool is_stopped() const;
  bool is_closed() const;
  // An eventfd that turns readable when the value turns true; never read from, so it stays
  // readable. For poll-style waits (the executor passes it to curl_multi_poll).
  int wake_fd() const;
  // Calls `wake` once when the value turns true, or at once (on this thread) when it already
  // is; never when the signal closes while false. Dropping the handle unregisters it. `wake`
  // runs under the signal's lock, so it must only hand the news on (post, send), never wait.
  [[nodiscard]] std::shared_ptr<void> on_stop(std::function<void()> wake) const;

 private:
  friend support::Result<Registration> register_call(const std::string& call_id);
  explicit StopReceiver(std::shared_ptr<detail::StopState> state);
  std::shared_ptr<detail::StopState> state_;
};

// Proof of one registration. Ending it removes the identifier from the registry, but only while
// the entry still holds this registration's own stop sender: a later registration under the
// same identifier stays reachable.
class CallGuard {
 public:
  CallGuard(CallGuard&& other) noexcept;
  CallGuard& operator=(CallGuard&& other) noexcept;
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;
  ~CallGuard();

  const std::string& call_id() const { return call_id_; }

 private:
  friend support::Result<Registration> register_call(const std::string& call_id);
  CallGuard(std::string call_id, std::weak_ptr<detail::StopState> state);
  void end();
  std::string call_id_;
  std::weak_ptr<detail::StopState> state_;  // identifies our own sender in the entry
};

// What register_call gives: the receiver goes into the call's StreamControl, the guard stays
// with the caller for exactly as long as the call runs.
struct Registration {
  StopReceiver receiver;
  CallGuard guard;
};

// Registers `call_id` (compared byte for byte) with a new stop signal. An entry already there is
// replaced, which closes the earlier call's signal. Fails only with "Internal error".
support::Result<Registration> register_call(const std::string& call_id);

// Sets the stop value of the call under `call_id`; true only when a receiver still exists.
// The entry stays: only its guard removes it. A cancel of an id not registered (and not ended)
// in the last ten seconds answers false but is kept: the first registration under that id
// within those ten seconds starts stopped, since a cancel may overtake its call's start.
bool cancel_call(const std::string& call_id);

// Completes once the stop value is true (at once when it already is). Never completes without
// a receiver, or when the signal is closed while false: race it against the work it may stop.
// Cancellation through the awaiting operation's slot ends it with an error. Defined here, so
// only the code that awaits it compiles a coroutine.
inline boost::asio::awaitable<void> stopped(std::optional<StopReceiver> receiver) {
  // Its sends post the waiter's completion to the waiter's executor: no waiter code runs under
  // the signal's lock.
  using Wake = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  auto wake = std::make_shared<Wake>(co_await boost::asio::this_coro::executor, 1);
  std::shared_ptr<void> registration;
  if (receiver) registration = receiver->on_stop([wake] { wake->try_send(boost::system::error_code{}); });
  co_await wake->async_receive(boost::asio::use_awaitable);
}

}  // namespace quelvar::http
