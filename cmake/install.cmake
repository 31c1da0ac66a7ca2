# Installs tugdice the way desktop programs are installed on Linux: the
# program in bin, its default art with its other data, its manual page, its
# icon in the hicolor theme, and a desktop entry that starts it through a
# launcher in the player's own folder, $XDG_DATA_HOME/tugdice, filled with a
# copy of the default art on the first start (the program reads art/ from its
# working folder and writes nothing itself).
#
#   cmake --install <build> --prefix <p>
include(GNUInstallDirs)

set(TUGDICE_ICON_SIZES 16 32 48 128 256)

install(TARGETS tugdice RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES art/blank.PNG art/draw.PNG art/arrow.PNG art/list.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tugdice/art)
# The manual page; the Debian package installs it compressed.
if(NOT TUGDICE_MANUAL_PAGE)
  set(TUGDICE_MANUAL_PAGE ${PROJECT_SOURCE_DIR}/desktop/tugdice.6)
endif()
install(FILES ${TUGDICE_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${TUGDICE_ICON_SIZES})
  install(FILES desktop/icons/${size}x${size}/tugdice.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The AppStream description that software centres show, under its id.
set(TUGDICE_APPSTREAM_ID org.tugdice.tugdice)
set(TUGDICE_RELEASE_DATE 2026-12-16)
configure_file(desktop/tugdice.metainfo.xml.in desktop/${TUGDICE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/desktop/${TUGDICE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The launcher and the desktop entry name the installed places, and the
# prefix may be given only when installing, so they are written then.
install(CODE "
  set(TUGDICE_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/desktop/tugdice.desktop.in\")
  set(TUGDICE_DESKTOP_STAGING \"${PROJECT_BINARY_DIR}/desktop/tugdice.desktop\")
  set(TUGDICE_LAUNCH_TEMPLATE \"${PROJECT_SOURCE_DIR}/desktop/launch.in\")
  set(TUGDICE_LAUNCH_STAGING \"${PROJECT_BINARY_DIR}/desktop/launch\")
  set(TUGDICE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TUGDICE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(TUGDICE_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
")
install(SCRIPT cmake/desktop_entry.cmake)

# make-icon draws the icons under desktop/icons; run it again after changing
# the drawing: build/test/make-icon desktop/icons
add_executable(make-icon desktop/make_icon.cpp)
target_link_libraries(make-icon PRIVATE tug_draw tug_png_file)
