# Parvex: building the key tree against a plain standard item model, and the
# program's start-up to its shown window against a bare toolkit window.
find_package(Qt5 REQUIRED COMPONENTS Widgets)

add_executable(bench_app_model ${CMAKE_CURRENT_LIST_DIR}/app_model_bench.cpp)
target_link_libraries(bench_app_model PRIVATE parvexapp benchmark::benchmark Threads::Threads)

# The program itself, ending at the first paint of its window.
add_executable(bench_app_shown ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_CURRENT_LIST_DIR}/first_paint.cpp)
target_link_libraries(bench_app_shown PRIVATE parvexapp)

# The yardstick: a bare window of the toolkit, ending the same way.
add_executable(bench_app_bare_window ${CMAKE_CURRENT_LIST_DIR}/app_bare_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/first_paint.cpp)
target_link_libraries(bench_app_bare_window PRIVATE Qt5::Widgets)

# Between the two: the main window's form alone, with the program's style.
add_executable(bench_app_form ${CMAKE_CURRENT_LIST_DIR}/app_form.cpp ${CMAKE_CURRENT_LIST_DIR}/first_paint.cpp)
target_include_directories(bench_app_form PRIVATE ${CMAKE_BINARY_DIR}/app)
target_link_libraries(bench_app_form PRIVATE Qt5::Widgets)
add_dependencies(bench_app_form parvexapp)
