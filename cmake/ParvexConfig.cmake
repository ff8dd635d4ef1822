# The installed libraries for find_package(Parvex).
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/ParvexTargets.cmake)
