// The executors this build hands the agent's body routes to.
#pragma once

#include "web_agent/server/server.h"

namespace quelvar::web_agent::server {

// HTTP through http::execute_with, without stream control and (streamed) with it, on the
// executor's loop; gRPC calls and service listings through grpc_exec::execute and
// grpc_exec::inspect on long-lived workers, one per execution permit.
Executors real_executors();

}  // namespace quelvar::web_agent::server
