// The executors this build hands the agent's body routes to.
#pragma once

#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {

// HTTP through http::execute_with without stream control; gRPC calls through
// grpc_exec::execute on a thread of their own. Service listing is left empty until reflection
// is part of the build; its route then answers 502 "Internal error".
Executors real_executors();

}  // namespace quelvar::web_agent::server
