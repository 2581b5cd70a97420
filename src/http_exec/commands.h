// The bodies of the HTTP commands, for the command table to call once it has read their
// arguments inside its task: execute_http, and the run and chunk sink of execute_http_stream.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "http_exec/executor.h"
#include "http_exec/records.h"
#include "support/result.h"

namespace quelvar::http {

// Runs `request` (with `control`, when given) and answers, on the executor's loop thread, the IPC
// reply text of the response or the executor's sentence unchanged. execute_http gives no
// control: its call is never registered, so it cannot be stopped.
void execute_http(HttpRequest request, std::optional<StreamControl> control,
                  std::function<void(support::Result<std::string>)> answer);
void execute_http(HttpRequest request, std::function<void(support::Result<std::string>)> answer);

// execute_http_stream's chunk sink: each chunk as its IPC text {"bodyBase64":…,"atMs":N} to
// `send` (a channel's send); any failure drops that chunk and the call goes on.
std::function<void(HttpStreamChunk)> chunk_sink(std::function<void(std::string)> send);

}  // namespace quelvar::http
