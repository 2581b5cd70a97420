# The messageJson benchmark formats dynamic messages of a compiled definition.
target_link_libraries(quelvar_bench PRIVATE quelvar_grpc_exec)
