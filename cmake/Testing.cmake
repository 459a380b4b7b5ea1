# Test helpers: one GoogleTest executable per tested unit, each test discovered into CTest and
# labelled with its area so that `ctest -L engine` runs one area.
find_package(GTest REQUIRED)
include(GoogleTest)

# The label of the tests of the current folder: its own name under controller/ ("engine"), "fm-"
# and its name under filemanager/ ("fm-rgm"), "preview" for every folder of the preview, else the
# last part of the path ("testing", "tools").
function(gantrix_folder_label out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${folder} NAME)
  if(folder MATCHES "^filemanager/")
    set(name "fm-${name}")
  elseif(folder MATCHES "^preview/")
    set(name "preview")
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# gantrix_test(<name> [LABEL <area>] SOURCES <files...> LIBS <libs...> [ENVIRONMENT <VAR=value...>])
# The label is always the folder's (gantrix_folder_label); LABEL may repeat it.
function(gantrix_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  gantrix_folder_label(folder_label)
  # A LABEL of another area (from before labels followed the folders) is overruled, and said so.
  if(ARG_LABEL AND NOT ARG_LABEL STREQUAL folder_label)
    message(AUTHOR_WARNING "gantrix_test(${name}): LABEL ${ARG_LABEL} is not this folder's; "
                           "the test is labelled ${folder_label}")
  endif()
  set(ARG_LABEL ${folder_label})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # gtest_discover_tests hands its properties on as a flat list (CMake 3.25), so an ENVIRONMENT of
  # two variables would lose the second one without a word: one variable at most.
  list(LENGTH ARG_ENVIRONMENT variables)
  if(variables GREATER 1)
    message(FATAL_ERROR "gantrix_test(${name}): one ENVIRONMENT variable at most")
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tools/testing/test_state_home.cpp)
  # The logs the devices and sinks write go to the build tree (test_state_home.cpp).
  target_compile_definitions(${name} PRIVATE
    GANTRIX_TEST_STATE_HOME="${CMAKE_BINARY_DIR}/test-state")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
