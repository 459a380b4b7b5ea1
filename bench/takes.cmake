# Takes: playback timing against the recording, the recorder's cost in the cycle, storage per
# hour and the time to get an overdub of a one-hour base ready.
add_executable(take_bench ${CMAKE_CURRENT_SOURCE_DIR}/take_bench.cpp)
target_link_libraries(take_bench PRIVATE controller_takes)
