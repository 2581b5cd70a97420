// Awaiting an executor's callback from a connection's coroutine. The call owns its input and
// the shared state; the coroutine only waits, so a connection that goes away frees nothing the
// call still uses, and a late outcome after a time-out is dropped.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "support/result.h"
#include "web_agent/server/server.h"

namespace quelvar::web_agent::server::detail {

template <class Out, class Handler>
class PendingCall : public std::enable_shared_from_this<PendingCall<Out, Handler>> {
 public:
  using Outcome = std::optional<support::Result<Out>>;  // nothing: the time ran out

  PendingCall(Handler handler, asio::any_io_executor executor)
      : handler_(std::move(handler)),
        work_(asio::prefer(executor, asio::execution::outstanding_work.tracked)),
        timer_(executor) {}

  void start_timer(std::chrono::milliseconds limit) {
    timer_.expires_after(limit);
    timer_.async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
      if (!ec) self->finish(std::nullopt);
    });
    timed_ = true;
  }

  // The first outcome (the call's or the time-out) resumes the waiter; later ones are dropped.
  void finish(Outcome outcome) {
    std::optional<Handler> handler;
    {
      std::lock_guard lock(mutex_);
      if (!handler_) return;
      handler.emplace(std::move(*handler_));
      handler_.reset();
    }
    auto self = this->shared_from_this();
    // The timer lives on the waiter's strand; it is cancelled there, never from the call's thread.
    asio::post(work_,
               [self, handler = std::move(*handler), outcome = std::move(outcome)]() mutable {
                 if (self->timed_) self->timer_.cancel();
                 std::move(handler)(std::move(outcome));
                 self->work_ = asio::any_io_executor();
               });
  }

 private:
  std::mutex mutex_;
  std::optional<Handler> handler_;
  asio::any_io_executor work_;
  asio::steady_timer timer_;
  bool timed_ = false;
};

// Runs `run` with `input` (moved from) and waits for its outcome, or for `limit` when given.
// Everything non-trivial stays in named locals: GCC 12 destroys non-trivial temporaries of a
// co_await expression twice.
template <class In, class Out>
asio::awaitable<std::optional<support::Result<Out>>> await_call(
    const Executor<In, Out>& run, In& input, std::optional<std::chrono::milliseconds> limit) {
  asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto initiation = [&run, &input, &executor, limit](auto handler) {
    using Call = PendingCall<Out, decltype(handler)>;
    auto call = std::make_shared<Call>(std::move(handler), executor);
    if (limit) call->start_timer(*limit);
    if (!run) {
      call->finish(support::Result<Out>(support::Failure{"Internal error"}));
      return;
    }
    run(std::move(input),
        [call](support::Result<Out> outcome) { call->finish(std::move(outcome)); });
  };
  auto waiting = asio::async_initiate<decltype(asio::use_awaitable),
                                      void(std::optional<support::Result<Out>>)>(
      initiation, asio::use_awaitable);
  co_return co_await std::move(waiting);
}

}  // namespace quelvar::web_agent::server::detail
