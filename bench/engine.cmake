# Costs of one polling cycle and of its parts, against the 10 ms period.
# With the keyboard device on a private X server, and a session's datagram intervals while another
# process writes to the disk.
add_executable(engine_cycle_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_cycle_bench.cpp)
target_link_libraries(engine_cycle_bench PRIVATE controller_engine controller_input test_services
                                                 benchmark::benchmark)

# The polling cycle's period over a whole session (mean, p50, p99, max), idle or with CPU hogs.
add_executable(engine_period_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_period_bench.cpp)
target_link_libraries(engine_period_bench PRIVATE controller_engine)

# What the live values (the window's readings) add to a polling cycle, with and without a reader.
add_executable(live_values_bench ${CMAKE_CURRENT_SOURCE_DIR}/live_values_bench.cpp)
target_link_libraries(live_values_bench PRIVATE controller_engine benchmark::benchmark)

# Sending on input: reading to datagram (median, p95), the datagram rate under 1 kHz input and the
# CPU use idle with two polled devices and under that input.
add_executable(wake_latency_bench ${CMAKE_CURRENT_SOURCE_DIR}/wake_latency_bench.cpp)
target_link_libraries(wake_latency_bench PRIVATE controller_engine)
