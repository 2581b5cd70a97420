// The body of the execute_http command, for the command table to call once it has read the
// `request` argument inside its task.
#pragma once

#include <functional>
#include <string>

#include "http_exec/records.h"
#include "support/result.h"

namespace quelvar::http {

// Runs `request` without a control (never registered, so it cannot be stopped) and answers, on
// the call's own thread, the IPC reply text of the response or the executor's sentence unchanged.
void execute_http(HttpRequest request, std::function<void(support::Result<std::string>)> answer);

}  // namespace quelvar::http
