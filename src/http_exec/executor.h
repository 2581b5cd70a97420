// The HTTP executor: runs one request exactly as composed and answers the response (status,
// headers, up to 20 MiB of body, timings, protocol) or one sentence saying what failed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "http_exec/call_registry.h"
#include "http_exec/records.h"
#include "support/result.h"

namespace quelvar::http {

// The response, or the error sentence the user reads as the failure's message.
using HttpOutcome = support::Result<HttpResponse>;

// What makes a call stoppable and, for an event-stream answer, streamed. Owned by the call and
// released before its outcome is handed on, so a cancel after the outcome answers false.
struct StreamControl {
  // Each kept piece of an event-stream body, in arrival order, on the loop's thread; the next
  // piece is read only after it returns, so it must hand the piece on, never wait. Whatever it throws stays inside the call.
  std::function<void(HttpStreamChunk)> on_chunk;
  StopReceiver stop_signal;
};

// Runs the call on the one loop that carries every call's transfers (a stream may last hours and
// holds no thread meanwhile) and hands the outcome to `done` on the loop's thread, never inside
// this call unless the loop cannot be started; `done` must hand it on, not wait or work long.
// Without a control the call has one deadline for all hops and the body: `timeoutMs`, or 30 s when it is 0; one too far away to
// represent means none. With a control the same deadline governs the head and, unless the answer
// is an event stream, every piece of the body; an event stream has no limit after its head.
// A stop before the head, or during a body that is not an event stream, fails the call with
// "The request was cancelled"; during an event stream it ends the body with `streamStopped` true.
void execute_with(HttpRequest request, std::optional<StreamControl> control,
                  std::function<void(HttpOutcome)> done);
void execute_with(HttpRequest request, std::function<void(HttpOutcome)> done);

// The same, waiting for the outcome.
HttpOutcome execute(HttpRequest request, std::optional<StreamControl> control = std::nullopt);

}  // namespace quelvar::http
