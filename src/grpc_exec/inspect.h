// Listing a gRPC server's services and methods through server reflection, for the interface's
// service picker and the web agent.
#pragma once

#include <string>

#include "grpc_exec/records.h"
#include "support/result.h"

namespace quelvar::grpc_exec {

// Connects, lists the services (leaving out grpc.reflection.*), fetches and repairs their
// descriptors and answers one ReflectionMethod per declared method; or the error text, such as
// "gRPC reflection timed out" when timeoutMs (0: 30 s) passes first. Blocks the calling thread
// for the whole listing, like `execute`; any number may run at once on different threads.
support::Result<ReflectionResponse> inspect(ReflectionRequest request);

}  // namespace quelvar::grpc_exec
