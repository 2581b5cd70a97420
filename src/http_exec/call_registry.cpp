// CALLS and the stop signal: a small shared state (value, closed flag, receiver count, an eventfd
// for poll-style waits and a list of asynchronous waiters), set under its own mutex.
#include "http_exec/call_registry.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace quelvar::http {

namespace detail {

struct StopState {
  StopState() = default;
  StopState(const StopState&) = delete;
  StopState& operator=(const StopState&) = delete;
  ~StopState() {
    if (wake_fd >= 0) ::close(wake_fd);
  }

  std::mutex mutex;
  bool value = false;
  bool closed = false;
  int receivers = 0;
  int wake_fd = -1;
  std::list<std::function<void()>> waiters;
};

}  // namespace detail

namespace {

using detail::StopState;

// Sets the value and wakes every waiter; fails, storing nothing, when no receiver is left.
bool set_stop(StopState& state) {
  std::lock_guard lock(state.mutex);
  if (state.receivers == 0) return false;
  if (!state.value) {
    state.value = true;
    const std::uint64_t one = 1;
    if (::write(state.wake_fd, &one, sizeof one) < 0) {
      // The counter cannot overflow from one write; nothing else can fail here.
    }
    for (const auto& waiter : state.waiters) {
      try {
        waiter();
      } catch (...) {
        // A waiter that cannot be told still sees the value at its next look.
      }
    }
    state.waiters.clear();
  }
  return true;
}

// The sending end, held by the registry; discarding it closes the signal.
class StopSender {
 public:
  explicit StopSender(std::shared_ptr<StopState> state) : state_(std::move(state)) {}
  StopSender(StopSender&&) noexcept = default;
  StopSender& operator=(StopSender&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~StopSender() { close(); }

  const std::shared_ptr<StopState>& state() const { return state_; }

 private:
  void close() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->waiters.clear();  // a closed false signal never wakes them
  }
  std::shared_ptr<StopState> state_;
};

using Clock = std::chrono::steady_clock;

// A cancel may overtake its call's registration (the two run as separate tasks), so a cancel of
// an id nobody has registered is kept this long for the call to find; a cancel of an id whose
// call ended within it is not, so it can never stop a later call under that id.
constexpr auto kRemembered = std::chrono::seconds(10);
constexpr std::size_t kRememberedAtMost = 1024;

// Ids with when they were put in: old ones leave first, and the list never grows past its cap.
class RecentIds {
 public:
  void put(const std::string& id, Clock::time_point now) {
    forget_before(now - kRemembered);
    if (ids_.size() >= kRememberedAtMost) {
      auto oldest = std::min_element(ids_.begin(), ids_.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
      ids_.erase(oldest);
    }
    ids_.insert_or_assign(id, now);
  }
  // True, and forgotten, when `id` was put in within the time it is kept.
  bool take(const std::string& id, Clock::time_point now) {
    auto it = ids_.find(id);
    if (it == ids_.end()) return false;
    const bool recent = now - it->second <= kRemembered;
    ids_.erase(it);
    return recent;
  }
  bool holds(const std::string& id, Clock::time_point now) const {
    auto it = ids_.find(id);
    return it != ids_.end() && now - it->second <= kRemembered;
  }

 private:
  void forget_before(Clock::time_point limit) {
    std::erase_if(ids_, [limit](const auto& entry) { return entry.second < limit; });
  }
  std::unordered_map<std::string, Clock::time_point> ids_;
};

struct Calls {
  std::mutex mutex;
  std::unordered_map<std::string, StopSender> entries;
  RecentIds cancelled_early;
  RecentIds ended;
};

// CALLS: made on first use and never destroyed, so that leaving the process with pool threads
// still running cannot destroy it under them.
Calls& calls() {
  static Calls* const registry = new Calls;
  return *registry;
}

constexpr const char* kInternalError = "Internal error";

}  // namespace

StopReceiver::StopReceiver(std::shared_ptr<StopState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mutex);
  ++state_->receivers;
}

StopReceiver::StopReceiver(const StopReceiver& other) : state_(other.state_) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  ++state_->receivers;
}

StopReceiver::StopReceiver(StopReceiver&& other) noexcept : state_(std::move(other.state_)) {}

