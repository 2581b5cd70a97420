// The executors this build hands the agent's body routes to.
#pragma once

#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {

// HTTP through http::execute_with without stream control. gRPC calls and service listing are
// left empty until their executors are part of the build; their routes then answer 502
// "Internal error".
Executors real_executors();

}  // namespace quelvar::web_agent::server
