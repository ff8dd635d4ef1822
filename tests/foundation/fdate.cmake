# The zone-dependent date checks run in a child program, once per time zone.
add_executable(foundation_datetime_zone_child ${CMAKE_CURRENT_LIST_DIR}/datetime_zone_child.cpp)
target_link_libraries(foundation_datetime_zone_child PRIVATE vrn parvex_testcommon GTest::gtest GTest::gtest_main Threads::Threads)
add_dependencies(foundation_datetime_zone_test foundation_datetime_zone_child)
target_compile_definitions(foundation_datetime_zone_test PRIVATE
  DATETIME_ZONE_CHILD="$<TARGET_FILE:foundation_datetime_zone_child>")
