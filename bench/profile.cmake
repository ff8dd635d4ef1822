# INI profiles loaded, read and saved through vrn::Profiling next to Debian's
# INIReader and QSettings: build/bench/profile_bench
find_package(PkgConfig REQUIRED)
pkg_check_modules(INIREADER REQUIRED IMPORTED_TARGET INIReader)
find_package(Qt5 REQUIRED COMPONENTS Core)
add_executable(profile_bench ${CMAKE_CURRENT_LIST_DIR}/profile_bench.cpp)
target_link_libraries(profile_bench PRIVATE vrn PkgConfig::INIREADER Qt5::Core benchmark::benchmark Threads::Threads)
