# install_test: installs this tree into a temporary prefix in the build folder (fixture
# install_prefix), then checks the installed files, the validators' verdicts, the programs'
# --version and --help, and a headless session of the installed controller on the installed demo
# show, started from an unrelated folder.
set(GANTRIX_TEST_PREFIX ${CMAKE_BINARY_DIR}/install-test/prefix)

add_test(NAME install_into_test_prefix
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${GANTRIX_TEST_PREFIX}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install_into_prefix.cmake)
add_test(NAME remove_test_prefix
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/install-test)
set_tests_properties(install_into_test_prefix PROPERTIES FIXTURES_SETUP install_prefix
  LABELS install)
set_tests_properties(remove_test_prefix PROPERTIES FIXTURES_CLEANUP install_prefix LABELS install)

add_executable(install_test install_test.cpp)
target_link_libraries(install_test PRIVATE test_services GTest::gtest GTest::gtest_main)
target_include_directories(install_test PRIVATE ${PROJECT_SOURCE_DIR})
list(JOIN gantrix_programs "," _programs_text)
target_compile_definitions(install_test PRIVATE
  GANTRIX_TEST_PREFIX="${GANTRIX_TEST_PREFIX}"
  GANTRIX_EXPECTED_VERSION="${PROJECT_VERSION}"
  GANTRIX_INSTALLED_PROGRAMS="${_programs_text}")
if(TARGET gantrix)
  find_package(X11 REQUIRED)
  target_link_libraries(install_test PRIVATE X11::X11 X11::Xtst)
  target_compile_definitions(install_test PRIVATE GANTRIX_WINDOW_PROGRAMS=1)
endif()
gtest_discover_tests(install_test
  DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS install TIMEOUT 120 FIXTURES_REQUIRED install_prefix)