StopReceiver& StopReceiver::operator=(StopReceiver other) noexcept {
  std::swap(state_, other.state_);
  return *this;
}

StopReceiver::~StopReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  --state_->receivers;
}

bool StopReceiver::is_stopped() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->value;
}

bool StopReceiver::is_closed() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

int StopReceiver::wake_fd() const { return state_ ? state_->wake_fd : -1; }

CallGuard::CallGuard(std::string call_id, std::weak_ptr<StopState> state)
    : call_id_(std::move(call_id)), state_(std::move(state)) {}

CallGuard::CallGuard(CallGuard&& other) noexcept
    : call_id_(std::move(other.call_id_)), state_(std::move(other.state_)) {
  other.state_.reset();
}

CallGuard& CallGuard::operator=(CallGuard&& other) noexcept {
  if (this != &other) {
    end();
    call_id_ = std::move(other.call_id_);
    state_ = std::move(other.state_);
    other.state_.reset();
  }
  return *this;
}

CallGuard::~CallGuard() { end(); }

void CallGuard::end() {
  auto own = state_.lock();
  state_.reset();
  if (!own) return;  // moved from, or our entry (and with it our sender) is already gone
  try {
    std::optional<StopSender> removed;
    {
      Calls& registry = calls();
      std::lock_guard lock(registry.mutex);
      auto it = registry.entries.find(call_id_);
      if (it != registry.entries.end() && it->second.state() == own) {
        removed.emplace(std::move(it->second));
        registry.entries.erase(it);
        registry.ended.put(call_id_, Clock::now());
      }
    }
    // `removed` closes the signal here, outside the registry lock.
  } catch (...) {
    // A registry that cannot be locked keeps the entry; a later cancel then finds no receiver.
  }
}

support::Result<Registration> register_call(const std::string& call_id) {
  try {
    auto state = std::make_shared<StopState>();
    state->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake_fd < 0) return support::Failure{kInternalError};
    StopReceiver receiver(state);
    CallGuard guard(call_id, state);
    std::optional<StopSender> replaced;
    {
      Calls& registry = calls();
      std::lock_guard lock(registry.mutex);
      const auto now = Clock::now();
      registry.ended.take(call_id, now);
      // Nobody else sees the signal yet: the stop that came first is set without its lock.
      if (registry.cancelled_early.take(call_id, now)) {
        state->value = true;
        const std::uint64_t one = 1;
        if (::write(state->wake_fd, &one, sizeof one) < 0) {
          // The counter cannot overflow from one write.
        }
      }
      auto [it, inserted] = registry.entries.try_emplace(call_id, state);
      if (!inserted) {
        replaced.emplace(std::move(it->second));
        it->second = StopSender(state);
      }
    }
    // The earlier call's sender is discarded here, outside the registry lock: its signal closes.
    return Registration{std::move(receiver), std::move(guard)};
  } catch (...) {
    return support::Failure{kInternalError};
  }
}

bool cancel_call(const std::string& call_id) {
  try {
    Calls& registry = calls();
    std::lock_guard lock(registry.mutex);
    auto it = registry.entries.find(call_id);
    if (it == registry.entries.end()) {
      const auto now = Clock::now();
      if (!registry.ended.holds(call_id, now)) registry.cancelled_early.put(call_id, now);
      return false;
    }
    return set_stop(*it->second.state());
  } catch (...) {
    return false;
  }
}

std::shared_ptr<void> StopReceiver::on_stop(std::function<void()> wake) const {
  if (!state_) return nullptr;
  std::lock_guard lock(state_->mutex);
  if (state_->value) {
    wake();
    return nullptr;
  }
  if (state_->closed) return nullptr;  // a closed false signal never wakes anyone
  // The handle leaves the list, unless a stop or the close has emptied it already.
  struct Unregister {
    std::weak_ptr<StopState> weak;
    std::list<std::function<void()>>::iterator at;
    ~Unregister() {
      auto state = weak.lock();
      if (!state) return;
      std::lock_guard lock(state->mutex);
      if (!state->value && !state->closed) state->waiters.erase(at);
    }
  };
  auto handle = std::make_shared<Unregister>();
  handle->weak = state_;
  handle->at = state_->waiters.insert(state_->waiters.end(), std::move(wake));
  return handle;
}

}  // namespace quelvar::http
