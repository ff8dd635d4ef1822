# Tests of the records, port and key functions and the simulated world.
set(_zerec ${CMAKE_CURRENT_SOURCE_DIR}/zerec)
set(_zert ${CMAKE_SOURCE_DIR}/clientapi/runtime)

# The world parser and loader, compiled in: no IPC, no libze state.
parvex_add_gtest(clientapi_simworld
  SOURCES ${_zerec}/simworld_parse.cpp ${_zert}/simworld.cpp ${_zert}/simstate.cpp)
target_include_directories(clientapi_simworld PRIVATE ${_zert} ${CMAKE_SOURCE_DIR}/clientapi)
