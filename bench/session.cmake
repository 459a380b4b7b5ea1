# A long headless session measured from outside (the real gantrix program, a MIDI instrument on a
# private jackd, a UDP receiver): messages lost, memory, log sizes and datagram intervals.
if(TARGET gantrix AND TARGET test_services)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GANTRIX_SOAK_RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
  pkg_check_modules(GANTRIX_SOAK_JACK REQUIRED IMPORTED_TARGET jack)
  add_executable(session_soak ${CMAKE_CURRENT_LIST_DIR}/session_soak.cpp)
  target_include_directories(session_soak PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(session_soak PRIVATE controller_engine test_services
                        PkgConfig::GANTRIX_SOAK_RTMIDI PkgConfig::GANTRIX_SOAK_JACK
                        Threads::Threads)
  target_compile_definitions(session_soak PRIVATE GANTRIX_PROGRAM="$<TARGET_FILE:gantrix>")
  add_dependencies(session_soak gantrix)
endif()

# The start's scaling with the parts of one label: the naming of the targets in process and the
# real headless program's start.
if(TARGET gantrix AND TARGET test_services)
  add_executable(start_scaling_bench ${CMAKE_CURRENT_LIST_DIR}/start_scaling_bench.cpp)
  target_include_directories(start_scaling_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(start_scaling_bench PRIVATE controller_session test_services)
  target_compile_definitions(start_scaling_bench PRIVATE GANTRIX_PROGRAM="$<TARGET_FILE:gantrix>")
  add_dependencies(start_scaling_bench gantrix)
endif()
