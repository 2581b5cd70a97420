// What commands and services may ask of the running application: events to the interface,
// work on the main thread, window requests, channel delivery, the one shared state and the
// configuration directory. The window shell implements it over GTK; the command driver by
// printing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "shell/ipc/window_request.h"

namespace quelvar::shell {

// The application's shared state, looked up by type. The program registers exactly one piece
// (the web agent) from its setup hook.
class SharedState {
 public:
  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    states_[std::type_index(typeid(T))] = std::move(state);
  }
  // Null when nothing of that type is registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    const auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends `event` with `payload_json` (JSON text) to every listener; any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // Runs `work` on the main thread, after what is already queued there; any thread.
  virtual void post_to_main(std::function<void()> work) = 0;
  // Asks the main window for one thing; failures are ignored. Any thread.
  virtual void request_window(WindowRequest request) = 0;
  // One message of a channel (JSON text), with its index from 0; then the end mark with the
  // number sent. Called from any thread, in index order per channel.
  virtual void channel_message(std::string_view channel_id, std::uint64_t index, std::string message_json) = 0;
  virtual void channel_end(std::string_view channel_id, std::uint64_t count) = 0;

  SharedState& state() { return state_; }

 private:
  SharedState state_;
};

// The application's configuration directory: XDG_CONFIG_HOME (when absolute), else
// $HOME/.config, each + "/com.movrane.desktop"; none when neither can be found.
std::optional<std::filesystem::path> config_dir();

}  // namespace quelvar::shell
