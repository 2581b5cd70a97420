// Asynchronous primitives of the web agent on Boost.Asio: a FIFO counting semaphore with RAII
// permits, and a wake-all notification whose waiters register before they read the state.
#pragma once

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace quelvar::web_agent {

namespace detail {

// One asynchronous wait whose handler waits in a queue. Whoever takes it out of its queue
// (under the owner's mutex) completes it; the completion always runs on the handler's own
// executor, never inside the caller that freed it.
template <class Arg>
struct QueuedWait {
  virtual ~QueuedWait() = default;
  virtual void complete(boost::system::error_code ec, Arg arg) = 0;
  boost::asio::cancellation_slot slot;
};

template <class Arg, class Handler>
class QueuedWaitFor final : public QueuedWait<Arg> {
 public:
  explicit QueuedWaitFor(Handler handler)
      : handler_(std::move(handler)),
        work_(boost::asio::prefer(
            boost::asio::get_associated_executor(handler_, boost::asio::system_executor()),
            boost::asio::execution::outstanding_work.tracked)) {
    this->slot = boost::asio::get_associated_cancellation_slot(handler_);
  }

  void complete(boost::system::error_code ec, Arg arg) override {
    auto executor = boost::asio::get_associated_executor(handler_, boost::asio::system_executor());
    boost::asio::post(executor, [handler = std::move(handler_), work = std::move(work_),
                                 slot = this->slot, ec, arg = std::move(arg)]() mutable {
      // The cancellation handler is cleared here, on the waiter's own executor, where
      // cancellation is emitted; until then it finds the wait already taken and does nothing.
      if (slot.is_connected()) slot.clear();
      std::move(handler)(ec, std::move(arg));
    });
  }

 private:
  Handler handler_;
  std::decay_t<decltype(boost::asio::prefer(
      boost::asio::get_associated_executor(std::declval<Handler&>(),
                                           boost::asio::system_executor()),
      boost::asio::execution::outstanding_work.tracked))>
      work_;
};

template <class Arg, class Handler>
std::shared_ptr<QueuedWait<Arg>> make_wait(Handler handler) {
  return std::make_shared<QueuedWaitFor<Arg, Handler>>(std::move(handler));
}

template <class Arg>
void complete(std::shared_ptr<QueuedWait<Arg>> wait, boost::system::error_code ec, Arg arg) {
  wait->complete(ec, std::move(arg));
}

}  // namespace detail

// A counting semaphore: waiters get permits strictly in arrival order. A cancelled waiter leaves
// the queue and completes with operation_aborted. Safe to use from any thread.
class Semaphore {
  struct State;

 public:
  // One held permit; going out of scope (on any path) hands it to the oldest waiter or back to
  // the pool. An empty permit (default-constructed or moved from) holds nothing.
  class Permit {
   public:
    Permit() = default;
    Permit(Permit&& other) noexcept : state_(std::move(other.state_)) {}
    Permit& operator=(Permit&& other) noexcept;
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    ~Permit() { release(); }

    explicit operator bool() const { return state_ != nullptr; }
    void release();

   private:
    friend class Semaphore;
    explicit Permit(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  explicit Semaphore(std::size_t permits);

  // Completes with (error_code, Permit): success with a held permit, or operation_aborted
  // after cancellation through the handler's cancellation slot.
  template <class Token>
  auto async_acquire(Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, Permit)>(
        [state = state_](auto handler) { start_acquire(state, std::move(handler)); }, token);
  }

  // Permits not held right now (for tests and diagnostics).
  std::size_t available() const;
  // Waiters in the queue right now.
  std::size_t waiting() const;

 private:
  using Wait = detail::QueuedWait<Permit>;
  struct State {
    explicit State(std::size_t n) : free(n) {}
    mutable std::mutex mutex;
    std::size_t free;
    std::list<std::shared_ptr<Wait>> queue;
  };

  template <class Handler>
  static void start_acquire(const std::shared_ptr<State>& state, Handler handler) {
    std::shared_ptr<Wait> wait = detail::make_wait<Permit>(std::move(handler));
    std::unique_lock lock(state->mutex);
    if (state->free > 0 && state->queue.empty()) {
      --state->free;
      lock.unlock();
      detail::complete(std::move(wait), {}, Permit(state));
      return;
    }
    state->queue.push_back(wait);
    if (wait->slot.is_connected()) {
      wait->slot.assign([weak_state = std::weak_ptr<State>(state),
                         weak_wait = std::weak_ptr<Wait>(wait)](boost::asio::cancellation_type) {
        cancel(weak_state.lock(), weak_wait.lock());
      });
    }
  }

  static void cancel(const std::shared_ptr<State>& state, const std::shared_ptr<Wait>& wait);
  static void give_back(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

// Wake-all change notification. A waiter registers first, then reads the state it cares about,
// then waits: a wake between its read and its wait is not lost, because it marks the
// registration. A wake reaches only registrations that exist at that moment.
class ChangeNotify {
  struct State;
  struct Node;

 public:
  // One waiter's registration; it leaves the notification when it goes out of scope.
  class Registration {
   public:
    Registration(Registration&&) noexcept = default;
    Registration& operator=(Registration&&) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { leave(); }

    // Whether a wake has reached this registration.
    bool woken() const;

    // Completes with success once woken (at once when already woken), or with
    // operation_aborted after cancellation through the handler's cancellation slot.
    template <class Token>
    auto async_wait(Token&& token) {
      return boost::asio::async_initiate<Token, void(boost::system::error_code, bool)>(
          [state = state_, node = node_](auto handler) {
            start_wait(state, node, std::move(handler));
          },
          token);
    }

   private:
    friend class ChangeNotify;
    Registration(std::shared_ptr<State> state, std::shared_ptr<Node> node)
        : state_(std::move(state)), node_(std::move(node)) {}
    void leave();
    std::shared_ptr<State> state_;
    std::shared_ptr<Node> node_;
  };

  ChangeNotify();

  Registration register_waiter();
  // Wakes every registration that exists now; nothing is kept for later registrations.
  void wake_all();
  // Registrations that exist right now (for tests and diagnostics).
  std::size_t registered() const;

 private:
  using Wait = detail::QueuedWait<bool>;
  struct Node {
    bool woken = false;
    std::shared_ptr<Wait> wait;  // the pending async_wait, if any
  };
  struct State {
    mutable std::mutex mutex;
    std::list<std::shared_ptr<Node>> nodes;
  };

  template <class Handler>
  static void start_wait(const std::shared_ptr<State>& state, const std::shared_ptr<Node>& node,
                         Handler handler) {
    std::shared_ptr<Wait> wait = detail::make_wait<bool>(std::move(handler));
    std::unique_lock lock(state->mutex);
    if (node->woken || node->wait) {
      // Already woken, or a second wait on one registration (a misuse that must not hang).
      bool woken = node->woken;
      lock.unlock();
      detail::complete(std::move(wait),
                       woken ? boost::system::error_code{}
                             : boost::system::error_code(boost::asio::error::already_started),
                       woken);
      return;
    }
    node->wait = wait;
    if (wait->slot.is_connected()) {
      wait->slot.assign([weak_state = std::weak_ptr<State>(state),
                         weak_node = std::weak_ptr<Node>(node),
                         weak_wait = std::weak_ptr<Wait>(wait)](boost::asio::cancellation_type) {
        cancel(weak_state.lock(), weak_node.lock(), weak_wait.lock());
      });
    }
  }

  static void cancel(const std::shared_ptr<State>& state, const std::shared_ptr<Node>& node,
                     const std::shared_ptr<Wait>& wait);

  std::shared_ptr<State> state_;
};

}  // namespace quelvar::web_agent
