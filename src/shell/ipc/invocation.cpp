// The answer-once resolver: a flag under a lock decides which answer goes out.
#include "shell/ipc/invocation.h"

#include <mutex>

#include "shell/tasks/task_pool.h"

namespace quelvar::shell {

Reply resolved(std::string json_text) { return {true, std::move(json_text)}; }
Reply rejected(std::string message) { return {false, std::move(message)}; }

struct Resolver::State {
  explicit State(std::function<void(Reply)> d) : deliver(std::move(d)) {}
  ~State() {
    if (!answered) deliver(rejected(kJobCancelled));
  }

  std::mutex mutex;
  bool answered = false;
  std::function<void(Reply)> deliver;
};

Resolver::Resolver(std::function<void(Reply)> deliver)
    : state_(std::make_shared<State>(std::move(deliver))) {}

void Resolver::answer(Reply reply) const {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->answered) return;
    state_->answered = true;
  }
  // Delivered outside the lock: the deliverer may post to the main loop or print.
  state_->deliver(std::move(reply));
}

bool Resolver::answered() const {
  std::lock_guard lock(state_->mutex);
  return state_->answered;
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

void deliver_call(const CommandHandler& handler, Invocation invocation) {
  if (!handler(invocation)) invocation.resolver.reject(command_not_found(invocation.name));
}

}  // namespace quelvar::shell
