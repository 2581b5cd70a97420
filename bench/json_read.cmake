# The reading benchmark reads HttpRequest records.
target_link_libraries(quelvar_bench PRIVATE quelvar_http_exec)
