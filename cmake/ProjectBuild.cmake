# Build and installation settings shared by the libraries and the program.
include(GNUInstallDirs)

# The installed program finds the installed libraries beside it, relative to
# its own folder, wherever the tree is installed (DESTDIR, a package).
file(RELATIVE_PATH _parvex_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(PARVEX_INSTALL_RPATH "\$ORIGIN/${_parvex_bin_to_lib}")
# The i386 libraries go beside the native ones, in the biarch folder.
set(PARVEX_INSTALL_LIBDIR32 lib32 CACHE STRING "Folder of the i386 libraries, below the prefix")
# The chief headers <vrn> and <dkn> are files named like the folders of the
# headers they include, so they sit in a folder of their own.
set(PARVEX_INSTALL_CHIEFDIR ${CMAKE_INSTALL_INCLUDEDIR}/parvex)

# Builds TARGET for i386: -m32 for it and for whatever links it, with 64-bit
# time and file offsets, so that 32-bit times reach 2136 and files of 2 GiB
# and more can be seen. No exported interface of the i386 libraries carries a
# time_t, an off_t or a struct stat (tests/clientapi/abi32.py checks), so a
# caller built without these flags meets the same records and functions.
function(parvex_i386 target)
  target_compile_options(${target} PUBLIC -m32 -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)
  target_link_options(${target} PUBLIC -m32)
endfunction()
