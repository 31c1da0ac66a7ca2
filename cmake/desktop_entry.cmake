# Run by `cmake --install`: writes the launcher and the desktop entry for the
# prefix being installed to and installs them. install.cmake sets the
# TUGDICE_* variables.

# A value of the desktop entry's string type: backslashes and control
# characters escaped.
function(desktop_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# One argument of an Exec line. A literal % is doubled. An argument holding a
# character that Exec reserves is quoted, with the characters still special
# inside quotes escaped. The result is then a string value like any other.
function(desktop_exec_argument out value)
  string(REPLACE "%" "%%" value "${value}")
  set(quote FALSE)
  foreach(reserved " " "\t" "\n" "\"" "'" "\\" ">" "<" "~" "|" "&" "$" "*" "?" "#" "`" "(" ")")
    string(FIND "${value}" "${reserved}" at)
    if(NOT at EQUAL -1)
      set(quote TRUE)
    endif()
  endforeach()
  # The semicolon is CMake's list separator, so it is looked for on its own.
  string(FIND "${value}" ";" at)
  if(quote OR NOT at EQUAL -1)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    set(value "\"${value}\"")
  endif()
  desktop_string(value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# A word of a POSIX shell script: the value in single quotes, each single
# quote in it written as '\''.
function(shell_word out value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

# A relative prefix is taken from the folder the install runs in, as the files
# are; the entry must name absolute places to be started from anywhere.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
cmake_path(ABSOLUTE_PATH TUGDICE_BINDIR BASE_DIRECTORY "${prefix}" NORMALIZE OUTPUT_VARIABLE bindir)
cmake_path(ABSOLUTE_PATH TUGDICE_DATADIR BASE_DIRECTORY "${prefix}" NORMALIZE OUTPUT_VARIABLE datadir)
cmake_path(ABSOLUTE_PATH TUGDICE_LIBEXECDIR BASE_DIRECTORY "${prefix}" NORMALIZE OUTPUT_VARIABLE libexecdir)

# The launcher: the menu entry starts tugdice through it, in the player's own
# folder.
shell_word(TUGDICE_LAUNCH_PROGRAM "${bindir}/tugdice")
shell_word(TUGDICE_LAUNCH_ART "${datadir}/tugdice/art")
configure_file("${TUGDICE_LAUNCH_TEMPLATE}" "${TUGDICE_LAUNCH_STAGING}" @ONLY)
file(INSTALL DESTINATION "${libexecdir}/tugdice" TYPE PROGRAM FILES "${TUGDICE_LAUNCH_STAGING}")

set(launcher "${libexecdir}/tugdice/launch")
desktop_exec_argument(TUGDICE_DESKTOP_EXEC "${launcher}")
desktop_exec_argument(TUGDICE_DESKTOP_EDIT_EXEC "${launcher}")
string(APPEND TUGDICE_DESKTOP_EDIT_EXEC " --edit")
configure_file("${TUGDICE_DESKTOP_TEMPLATE}" "${TUGDICE_DESKTOP_STAGING}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${TUGDICE_DESKTOP_STAGING}")
