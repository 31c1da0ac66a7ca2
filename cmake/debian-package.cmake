# The Debian package, made by CPack's DEB generator from the install rules of
# cmake/install.cmake (scripts/build-deb):
#
#   cmake -S . -B build/deb -DCMAKE_BUILD_TYPE=Release -DTUGDICE_DEBIAN_PACKAGE=ON ...
#   cmake --build build/deb --target tugdice && cd build/deb && cpack -G DEB
#
# It installs under /usr, the program in /usr/games as Debian keeps games,
# with the Debian documents every package carries, and depends on the
# packages of the libraries the program links, as dpkg-shlibdeps finds them.
# Included before cmake/install.cmake, whose rules it shapes.
option(TUGDICE_DEBIAN_PACKAGE "Add what the Debian package needs to the install" OFF)
if(NOT TUGDICE_DEBIAN_PACKAGE)
  return()
endif()

set(CMAKE_INSTALL_BINDIR games CACHE PATH "Where the program is installed")
include(GNUInstallDirs)

set(TUGDICE_MAINTAINER "tugdice developers <tugdice@users.noreply.invalid>")
set(TUGDICE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tugdice)

# Debian's changelog of a package made here from its own sources (a native
# package): named changelog.gz, compressed as best gzip can, without a
# timestamp.
configure_file(desktop/debian/changelog.in desktop/debian/changelog @ONLY)
add_custom_command(OUTPUT desktop/debian/changelog.gz
  COMMAND gzip -9nc desktop/debian/changelog > desktop/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/desktop/debian/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
# The manual page, compressed in the same way.
add_custom_command(OUTPUT desktop/debian/tugdice.6.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/desktop/tugdice.6 > desktop/debian/tugdice.6.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/desktop/tugdice.6
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
set(TUGDICE_MANUAL_PAGE ${PROJECT_BINARY_DIR}/desktop/debian/tugdice.6.gz)
add_custom_target(debian-documents ALL DEPENDS desktop/debian/changelog.gz desktop/debian/tugdice.6.gz)
install(FILES desktop/debian/copyright ${PROJECT_BINARY_DIR}/desktop/debian/changelog.gz
        DESTINATION ${TUGDICE_DOC_DIR})
# lintian's notes that do not apply, each with its reason.
install(FILES desktop/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tugdice)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tugdice)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TUGDICE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "opposed dice that give orders for a board game's unplayed side")
set(CPACK_PACKAGE_DESCRIPTION "tugdice plays the other side of a board game for a solo player. Ten
generic commands for the game at hand stand at the ends of five sliders,
each pushed by a pair of opposed dice; a slider that reaches an end locks
there and its command joins the order that the player then carries out for
the side tugdice plays. It runs full screen at 1024 x 768.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed with DESTDIR, so that the desktop entry names /usr, not the
# staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
