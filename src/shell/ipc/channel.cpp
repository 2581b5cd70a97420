// Channel numbering and the end mark. The lock is held while the message is handed on, so two
// threads' messages reach the application in the order their indexes say.
#include "shell/ipc/channel.h"

#include <mutex>

#include "shell/ipc/app_handle.h"

namespace quelvar::shell {

struct Channel::State {
  State(std::shared_ptr<AppHandle> a, std::string i) : app(std::move(a)), id(std::move(i)) {}
  ~State() { app->channel_end(id, sent); }

  std::shared_ptr<AppHandle> app;
  std::string id;
  std::mutex mutex;
  std::uint64_t sent = 0;
};

Channel::Channel(std::shared_ptr<AppHandle> app, std::string id)
    : state_(std::make_shared<State>(std::move(app), std::move(id))) {}

void Channel::send(std::string message_json) const {
  std::lock_guard lock(state_->mutex);
  state_->app->channel_message(state_->id, state_->sent, std::move(message_json));
  ++state_->sent;
}

const std::string& Channel::id() const { return state_->id; }

}  // namespace quelvar::shell
