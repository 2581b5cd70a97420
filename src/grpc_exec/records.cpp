// The gRPC records; their readers and writers live beside this file.
#include "grpc_exec/records.h"
