// The non-template halves of the semaphore and the change notification: giving permits back,
// waking, cancelling and leaving, each under the primitive's own mutex.
#include "web_agent/mod/async.h"

#include <algorithm>
#include <vector>

namespace quelvar::web_agent {

// Hands permits and wakes to queued waits. Under the mutex a wait is taken out of its queue or
// node, and whoever takes it completes it after unlocking, so a cancellation racing with a permit
// or a wake cannot complete it twice. Permits and registrations share ownership of the state and
// may outlive the object that issued them.
Semaphore::Semaphore(std::size_t permits) : state_(std::make_shared<State>(permits)) {}

Semaphore::Permit& Semaphore::Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    // The permit held so far goes back first; without the self-check, assigning a permit to itself
    // would give it away.
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Semaphore::Permit::release() {
  // Moving the pointer out empties the permit, so the destructor after an explicit release() gives
  // nothing back twice.
  if (auto state = std::move(state_)) give_back(state);
}

void Semaphore::give_back(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  if (state->queue.empty()) {
    ++state->free;
    return;
  }
  // The permit passes straight to the oldest waiter, so a newcomer cannot overtake it.
  auto wait = std::move(state->queue.front());
  state->queue.pop_front();
  // `free` stays unchanged on a handover: at 0 with two waiters, it remains 0 with one. The mutex
  // is not recursive, so a Permit destroyed while it is held would deadlock in give_back.
  lock.unlock();
  detail::complete(std::move(wait), {}, Permit(state));
}

void Semaphore::cancel(const std::shared_ptr<State>& state, const std::shared_ptr<Wait>& wait) {
  // The cancellation handler holds weak pointers, which come back null once the state or the wait
  // is gone.
  if (!state || !wait) return;
  std::unique_lock lock(state->mutex);
  auto it = std::find(state->queue.begin(), state->queue.end(), wait);
  if (it == state->queue.end()) return;  // already given a permit
  state->queue.erase(it);
  lock.unlock();
  detail::complete(wait, boost::asio::error::operation_aborted, Permit());
}

std::size_t Semaphore::available() const {
  std::lock_guard lock(state_->mutex);
  return state_->free;
}

std::size_t Semaphore::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size();
}

ChangeNotify::ChangeNotify() : state_(std::make_shared<State>()) {}

ChangeNotify::Registration ChangeNotify::register_waiter() {
  auto node = std::make_shared<Node>();
  {
    std::lock_guard lock(state_->mutex);
    state_->nodes.push_back(node);
  }
  return Registration(state_, std::move(node));
}

void ChangeNotify::wake_all() {
  std::vector<std::shared_ptr<Wait>> to_complete;
  {
    std::lock_guard lock(state_->mutex);
    for (auto& node : state_->nodes) {
      // Never reset, so a later wait on this registration completes at once; waiting for another
      // change takes a new registration.
      node->woken = true;
      if (node->wait) to_complete.push_back(std::move(node->wait));
      node->wait.reset();
    }
  }
  for (auto& wait : to_complete) detail::complete(std::move(wait), {}, true);
}

std::size_t ChangeNotify::registered() const {
  std::lock_guard lock(state_->mutex);
  return state_->nodes.size();
}

void ChangeNotify::cancel(const std::shared_ptr<State>& state, const std::shared_ptr<Node>& node,
                          const std::shared_ptr<Wait>& wait) {
  if (!state || !node || !wait) return;
  std::unique_lock lock(state->mutex);
  if (node->wait != wait) return;  // already woken
  node->wait.reset();
  lock.unlock();
  detail::complete(wait, boost::asio::error::operation_aborted, false);
}

ChangeNotify::Registration& ChangeNotify::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    // Leaves the old notification first, which ends a wait still pending there as aborted.
    leave();
    state_ = std::move(other.state_);
    node_ = std::move(other.node_);
  }
  return *this;
}

bool ChangeNotify::Registration::woken() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return node_->woken;
}

void ChangeNotify::Registration::leave() {
  // Emptying the members first makes a second call, or one on a moved-from registration, do
  // nothing.
  auto state = std::move(state_);
  auto node = std::move(node_);
  if (!state) return;
  std::shared_ptr<Wait> orphan;
  {
    std::lock_guard lock(state->mutex);
    state->nodes.remove(node);
    orphan = std::move(node->wait);
  }
  // A wait still pending when its registration goes ends as aborted rather than hanging.
  if (orphan) detail::complete(std::move(orphan), boost::asio::error::operation_aborted, false);
}

}  // namespace quelvar::web_agent
