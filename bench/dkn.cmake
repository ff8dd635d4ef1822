# The device model's key list and key reading next to the bare client API
# calls they make.
add_executable(bench_dkn ${CMAKE_CURRENT_LIST_DIR}/dkn_bench.cpp)
target_link_libraries(bench_dkn PRIVATE dkn benchmark::benchmark Threads::Threads)
