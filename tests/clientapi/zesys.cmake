# Unit tests of libze's internal helpers (error-text tables, upper-casing,
# CRC-32, the profile reader, the value table and the subsystem order): the
# sources are compiled into the test program itself, since the library keeps
# these symbols hidden.
set(_zesys_units_dir ${CMAKE_CURRENT_LIST_DIR}/units)
file(GLOB _zesys_units CONFIGURE_DEPENDS ${_zesys_units_dir}/*_unit.cpp)
set(_zesys_api ${PROJECT_SOURCE_DIR}/clientapi)
parvex_add_gtest(clientapi_zesys_units
  SOURCES ${_zesys_units}
    ${_zesys_api}/errtexts.cpp
    ${_zesys_api}/upcase.cpp
    ${_zesys_api}/checksum32.cpp
    ${_zesys_api}/inireader.cpp
    ${_zesys_api}/envtable.cpp
    ${_zesys_api}/cfgsections.cpp
    ${_zesys_api}/hostshare.cpp
    ${_zesys_api}/callframe.cpp
    ${_zesys_api}/memhandles.cpp
    ${_zesys_api}/safefree.cpp
    ${_zesys_api}/runtime/services.cpp
  IPC)
target_include_directories(clientapi_zesys_units PRIVATE ${_zesys_api} ${_zesys_api}/runtime)

# The fresh-process helper of the profile and language tests.
add_executable(zesys_probe ${CMAKE_CURRENT_LIST_DIR}/probe/zesys_probe.cpp)
target_link_libraries(zesys_probe PRIVATE ze)
foreach(t clientapi_errtexts_test clientapi_sysquery_test)
  if(TARGET ${t})
    add_dependencies(${t} zesys_probe)
    target_compile_definitions(${t} PRIVATE ZESYS_PROBE="$<TARGET_FILE:zesys_probe>")
  endif()
endforeach()
# The texts as the library answers them are compared with the tables.
if(TARGET clientapi_errtexts_test)
  target_sources(clientapi_errtexts_test PRIVATE ${_zesys_api}/errtexts.cpp)
  target_include_directories(clientapi_errtexts_test PRIVATE ${_zesys_api})
endif()

# libFuzzer target of the profile reader (built by scripts/fuzz.sh).
if(PARVEX_FUZZ)
  add_executable(zefuzz_profile ${_zesys_units_dir}/fuzz/profile_fuzz.cpp ${_zesys_api}/inireader.cpp)
  target_include_directories(zefuzz_profile PRIVATE ${_zesys_api})
  target_link_options(zefuzz_profile PRIVATE -fsanitize=fuzzer)
endif()
