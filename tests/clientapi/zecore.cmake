# White-box tests of libze's core internals (allocator corner cases, handle
# table, call frame, locks, several processes): the core's sources are built
# into the test itself, since the internals are hidden in libze.
set(_zecore_sources
  ${PROJECT_SOURCE_DIR}/clientapi/hostshare.cpp
  ${PROJECT_SOURCE_DIR}/clientapi/callframe.cpp
  ${PROJECT_SOURCE_DIR}/clientapi/memhandles.cpp
  ${PROJECT_SOURCE_DIR}/clientapi/safefree.cpp
  ${PROJECT_SOURCE_DIR}/clientapi/runtime/services.cpp)
file(GLOB _zecore_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/internal/*_test.cpp)
foreach(src ${_zecore_tests})
  get_filename_component(n ${src} NAME_WE)
  parvex_add_gtest(clientapi_internal_${n} SOURCES ${src} ${_zecore_sources} IPC)
  target_include_directories(clientapi_internal_${n} PRIVATE
    ${PROJECT_SOURCE_DIR}/clientapi ${PROJECT_SOURCE_DIR}/clientapi/runtime)
endforeach()
