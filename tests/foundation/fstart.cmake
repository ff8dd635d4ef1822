# Programs and shared objects of the start-up frame and message search tests.
set(_fs ${CMAKE_CURRENT_SOURCE_DIR}/fstart)

add_executable(fstart_app ${_fs}/app.cpp)
target_link_libraries(fstart_app PRIVATE vrn)
add_executable(fstart_noapp ${_fs}/noapp.cpp)
target_link_libraries(fstart_noapp PRIVATE vrn)

foreach(n 1 2)
  add_library(fstart_provider${n} MODULE ${_fs}/provider.cpp)
  target_compile_definitions(fstart_provider${n} PRIVATE FSTART_PROVIDER=${n})
  set_target_properties(fstart_provider${n} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endforeach()

add_dependencies(foundation_startup_test fstart_app fstart_noapp)
target_compile_definitions(foundation_startup_test PRIVATE
  FSTART_APP="$<TARGET_FILE:fstart_app>" FSTART_NOAPP="$<TARGET_FILE:fstart_noapp>")
add_dependencies(foundation_modules_test fstart_provider1 fstart_provider2)
target_compile_definitions(foundation_modules_test PRIVATE
  FSTART_PROVIDER1="$<TARGET_FILE:fstart_provider1>"
  FSTART_PROVIDER2="$<TARGET_FILE:fstart_provider2>"
  FSTART_PROVIDER_DIR="$<TARGET_FILE_DIR:fstart_provider1>")
