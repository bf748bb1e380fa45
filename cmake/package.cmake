# The Debian package, made by CPack from the install rules of the whole
# tree (cmake --build build-run --target package, or cpack in a build tree):
# varnpas_<version>-<revision>_<arch>.deb in the build tree. Its dependencies are
# computed from the installed programs (dpkg-shlibdeps); its maintainer is
# the setting VARN_PACKAGE_MAINTAINER.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${VARN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision of the changelog's latest entry (cmake/debian_files.cmake):
# varnpas_2.0.0-1_amd64.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VARN_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description, after the summary line.
set(CPACK_PACKAGE_DESCRIPTION "varnpas installs password protection in the directories of the VARN
suite's modules, proves a module's master password, and keeps the users of
the module's password table VARNPAS.CFG, on one machine or on a network
share used by many stations at once. A full-screen program for an 80x25
terminal.")

include(CPack)
