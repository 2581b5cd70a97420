// The HTTP executor: runs one request exactly as composed and answers the response (status,
// headers, up to 20 MiB of body, timings, protocol) or one sentence saying what failed.
#pragma once

#include <functional>
#include <string>

#include "http_exec/records.h"
#include "support/result.h"

namespace quelvar::http {

// The response, or the error sentence the user reads as the failure's message.
using HttpOutcome = support::Result<HttpResponse>;

// Runs the call on a thread of its own (a stream may last hours and must not hold a shared
// pool) and hands the outcome to `done` on that thread. The call has one deadline for all hops
// and the body: `timeoutMs`, or 30 s when it is 0; one too far away to represent means none.
void execute_with(HttpRequest request, std::function<void(HttpOutcome)> done);

// The same, waiting for the outcome.
HttpOutcome execute(HttpRequest request);

}  // namespace quelvar::http
