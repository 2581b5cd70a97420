// The line channel's shared state: pending pieces, the sender count, whether the receiver is
// gone, its wake callback and the watchers of its going, all under one small mutex. Callbacks
// always run after the mutex is released.
#include "web_agent/server/line_channel.h"

#include <list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "support/json_write.h"

namespace quelvar::web_agent::server {

namespace detail {

// Senders and the receiver share one LineState through shared pointers, so it lives as long as
// either side holds it. Pieces gather in one string that send extends and take empties; the wake
// callback is the signal to call take again. Callbacks are copied or swapped out under the mutex
// and run after it is released, so they may use the channel themselves. The end of the body is not
// stored but derived: no sender counted and nothing pending.
struct LineState {
  std::mutex mutex;
  std::string pending;  // pieces not yet taken, joined: the writer sends them as one
  // Kept apart from pending.empty() so that an empty piece still counts as something to take.
  bool any_pending = false;
  std::size_t senders = 0;
  bool receiver_gone = false;
  // Shared so that a sender can copy the pointer under the lock and still run the callback after
  // set_wake or close has replaced it.
  std::shared_ptr<std::function<void()>> wake;
  // A list, because each Withdraw keeps an iterator that must stay valid while other watchers come
  // and go.
  std::list<std::function<void()>> watchers;
};

}  // namespace detail

namespace {

using detail::LineState;

void call(const std::shared_ptr<std::function<void()>>& wake) {
  if (wake && *wake) (*wake)();
}

}  // namespace

LineSender::LineSender(std::shared_ptr<LineState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

LineSender::LineSender(const LineSender& other) : state_(other.state_) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

// The count moves along with the pointer: the source is left null, so its destructor subtracts
// nothing.
LineSender::LineSender(LineSender&& other) noexcept : state_(std::move(other.state_)) {}

LineSender& LineSender::operator=(LineSender other) noexcept {
  // The old state ends up in the by-value parameter, whose destructor gives back its count.
  std::swap(state_, other.state_);
  return *this;
}

LineSender::~LineSender() { release(); }

void LineSender::release() {
  if (!state_) return;
  std::shared_ptr<std::function<void()>> wake;
  {
    std::lock_guard lock(state_->mutex);
    // Only the last sender wakes the receiver: with two, the first release leaves 1 and stays
    // silent.
    if (--state_->senders == 0) wake = state_->wake;
  }
  // A null state makes a later release or the destructor do nothing, so a sender is subtracted
  // once.
  state_.reset();
  call(wake);
}

void LineSender::send(std::string piece) const {
  if (!state_) return;
  std::shared_ptr<std::function<void()>> wake;
  {
    std::lock_guard lock(state_->mutex);
    // Checked under the lock that close takes, so no piece is added after close has cleared them.
    if (state_->receiver_gone) return;
    state_->pending += piece;
    state_->any_pending = true;
    wake = state_->wake;
  }
  call(wake);
}

void LineSender::send_line(const nlohmann::json& value) const {
  std::string line = support::write_json(value);
  line += '\n';
  send(std::move(line));
}

bool LineSender::receiver_gone() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->receiver_gone;
}

std::shared_ptr<void> LineSender::on_receiver_gone(std::function<void()> gone) const {
  if (!state_) return nullptr;
  std::unique_lock lock(state_->mutex);
  if (state_->receiver_gone) {
    lock.unlock();
    gone();
    return nullptr;
  }
  struct Withdraw {
    // Weak, so a handle kept for long does not keep the channel's state alive.
    std::weak_ptr<LineState> weak;
    std::list<std::function<void()>>::iterator at;
    ~Withdraw() {
      auto state = weak.lock();
      if (!state) return;
      std::lock_guard lock(state->mutex);
      // Once the receiver is gone the list has been handed out already.
      if (!state->receiver_gone) state->watchers.erase(at);
    }
  };
  auto handle = std::make_shared<Withdraw>();
  handle->weak = state_;
  handle->at = state_->watchers.insert(state_->watchers.end(), std::move(gone));
  return handle;
}

LineReceiver& LineReceiver::operator=(LineReceiver&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

LineReceiver::~LineReceiver() { close(); }

bool LineReceiver::take(std::string& out) {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  // Read before clearing: if the last sender sends "a" and leaves, this take returns true with "a"
  // and the next returns false.
  bool had = state_->any_pending;
  out += state_->pending;
  state_->pending.clear();
  state_->any_pending = false;
  return had || state_->senders > 0;
}

void LineReceiver::set_wake(std::function<void()> wake) {
  if (!state_) return;
  auto shared = std::make_shared<std::function<void()>>(std::move(wake));
  std::lock_guard lock(state_->mutex);
  state_->wake = std::move(shared);
}

void LineReceiver::close() {
  if (!state_) return;
  std::list<std::function<void()>> watchers;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_gone) {
      state_->receiver_gone = true;
      state_->pending.clear();
      state_->pending.shrink_to_fit();
      state_->any_pending = false;
      state_->wake.reset();
      watchers.swap(state_->watchers);
    }
  }
  state_.reset();
  for (auto& watcher : watchers) {
    try {
      watcher();
    } catch (...) {
      // A watcher that fails has nothing left to tell anyone.
    }
  }
}

std::pair<LineSender, LineReceiver> make_line_channel() {
  auto state = std::make_shared<LineState>();
  return {LineSender(state), LineReceiver(state)};
}

}  // namespace quelvar::web_agent::server
