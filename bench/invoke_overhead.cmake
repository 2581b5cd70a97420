# The driver benchmark runs build/quelvar-invoke and curl against the executor benchmark's server.
add_dependencies(quelvar_bench quelvar-invoke)
target_compile_definitions(quelvar_bench PRIVATE QUELVAR_INVOKE="$<TARGET_FILE:quelvar-invoke>")
