# libze core: facade call round trips next to their bare lock primitives,
# and call throughput with several processes. Run it in a private IPC
# namespace: scripts/ipcns build/bench/zecore_bench
add_executable(zecore_bench ${CMAKE_CURRENT_SOURCE_DIR}/zecore_bench.cpp)
target_link_libraries(zecore_bench PRIVATE ze benchmark::benchmark Threads::Threads)
