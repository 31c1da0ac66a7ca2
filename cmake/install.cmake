# Installs tugdice the way desktop programs are installed on Linux: the
# program in bin, its default art with its other data, a desktop entry that
# starts it in that data folder (the program reads art/ from its working
# folder), and its icon in the hicolor theme.
#
#   cmake --install <build> --prefix <p>
include(GNUInstallDirs)

set(TUGDICE_ICON_SIZES 16 32 48 128 256)

install(TARGETS tugdice RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES art/blank.PNG art/draw.PNG art/arrow.PNG art/list.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tugdice/art)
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

# The desktop entry names the installed places, and the prefix may be given
# only when installing, so the entry is written then.
install(CODE "
  set(TUGDICE_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/desktop/tugdice.desktop.in\")
  set(TUGDICE_DESKTOP_STAGING \"${PROJECT_BINARY_DIR}/desktop/tugdice.desktop\")
  set(TUGDICE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TUGDICE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT cmake/desktop_entry.cmake)

# make-icon draws the icons under desktop/icons; run it again after changing
# the drawing: build/test/make-icon desktop/icons
add_executable(make-icon desktop/make_icon.cpp)
target_link_libraries(make-icon PRIVATE tug_draw tug_png_file)
