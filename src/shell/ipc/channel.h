// A channel the page passed as an argument: the command sends it messages from any thread,
// and when the last copy of the handle goes the end mark follows the last message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quelvar::shell {

class AppHandle;

// How a channel crosses in the arguments: this marker followed by the page's channel id.
inline constexpr std::string_view kChannelMarker = "__QUELVAR_CHANNEL__:";

class Channel {
 public:
  Channel(std::shared_ptr<AppHandle> app, std::string id);

  // Sends one message (JSON text); messages are numbered from 0 in the order of the calls.
  void send(std::string message_json) const;
  const std::string& id() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quelvar::shell
