// The command dispatcher: finds a command by its exact name and runs it inline on the calling
// (main) thread or as a task on the shared task pool, then answers the call with its reply.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string_view>
#include <vector>

#include "shell/ipc/invocation.h"

namespace quelvar::shell {

enum class Placement { inline_on_main, task };

// A command body reads its arguments (an ArgumentError or any other exception rejects the call
// with its text) and gives the reply. Task bodies are named coroutines that take the
// invocation by value, so it lives in their frame.
using InlineBody = std::function<Reply(const Invocation&)>;
using TaskBody = std::function<boost::asio::awaitable<Reply>(Invocation)>;

struct Command {
  std::string_view name;
  Placement placement = Placement::inline_on_main;
  InlineBody run_inline;  // set for inline commands
  TaskBody run_task;      // set for task commands
  // The argument keys whose type is a channel (the driver makes a channel for "channel").
  std::vector<std::string_view> channel_keys;
};

using CommandTable = std::vector<Command>;

// The two kinds of table row.
Command inline_command(std::string_view name, InlineBody body);
Command task_command(std::string_view name, TaskBody body, std::vector<std::string_view> channel_keys = {});

// Null when no command has exactly this name (letter case included).
const Command* find_command(const CommandTable& table, std::string_view name);

// A command handler over `table`: for a known name it takes the invocation, runs the command
// and answers (inline ones before it returns, task ones later from the task) and gives true;
// an unknown name gives false and leaves the invocation untouched.
bool dispatch(const CommandTable& table, Invocation& invocation);

}  // namespace quelvar::shell
