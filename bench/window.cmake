# The window benchmark: X11 for watching the windows, and the bare WebKitGTK baseline window.
find_package(X11 REQUIRED)
target_link_libraries(quelvar_bench PRIVATE X11::X11)
pkg_check_modules(BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
add_executable(quelvar_bare_window ${CMAKE_CURRENT_SOURCE_DIR}/bare_window.cpp)
target_link_libraries(quelvar_bare_window PRIVATE PkgConfig::BENCH_WEBKIT)
add_dependencies(quelvar_bench quelvar_bare_window quelvar)
target_compile_definitions(quelvar_bench PRIVATE QUELVAR_BARE_WINDOW="$<TARGET_FILE:quelvar_bare_window>"
                           QUELVAR_PROGRAM="$<TARGET_FILE:quelvar>" QUELVAR_DIST="${QUELVAR_FRONTEND_DIST}")
