# Tests of the records, port and key functions and the simulated world.
set(_zerec ${CMAKE_CURRENT_SOURCE_DIR}/zerec)
set(_zert ${CMAKE_SOURCE_DIR}/clientapi/sim)

# The world parser and loader, compiled in: no IPC, no libze state.
parvex_add_gtest(clientapi_simworld
  SOURCES ${_zerec}/simworld_parse.cpp ${_zert}/simworld.cpp ${_zert}/simstate.cpp)
target_include_directories(clientapi_simworld PRIVATE ${_zert} ${CMAKE_SOURCE_DIR}/clientapi)

# A 32-bit and a 64-bit process against one segment.
if(ZE_BUILD_I386 AND TARGET ze32)
  add_executable(zepeer32 ${_zerec}/peer32.cpp)
  target_compile_options(zepeer32 PRIVATE -m32)
  target_link_options(zepeer32 PRIVATE -m32)
  target_link_libraries(zepeer32 PRIVATE ze32)
  parvex_add_gtest(clientapi_bitness SOURCES ${_zerec}/bitness_test.cpp LIBS ze IPC)
  target_compile_definitions(clientapi_bitness PRIVATE ZE_PEER32="$<TARGET_FILE:zepeer32>")
  add_dependencies(clientapi_bitness zepeer32)
endif()

# libFuzzer targets (built by scripts/fuzz.sh with clang, PARVEX_FUZZ=ON).
if(PARVEX_FUZZ)
  add_executable(zefuzz_world ${_zerec}/fuzz/world_fuzz.cpp ${_zert}/simworld.cpp)
  target_include_directories(zefuzz_world PRIVATE ${_zert} ${CMAKE_SOURCE_DIR}/clientapi)
  add_executable(zefuzz_struct ${_zerec}/fuzz/struct_fuzz.cpp)
  target_link_libraries(zefuzz_struct PRIVATE ze)
  foreach(t zefuzz_world zefuzz_struct)
    target_link_options(${t} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()

# The simulated network side's answers for the system functions, white-box:
# the whole library compiled into the test.
file(GLOB _ze_all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/clientapi/*.cpp
  ${CMAKE_SOURCE_DIR}/clientapi/runtime/*.cpp ${_zert}/*.cpp)
parvex_add_gtest(clientapi_netside SOURCES ${_zerec}/netside_unit.cpp ${_ze_all} IPC)
target_include_directories(clientapi_netside PRIVATE ${_zert} ${CMAKE_SOURCE_DIR}/clientapi ${_zerec})
