# Parvex: building the key tree against a plain standard item model, and the
# program's start-up to its shown window against a bare toolkit window.
find_package(Qt5 REQUIRED COMPONENTS Widgets)

add_executable(bench_app_model ${CMAKE_CURRENT_LIST_DIR}/app_model_bench.cpp)
target_link_libraries(bench_app_model PRIVATE parvexapp benchmark::benchmark Threads::Threads)

# The program itself, ending once its window is shown.
add_executable(bench_app_shown ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_CURRENT_LIST_DIR}/app_shown.cpp)
target_link_libraries(bench_app_shown PRIVATE parvexapp)

# The yardstick: a bare window of the toolkit, shown and closed.
add_executable(bench_app_bare_window ${CMAKE_CURRENT_LIST_DIR}/app_bare_window.cpp)
target_link_libraries(bench_app_bare_window PRIVATE Qt5::Widgets)
