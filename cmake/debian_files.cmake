# The files installed beside the programs, as a Debian package carries them:
# the man pages and the changelog compressed (gzip -9n: the same bytes from
# every build), the copyright file in Debian's machine-readable form made
# from LICENSE, the README and the manual. cmake --install gives the same
# tree as the package.
#
#   VARN_PACKAGE_MAINTAINER   "Name <address>": the package's maintainer, and
#                             the signer of its changelog entries
set(VARN_PACKAGE_MAINTAINER "varnpas developers <varnpas@example.org>" CACHE STRING
  "The package's maintainer, as \"Name <address>\"")
if(NOT VARN_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "VARN_PACKAGE_MAINTAINER \"${VARN_PACKAGE_MAINTAINER}\" is not \"Name <user@host.domain>\"")
endif()

# The Debian revision comes from the changelog's latest entry, which must be
# for this version: "varnpas (2.0.0-1) unstable; urgency=medium".
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^varnpas \\(([^-]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog.in: no entry at its top: ${_latest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog.in: its latest entry is for ${CMAKE_MATCH_1}, "
    "the project is ${PROJECT_VERSION}: add an entry for it")
endif()
set(VARN_PACKAGE_REVISION ${CMAKE_MATCH_2})

# Compresses a file of the build tree or the source tree into out (gzip -9n).
set(_compressed)
function(varn_gzip in out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${in} ${out}
    DEPENDS ${in} VERBATIM)
  set(_compressed ${_compressed} ${out} PARENT_SCOPE)
endfunction()

set(_out ${CMAKE_BINARY_DIR}/installed)
file(MAKE_DIRECTORY ${_out}/man)
file(GLOB _pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-8])
foreach(page ${_pages})
  get_filename_component(_name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" _section ${_name})
  varn_gzip(${page} ${_out}/man/${_name}.gz)
  install(FILES ${_out}/man/${_name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${_out}/changelog.Debian @ONLY)
varn_gzip(${_out}/changelog.Debian ${_out}/changelog.Debian.gz)

# The copyright file: LICENSE's copyright line, and its terms as the body of
# the licence paragraph (each line indented, an empty one as " .").
file(READ ${CMAKE_SOURCE_DIR}/LICENSE _license)
if(NOT _license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line before the terms")
endif()
set(VARN_COPYRIGHT ${CMAKE_MATCH_1})
string(REGEX REPLACE "\n\n" "\n.\n" _body "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " _body "${_body}")
set(VARN_LICENSE_BODY " ${_body}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${_out}/copyright @ONLY)

add_custom_target(varn_installed_files ALL DEPENDS ${_compressed})
install(FILES ${_out}/copyright ${_out}/changelog.Debian.gz ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES demo/VARNPAS.DOC DESTINATION ${VARN_INSTALL_DATADIR})
