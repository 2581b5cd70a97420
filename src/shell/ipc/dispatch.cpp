// Inline commands answer before dispatch returns; task commands are spawned at once and read
// their arguments inside the task, so a slow or malformed argument never holds up the loop.
#include "shell/ipc/dispatch.h"

#include <exception>

#include "shell/tasks/task_pool.h"

namespace quelvar::shell {
namespace {

Reply reply_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return rejected(e.what());
  } catch (...) {
    return rejected(kJobFailedPrefix + std::string("unknown error"));
  }
}

// A named coroutine: the body and the invocation live in its frame until it ends.
asio::awaitable<void> run_task(TaskBody body, Invocation invocation) {
  const Resolver resolver = invocation.resolver;
  std::exception_ptr error;
  try {
    // Not a temporary inside the co_await expression: GCC 12 may destroy such a one twice.
    auto reply = body(std::move(invocation));
    resolver.answer(co_await std::move(reply));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) resolver.answer(reply_of(error));
}

}  // namespace

Command inline_command(std::string_view name, InlineBody body) {
  return {name, Placement::inline_on_main, std::move(body), {}, {}};
}

Command task_command(std::string_view name, TaskBody body, std::vector<std::string_view> channel_keys) {
  return {name, Placement::task, {}, std::move(body), std::move(channel_keys)};
}

const Command* find_command(const CommandTable& table, std::string_view name) {
  for (const Command& command : table) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool dispatch(const CommandTable& table, Invocation& invocation) {
  const Command* command = find_command(table, invocation.name);
  if (command == nullptr) return false;
  if (command->placement == Placement::task) {
    spawn_task(run_task(command->run_task, std::move(invocation)));
    return true;
  }
  Reply reply;
  try {
    reply = command->run_inline(invocation);
  } catch (...) {
    reply = reply_of(std::current_exception());
  }
  invocation.resolver.answer(std::move(reply));
  return true;
}

}  // namespace quelvar::shell
