// Listener table. Sending happens under the table's lock, so one emitter's events keep their
// order on every listener and a removed listener gets nothing after its removal.
#include "shell/ipc/listeners.h"

#include <algorithm>
#include <iterator>

#include "support/json_write.h"

namespace quelvar::shell {

std::uint64_t EventListeners::add(std::string event, Channel handler) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_id_++;
  listeners_.push_back({std::move(event), id, std::move(handler)});
  return id;
}

void EventListeners::remove(std::string_view event, std::uint64_t id) {
  std::vector<Listener> gone;  // dropped after the lock: their end marks go out then
  {
    std::lock_guard lock(mutex_);
    auto it = std::stable_partition(listeners_.begin(), listeners_.end(),
                                    [&](const Listener& l) { return !(l.event == event && l.id == id); });
    std::move(it, listeners_.end(), std::back_inserter(gone));
    listeners_.erase(it, listeners_.end());
  }
}

void EventListeners::clear() {
  std::vector<Listener> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(listeners_);
  }
}

void EventListeners::emit(std::string_view event, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  for (const Listener& listener : listeners_) {
    if (listener.event != event) continue;
    std::string message = "{\"event\":";
    support::append_json_string(message, event);
    message += ",\"id\":" + std::to_string(listener.id) + ",\"payload\":";
    message += payload_json.empty() ? std::string_view("null") : payload_json;
    message += '}';
    listener.handler.send(std::move(message));
  }
}

}  // namespace quelvar::shell
