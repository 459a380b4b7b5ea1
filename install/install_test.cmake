# install_test: installs this tree into a temporary prefix in the build folder (fixture
# install_prefix), then checks the installed files, the validators' verdicts, the show's file
# types opening their programs, the programs' --version and --help, and a headless session of the
# installed controller on the installed demo show, started from an unrelated folder.
# package_passes_lintian makes the Debian package and expects lintian to find nothing to warn of.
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

# A package is made from a plain build: a sanitizer's run-time is no part of one.
if(NOT GANTRIX_SANITIZE)
  add_test(NAME package_passes_lintian
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DOUT=${CMAKE_BINARY_DIR}/package-test -DVERSION=${PROJECT_VERSION}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/package_lintian.cmake)
  # Both install the build folder, which notes what it installed in one list there.
  set_tests_properties(package_passes_lintian PROPERTIES LABELS install TIMEOUT 600
    RESOURCE_LOCK build_folder_install)
  set_tests_properties(install_into_test_prefix PROPERTIES RESOURCE_LOCK build_folder_install)
endif()
