# Writes build_info.h (the version, and where the installed shared files lie
# as seen from the installed program) into the build tree, and puts it on
# every target's include path.
#
# The shared files are found from the program's own location, not from a
# compiled-in prefix: a package installs under /usr whatever prefix the
# build was configured for, and a tree installed with DESTDIR or moved
# elsewhere still finds its manual.
set(VARN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/varnpas)
file(RELATIVE_PATH VARN_DATA_FROM_PROGRAM
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/varnpas)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.h.in
  ${CMAKE_BINARY_DIR}/generated/build_info.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
