# Unit tests of libze's internal helpers (error-text tables, upper-casing,
# CRC-32, the profile reader, the value table and the subsystem order),
# white-box: linked with the library's own objects, since the library keeps
# these symbols hidden, and the simulation behind them.
set(_zesys_units_dir ${CMAKE_CURRENT_LIST_DIR}/units)
parvex_add_gtest(clientapi_zesys_units
  SOURCES
    ${_zesys_units_dir}/cfgsections_unit.cpp
    ${_zesys_units_dir}/errtexts_unit.cpp
    ${_zesys_units_dir}/inireader_unit.cpp
    ${_zesys_units_dir}/upcase_unit.cpp
  LIBS ze_world
  IPC)

# The fresh-process helper of the profile and language tests.
add_executable(zesys_probe ${CMAKE_CURRENT_LIST_DIR}/probe/zesys_probe.cpp)
target_link_libraries(zesys_probe PRIVATE ze)
foreach(t clientapi_errtexts_test clientapi_sysquery_test)
  add_dependencies(${t} zesys_probe)
  target_compile_definitions(${t} PRIVATE ZESYS_PROBE="$<TARGET_FILE:zesys_probe>")
endforeach()
# The texts as the library answers them are compared with the tables.
target_link_libraries(clientapi_errtexts_test PRIVATE ze_internal)

# libFuzzer target of the profile reader (built by scripts/fuzz.sh).
if(PARVEX_FUZZ)
  add_executable(zefuzz_profile ${_zesys_units_dir}/fuzz/profile_fuzz.cpp)
  target_link_libraries(zefuzz_profile PRIVATE ze_internal)
  target_link_options(zefuzz_profile PRIVATE -fsanitize=fuzzer)
endif()
