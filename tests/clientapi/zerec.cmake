# Tests of the records, port and key functions and the simulated world.
set(_zerec ${CMAKE_CURRENT_SOURCE_DIR}/zerec)

# The world parser and loader, white-box: no IPC, no libze state.
parvex_add_gtest(clientapi_simworld SOURCES ${_zerec}/simworld_parse.cpp LIBS ze_world)

# A 32-bit and a 64-bit process against one segment.
if(ZE_BUILD_I386)
  add_executable(zepeer32 ${_zerec}/peer32.cpp)
  target_link_libraries(zepeer32 PRIVATE ze32)
  parvex_add_gtest(clientapi_bitness SOURCES ${_zerec}/bitness_test.cpp LIBS ze IPC)
  target_compile_definitions(clientapi_bitness PRIVATE ZE_PEER32="$<TARGET_FILE:zepeer32>")
  add_dependencies(clientapi_bitness zepeer32)
endif()

# Asynchronous server calls against their synchronous twins, both builds.
parvex_add_gtest(clientapi_async SOURCES ${_zerec}/async_test.cpp LIBS ze IPC)
target_include_directories(clientapi_async PRIVATE ${_zerec})
if(ZE_BUILD_I386)
  add_executable(zeasync32 ${_zerec}/async32.cpp)
  target_link_libraries(zeasync32 PRIVATE ze32)
  target_compile_definitions(clientapi_async PRIVATE ZE_ASYNC32="$<TARGET_FILE:zeasync32>")
  add_dependencies(clientapi_async zeasync32)
endif()

# World-file changes seen by running processes.
parvex_add_gtest(clientapi_hotplug SOURCES ${_zerec}/hotplug_test.cpp LIBS ze IPC)
target_include_directories(clientapi_hotplug PRIVATE ${_zerec})

# libFuzzer targets (built by scripts/fuzz.sh with clang, PARVEX_FUZZ=ON).
if(PARVEX_FUZZ)
  add_executable(zefuzz_world ${_zerec}/fuzz/world_fuzz.cpp)
  target_link_libraries(zefuzz_world PRIVATE ze_world)
  add_executable(zefuzz_struct ${_zerec}/fuzz/struct_fuzz.cpp)
  target_link_libraries(zefuzz_struct PRIVATE ze)
  foreach(t zefuzz_world zefuzz_struct)
    target_link_options(${t} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()

# The network side's answers for the system functions, white-box: the core
# and the simulated sides linked into the test.
parvex_add_gtest(clientapi_netside SOURCES ${_zerec}/netside_unit.cpp LIBS ze_world IPC)
target_include_directories(clientapi_netside PRIVATE ${_zerec})

# The facade's shaping over a test back end in place of the simulation: the
# core alone.
parvex_add_gtest(clientapi_shaping SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/backend/shaping_test.cpp
  LIBS ze_internal IPC)
