// The page's event listeners: each one a channel the page gave with "plugin:event|listen".
// Events emitted while no listener exists are lost; nothing is buffered for late listeners.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc/channel.h"

namespace quelvar::shell {

class EventListeners {
 public:
  // The listener's id (from 1, never reused).
  std::uint64_t add(std::string event, Channel handler);
  // Drops the listener; its channel's end mark follows. Unknown ids are ignored.
  void remove(std::string_view event, std::uint64_t id);
  // Drops every listener (the page that made them is gone); their end marks follow.
  void clear();
  // Sends {"event": event, "id": id, "payload": payload} to each listener of `event`. Any thread.
  void emit(std::string_view event, std::string_view payload_json);

 private:
  struct Listener {
    std::string event;
    std::uint64_t id;
    Channel handler;
  };
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

}  // namespace quelvar::shell
