# The Windows program and the folder it is shipped in (scripts/build-windows
# zips it): tugdice.exe beside its art/ folder, which it reads from the
# folder it is started in.
#
# The program is a window program (no console window), carries its icon and
# version, and a manifest that makes it aware of each monitor's DPI, so that
# Windows does not blur it by scaling.
enable_language(RC)
set(TUGDICE_ICON_FILE "${PROJECT_SOURCE_DIR}/desktop/icons/tugdice.ico")
set(TUGDICE_MANIFEST_FILE "${PROJECT_BINARY_DIR}/desktop/tugdice.manifest")
configure_file(desktop/windows/tugdice.manifest.in "${TUGDICE_MANIFEST_FILE}" @ONLY)
configure_file(desktop/windows/tugdice.rc.in "${PROJECT_BINARY_DIR}/desktop/tugdice.rc" @ONLY)
target_sources(tugdice PRIVATE "${PROJECT_BINARY_DIR}/desktop/tugdice.rc")
set_target_properties(tugdice PROPERTIES WIN32_EXECUTABLE ON)
set_property(SOURCE "${PROJECT_BINARY_DIR}/desktop/tugdice.rc" APPEND PROPERTY OBJECT_DEPENDS
  "${TUGDICE_ICON_FILE}" "${TUGDICE_MANIFEST_FILE}")

install(TARGETS tugdice RUNTIME DESTINATION .)
install(FILES art/blank.PNG art/draw.PNG art/arrow.PNG art/list.txt DESTINATION art)

# How program paths open on Windows, checked on the system itself: the Wine
# tests run it. Not shipped.
add_executable(windows-file-checks tests/windows/file_checks.cpp)
target_link_libraries(windows-file-checks PRIVATE tug_files)
