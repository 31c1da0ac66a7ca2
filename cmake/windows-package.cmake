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
# The linker's map names every archive the link pulls in: scripts/build-windows
# ships the notice of each (scripts/windows-notices). It is written into the
# folder the link runs in, to which the map's relative paths are relative.
get_target_property(tugdice_link_folder tugdice BINARY_DIR)
target_link_options(tugdice PRIVATE "-Wl,-Map=${tugdice_link_folder}/tugdice.map")
set_property(SOURCE "${PROJECT_BINARY_DIR}/desktop/tugdice.rc" APPEND PROPERTY OBJECT_DEPENDS
  "${TUGDICE_ICON_FILE}" "${TUGDICE_MANIFEST_FILE}")

install(TARGETS tugdice RUNTIME DESTINATION .)
install(FILES art/blank.PNG art/draw.PNG art/arrow.PNG art/list.txt DESTINATION art)

# How program paths open on Windows, checked on the system itself: the Wine
# tests run it. Not shipped.
add_executable(windows-file-checks tests/windows/file_checks.cpp)
target_link_libraries(windows-file-checks PRIVATE tug_files)

# forget-default-list: run by the installer when tugdice is removed, it
# deletes art\list.txt if it still holds the default commands, which it
# carries as bytes made here from art/list.txt. Not in the zip; the installer
# carries it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS art/list.txt)
file(READ art/list.txt default_list HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," default_list "${default_list}")
file(CONFIGURE OUTPUT desktop/default_list.inc CONTENT "${default_list}\n")
add_executable(forget-default-list WIN32 desktop/windows/forget_default_list.cpp)
target_include_directories(forget-default-list PRIVATE ${PROJECT_BINARY_DIR}/desktop)
target_compile_options(forget-default-list PRIVATE -municode)
target_link_options(forget-default-list PRIVATE -municode -s)

# No link time in the programs: the mingw-w64 linker writes the time of the
# link as each program's PE time stamp unless told not to (or given
# SOURCE_DATE_EPOCH, which a later build would not relink for), and the same
# source must give the same bytes (scripts/reproducible-env). The stamp is
# left zero.
foreach(program tugdice windows-file-checks forget-default-list)
  target_link_options(${program} PRIVATE -Wl,--no-insert-timestamp)
endforeach()
