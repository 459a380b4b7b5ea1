# Test helpers: one GoogleTest executable per tested unit, each test discovered into CTest and
# labelled with its area so that `ctest -L engine` runs one area.
find_package(GTest REQUIRED)
include(GoogleTest)

# gantrix_test(<name> LABEL <area> SOURCES <files...> LIBS <libs...> [ENVIRONMENT <VAR=value...>])
function(gantrix_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "gantrix_test(${name}): a LABEL naming the area is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The logs the devices and sinks write go to the build tree, never to the user's own log folder;
  # tests that read a log set a private folder of their own.
  list(PREPEND ARG_ENVIRONMENT "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
