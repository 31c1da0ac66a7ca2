# Builds zlib and libpng for WebAssembly from Debian's own source packages, so
# the web build decodes pictures with the same library versions as the
# desktop. Run as a script:
#
#   cmake -DSOURCES=DIR -DWORK=DIR -DPREFIX=DIR -P cmake/emscripten-deps.cmake
#
# SOURCES holds the unpacked packages zlib/ and libpng1.6/ (see
# scripts/fetch-debian-source); each is configured with emcmake in WORK and
# installed as static libraries under PREFIX. A library already installed
# there is not built again. Emscripten's own ports are not used: they download
# from the internet.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCES WORK PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "emscripten-deps: ${var} is not set")
  endif()
  get_filename_component(${var} ${${var}} ABSOLUTE)
endforeach()

find_program(EMCMAKE emcmake REQUIRED)

# Configures, builds and installs one CMake project for WebAssembly.
function(build_for_web name source)
  set(build ${WORK}/${name})
  execute_process(
    COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${source} -B ${build} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=${PREFIX} -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_ROOT_PATH=${PREFIX}
            ${ARGN}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j2 OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "emscripten-deps: ${name} installed in ${PREFIX}")
endfunction()

# zlib's own CMake file names a Windows resource that Debian's source leaves
# out; the library is its top-level C files, built by a project of our own.
if(NOT EXISTS ${PREFIX}/lib/libz.a)
  set(project ${WORK}/zlib-project)
  file(MAKE_DIRECTORY ${project})
  file(WRITE ${project}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(zlib C)
file(GLOB sources ${ZLIB_SOURCE}/*.c)
add_library(z STATIC ${sources})
target_include_directories(z PRIVATE ${ZLIB_SOURCE})
target_compile_definitions(z PRIVATE Z_HAVE_UNISTD_H HAVE_STDARG_H)
install(TARGETS z ARCHIVE DESTINATION lib)
install(FILES ${ZLIB_SOURCE}/zlib.h ${ZLIB_SOURCE}/zconf.h DESTINATION include)
]=])
  build_for_web(zlib ${project} -DZLIB_SOURCE=${SOURCES}/zlib)
endif()

if(NOT EXISTS ${PREFIX}/lib/libpng16.a)
  # No processor-specific filters: WebAssembly has none of libpng's.
  build_for_web(libpng ${SOURCES}/libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
                -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF
                -DZLIB_INCLUDE_DIR=${PREFIX}/include -DZLIB_LIBRARY=${PREFIX}/lib/libz.a)
endif()

# Google Benchmark, for the frame benchmark run under node (scripts/bench-web);
# only when asked for with -DWITH_BENCHMARK=ON.
if(WITH_BENCHMARK AND NOT EXISTS ${PREFIX}/lib/libbenchmark.a)
  build_for_web(benchmark ${SOURCES}/benchmark -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF
                -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF
                # Debian reads no version from git; this makes it take the project's own.
                -DGIT_VERSION=0.0.0)
endif()
