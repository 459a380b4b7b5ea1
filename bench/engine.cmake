# Costs of one polling cycle and of its parts, against the 10 ms period.
add_executable(engine_cycle_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_cycle_bench.cpp)
target_link_libraries(engine_cycle_bench PRIVATE controller_engine benchmark::benchmark)
