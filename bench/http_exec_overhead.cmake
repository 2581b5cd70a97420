# The executor benchmark talks to its own loopback server, a program of its own.
find_package(CURL REQUIRED)
find_package(Threads REQUIRED)
add_executable(quelvar_bench_http_server ${CMAKE_CURRENT_SOURCE_DIR}/http_exec_overhead_server.cpp)
target_link_libraries(quelvar_bench_http_server PRIVATE Threads::Threads)
add_dependencies(quelvar_bench quelvar_bench_http_server)
target_compile_definitions(quelvar_bench PRIVATE
  QUELVAR_BENCH_HTTP_SERVER="$<TARGET_FILE:quelvar_bench_http_server>")
target_link_libraries(quelvar_bench PRIVATE quelvar_app_commands quelvar_http_exec CURL::libcurl)
