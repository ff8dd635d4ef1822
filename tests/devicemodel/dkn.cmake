# The device model over a scripted substitute for libze, for the paths that
# no simulated world reaches (an old local driver, lists that change between
# two calls, answers out of shape).
get_target_property(_dkn_sources dkn SOURCES)
get_target_property(_dkn_includes dkn INCLUDE_DIRECTORIES)
get_target_property(_dkn_ze_includes ze INTERFACE_INCLUDE_DIRECTORIES)
set(_dkn_subst ${CMAKE_CURRENT_LIST_DIR}/substitute)

add_library(dkn_zesubst STATIC ${_dkn_subst}/zesubst.cpp)
target_include_directories(dkn_zesubst PUBLIC ${_dkn_subst} ${_dkn_ze_includes})

add_library(dkn_over_zesubst STATIC ${_dkn_sources})
target_include_directories(dkn_over_zesubst PUBLIC ${_dkn_includes})
target_link_libraries(dkn_over_zesubst PUBLIC vrn dkn_zesubst PRIVATE le_bytes)

parvex_add_gtest(devicemodel_substitute
  SOURCES ${_dkn_subst}/substitute_test.cpp
  LIBS dkn_over_zesubst)
