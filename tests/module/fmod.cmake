# Language modules for the tests (vrn.lDe, vrn.lFr, one handing over no map,
# one without the entry), the child program that loads them, and the host
# that loads the vrnmodule library.
set(_fm ${CMAKE_CURRENT_SOURCE_DIR}/fmod)
set(FMOD_LANGUAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/languages)
set(_languages "")
foreach(pair "De;1" "Fr;2" "Es;3" "Ru;4")
  list(GET pair 0 code)
  list(GET pair 1 n)
  add_library(fmod_language_${code} MODULE ${_fm}/language.cpp)
  target_compile_definitions(fmod_language_${code} PRIVATE FMOD_LANGUAGE=${n})
  target_link_libraries(fmod_language_${code} PRIVATE vrn)
  target_link_options(fmod_language_${code} PRIVATE -Wl,--exclude-libs,ALL)
  set_target_properties(fmod_language_${code} PROPERTIES
    OUTPUT_NAME vrn PREFIX "" SUFFIX ".l${code}"
    LIBRARY_OUTPUT_DIRECTORY ${FMOD_LANGUAGE_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  list(APPEND _languages fmod_language_${code})
endforeach()

add_executable(fmod_loader ${_fm}/loader.cpp)
target_link_libraries(fmod_loader PRIVATE vrnmod)

add_dependencies(module_language_test fmod_loader ${_languages})
target_compile_definitions(module_language_test PRIVATE
  FMOD_LOADER="$<TARGET_FILE:fmod_loader>" FMOD_LANGUAGE_DIR="${FMOD_LANGUAGE_DIR}")

# The host links the foundation only: every text it gets from the library
# comes through its message search.
parvex_add_gtest(module_host SOURCES ${_fm}/host.cpp LIBS vrn)
add_dependencies(module_host vrnmodule ${_languages})
target_compile_definitions(module_host PRIVATE
  FMOD_VRNMODULE="$<TARGET_FILE:vrnmodule>" FMOD_LANGUAGE_DIR="${FMOD_LANGUAGE_DIR}")

# The i386 library, loaded by a 32-bit host.
if(ZE_BUILD_I386)
  add_executable(fmod_host32 ${_fm}/host32.c)
  parvex_i386(fmod_host32)
  target_link_libraries(fmod_host32 PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(fmod_host32 vrnmodule32)
  add_test(NAME module_host32 COMMAND fmod_host32 $<TARGET_FILE:vrnmodule32>)
  # Its exports do not depend on the i386 build's 64-bit time and offsets.
  add_test(NAME module_abi32
    COMMAND ${CMAKE_SOURCE_DIR}/tests/clientapi/abi32.py $<TARGET_FILE:vrnmodule32>)
  set_tests_properties(module_abi32 PROPERTIES SKIP_RETURN_CODE 77)
endif()
