# Helpers every module uses, so each src/<module>/CMakeLists.txt stays a few lines long.

# quelvar_module(NAME SOURCES ... [DEPS ...])
# A static library quelvar_<NAME>; its headers are included as "<module>/<file>.h".
function(quelvar_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(quelvar_${name} STATIC ${ARG_SOURCES})
  target_include_directories(quelvar_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(quelvar_${name} PUBLIC ${ARG_DEPS})
  if(QUELVAR_RELEASE)
    target_compile_definitions(quelvar_${name} PUBLIC QUELVAR_RELEASE=1)
  endif()
endfunction()

# quelvar_tests(NAME SOURCES ... [DEPS ...])
# A GoogleTest executable <NAME>_tests whose cases CTest discovers one by one.
function(quelvar_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name}_tests ${ARG_SOURCES})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QUELVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# quelvar_module_dir(NAME [DEPS ...] [TEST_DEPS ...])
# The usual module: every *.cpp beside its CMakeLists.txt makes the library quelvar_<NAME>, and
# every tests/*_test.cpp makes the test executable <NAME>_tests. New files need no edit here.
function(quelvar_module_dir name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  quelvar_module(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(tests)
    quelvar_tests(${name} SOURCES ${tests} DEPS quelvar_${name} ${ARG_TEST_DEPS})
  endif()
endfunction()
