# Run by `cmake --install`: writes the desktop entry for the prefix being
# installed to and installs it. install.cmake sets the TUGDICE_* variables.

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

# A relative prefix is taken from the folder the install runs in, as the files
# are; the entry must name absolute places to be started from anywhere.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
cmake_path(ABSOLUTE_PATH TUGDICE_BINDIR BASE_DIRECTORY "${prefix}" NORMALIZE OUTPUT_VARIABLE bindir)
cmake_path(ABSOLUTE_PATH TUGDICE_DATADIR BASE_DIRECTORY "${prefix}" NORMALIZE OUTPUT_VARIABLE datadir)
desktop_exec_argument(TUGDICE_DESKTOP_EXEC "${bindir}/tugdice")
desktop_string(TUGDICE_DESKTOP_PATH "${datadir}/tugdice")
configure_file("${TUGDICE_DESKTOP_TEMPLATE}" "${TUGDICE_DESKTOP_STAGING}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${TUGDICE_DESKTOP_STAGING}")
