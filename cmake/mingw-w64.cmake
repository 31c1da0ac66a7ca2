# Cross-builds for 64-bit Windows with Debian's mingw-w64, in its POSIX
# threads variant (the program sleeps through std::this_thread).
#
#   cmake -S . -B build/windows/tugdice -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# Libraries are looked for in the mingw-w64 tree and under the roots given in
# CMAKE_FIND_ROOT_PATH (scripts/build-windows gives its own builds') only, and only as static archives, so that the program
# needs no DLL beside it. The C++ and C run-time support is linked in
# statically too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TUGDICE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TUGDICE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUGDICE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TUGDICE_MINGW}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TUGDICE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# Windows' own platform settings put import libraries back first; zlib, the
# one library that comes with both, is asked for as an archive by name.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
