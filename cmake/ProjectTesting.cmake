# Test helpers shared by every area under tests/.
set(PARVEX_IPCNS ${CMAKE_SOURCE_DIR}/scripts/ipcns)

# parvex_add_gtest(NAME SOURCES... [LIBS libs...] [IPC])
# One executable per test file, linked with the shared test helpers of
# tests/common; ctest runs each case in a process of its own, and every
# program also passes when run whole.
# IPC: the tests run in a private System V IPC namespace.
function(parvex_add_gtest name)
  cmake_parse_arguments(T "IPC" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} parvex_testcommon GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    PARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PARVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_IPC)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PARVEX_IPCNS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
endfunction()

# parvex_add_gtests(AREA TESTS names... [LIBS libs...] [IPC] [FOLDER dir] [PROPERTIES ...])
# One test program AREA_NAME for each NAME, built from NAME.cpp in the
# calling folder (or its subfolder FOLDER), all with the same libraries and
# test properties.
function(parvex_add_gtests area)
  cmake_parse_arguments(A "IPC" "FOLDER" "TESTS;LIBS;PROPERTIES" ${ARGN})
  if(A_UNPARSED_ARGUMENTS OR NOT A_TESTS)
    message(FATAL_ERROR "parvex_add_gtests(${area}): TESTS names... expected, got: ${A_UNPARSED_ARGUMENTS}")
  endif()
  set(ipc)
  if(A_IPC)
    set(ipc IPC)
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_FOLDER)
    set(dir ${dir}/${A_FOLDER})
  endif()
  foreach(n ${A_TESTS})
    parvex_add_gtest(${area}_${n} SOURCES ${dir}/${n}.cpp LIBS ${A_LIBS} ${ipc}
      PROPERTIES ${A_PROPERTIES})
  endforeach()
endfunction()
