# Key lists and key records of libze next to the lock primitives they take.
add_executable(bench_zerec ${CMAKE_CURRENT_LIST_DIR}/zerec_bench.cpp)
target_link_libraries(bench_zerec PRIVATE ze benchmark::benchmark Threads::Threads)
