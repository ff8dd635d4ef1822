# libFuzzer target of the text scanner (built by scripts/fuzz.sh, PARVEX_FUZZ=ON).
if(PARVEX_FUZZ)
  add_executable(vrnfuzz_scanner ${CMAKE_CURRENT_LIST_DIR}/fuzz/scanner_fuzz.cpp)
  target_link_libraries(vrnfuzz_scanner PRIVATE vrn)
  target_link_options(vrnfuzz_scanner PRIVATE -fsanitize=fuzzer)
endif()

# libFuzzer target of the INI parser and text builder.
if(PARVEX_FUZZ)
  add_executable(vrnfuzz_ini ${CMAKE_CURRENT_LIST_DIR}/fuzz/ini_fuzz.cpp)
  target_link_libraries(vrnfuzz_ini PRIVATE vrn)
  target_link_options(vrnfuzz_ini PRIVATE -fsanitize=fuzzer)
endif()
