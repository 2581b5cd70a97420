// What the command table's rows share: the one way a command body's outcome becomes its reply,
// and each domain's rows, which the table in app/commands.cpp puts together.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "shell/ipc/dispatch.h"
#include "shell/ipc/invocation.h"
#include "shell/tasks/task_pool.h"
#include "support/json_write.h"
#include "support/result.h"

namespace quelvar::app {

namespace asio = boost::asio;
using nlohmann::ordered_json;
using shell::Invocation;
using shell::Reply;
using Rows = std::vector<shell::Command>;

// Each domain's rows in the order the table numbers them, inline and task rows alike.
Rows http_rows();         // HTTP calls and their cancelling, the local model, the OAuth 2 sign-in
Rows shell_rows();        // what the program knows of its own installation
Rows grpc_rows();         // gRPC calls and service listings
Rows agent_rows();        // the web agent's state
Rows folder_sync_rows();  // the files of a linked folder

// A value written as the call's JSON result.
inline Reply json_reply(const ordered_json& value) { return shell::resolved(support::write_json(value)); }

// The reply to a body that can fail: its failure's sentence rejects the call unchanged; its value
// resolves the call with the IPC text that `text` makes of it.
template <class T, class Text>
Reply reply(support::Result<T> outcome, Text text) {
  if (!outcome) return shell::rejected(std::move(outcome).failure().message);
  return shell::resolved(text(std::move(*outcome)));
}

// The same for a body without a value: null, or the IPC text that `text()` gives.
inline Reply reply(support::Status outcome) {
  if (!outcome) return shell::rejected(std::move(outcome).failure().message);
  return json_reply(nullptr);
}
template <class Text>
Reply reply(support::Status outcome, Text text) {
  if (!outcome) return shell::rejected(std::move(outcome).failure().message);
  return shell::resolved(text());
}

// A body that blocks its thread (file work, a call that waits for its answer or its time-out):
// `job` runs on the blocking-work threads, which leaves the task pool free, and its outcome is
// the reply. Give `job` as a named local (see shell::run_blocking).
template <class Job, class... Text>
asio::awaitable<Reply> blocking_reply(Job job, Text... text) {
  auto result = co_await shell::run_blocking(std::move(job));
  co_return reply(std::move(result), text...);
}

// `text` for values that nlohmann writes as they are (texts, lists of texts, maps of texts).
inline constexpr auto as_json = [](const auto& value) { return support::write_json(ordered_json(value)); };

}  // namespace quelvar::app
