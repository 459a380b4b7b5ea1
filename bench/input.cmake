# Poll cost of each device kind per polling cycle, as a share of the 10 ms period, on the real
# backends (a private Xvfb and jackd, an SDL virtual controller).
if(TARGET controller_input AND TARGET test_services)
  find_package(SDL2 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GANTRIX_BENCH_RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
  add_executable(input_poll_bench ${CMAKE_CURRENT_LIST_DIR}/input_poll_bench.cpp)
  target_link_libraries(input_poll_bench PRIVATE controller_input test_services SDL2::SDL2
                        PkgConfig::GANTRIX_BENCH_RTMIDI benchmark::benchmark)
endif()

# A MIDI device across a JACK restart and a JACK server that starts after it: how soon the port
# is open again and how many messages are lost.
if(TARGET controller_input AND TARGET test_services)
  add_executable(midi_restart_bench ${CMAKE_CURRENT_LIST_DIR}/midi_restart_bench.cpp)
  target_include_directories(midi_restart_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(midi_restart_bench PRIVATE controller_input test_services
                        PkgConfig::GANTRIX_BENCH_RTMIDI)
endif()

# OSC input at 1,000 messages a second: the polling thread's cost and the latest values kept.
if(TARGET controller_kinds)
  add_executable(osc_input_bench ${CMAKE_CURRENT_LIST_DIR}/osc_input_bench.cpp)
  target_link_libraries(osc_input_bench PRIVATE controller_kinds PkgConfig::GANTRIX_LIBLO)
endif()
