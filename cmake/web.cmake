# The web build (emcmake): tugdice compiled to WebAssembly, and the page around
# it, gathered in TUGDICE_WEB_DIR as a folder any static web server can serve:
# index.html, its scripts and style, its manifest, icons and service worker,
# tugdice.js, tugdice.wasm, qrcode.js (the QR code maker, from the npm
# registry) and art/; and beside them tugdice.html, the same page in one
# file that opens from disk.
#
# The program is built twice, in two configurations writing into the same
# folder: with WebAssembly SIMD (TUGDICE_WASM_SIMD, the default) as
# tugdice.wasm, and without it as tugdice-nosimd.wasm, for engines without
# SIMD (index.html picks one by a feature test). The configuration with SIMD
# makes the page, which carries both; the one without is built first
# (scripts/build-web does both).
set(TUGDICE_WEB_DIR ${PROJECT_BINARY_DIR}/web CACHE PATH "Where the web build puts the page")

if(TUGDICE_WASM_SIMD)
  set_target_properties(tugdice PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TUGDICE_WEB_DIR} SUFFIX .js)
else()
  # Its script is the same as the one built with SIMD but for the name of
  # the .wasm, which the page gives: only the .wasm goes into the folder.
  set_target_properties(tugdice PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/nosimd SUFFIX .js
    OUTPUT_NAME tugdice-nosimd)
endif()
target_link_options(tugdice PRIVATE
  # The program's loops block; their waits suspend its stack and let the browser run.
  -sASYNCIFY
  # Asyncify counts every indirect call as one that may wait. libpng, zlib
  # and drawing never wait (only a present, an input query and the pauses
  # between a picture's rows do, outside libpng), so their code is left as it
  # is, without the bookkeeping that the waiting path takes on: decoding and
  # drawing run faster.
  "SHELL:-s ASYNCIFY_REMOVE=['png_*','inflate*','tug::Canvas::*','tug::Draw*','tug::FrameRecord*','tug::OpenRegularFile*']"
  # The page fetches the art, then starts the program itself and learns when it ends.
  -sINVOKE_RUN=0
  "SHELL:-s EXPORTED_FUNCTIONS=['_main','_tugdice_board_state','_tugdice_order_line','_tugdice_restore_start_values','_malloc','_free']"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['ccall','FS']"
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sFILESYSTEM)

if(NOT TUGDICE_WASM_SIMD)
  # Not one SIMD instruction may be left in the build for engines without
  # SIMD (none comes from zlib or libpng either: cmake/emscripten-deps.cmake
  # builds them without -msimd128): the build is checked as such an engine
  # would, by validating it with only the features it may use (WebAssembly
  # 1.0 and bulk memory), before it goes into the folder.
  find_program(WASM_OPT wasm-opt REQUIRED)
  set(built ${PROJECT_BINARY_DIR}/nosimd/tugdice-nosimd.wasm)
  add_custom_command(OUTPUT ${TUGDICE_WEB_DIR}/tugdice-nosimd.wasm DEPENDS tugdice
    COMMAND ${WASM_OPT} --mvp-features --enable-bulk-memory ${built} -q
    COMMAND ${CMAKE_COMMAND} -E copy ${built} ${TUGDICE_WEB_DIR}/tugdice-nosimd.wasm
    COMMENT "Checking that tugdice-nosimd.wasm needs no SIMD" VERBATIM)
  add_custom_target(web ALL DEPENDS ${TUGDICE_WEB_DIR}/tugdice-nosimd.wasm)
  return()
endif()

# The page around the program, made anew whenever the program or a file of
# web/ or art/ changes: web/make-page.mjs makes it in the folder from web/
# (its modules bundled by esbuild, its other files and the default art
# copied, as web/files.mjs names them), then web/pack.mjs finishes it (the
# service worker with the build's list of files; the one-file page). web/node_modules holds the page's libraries and
# esbuild (web/package.json; `npm ci` in web/ installs them, scripts/build-web
# does).
file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
list(FILTER page_sources EXCLUDE REGEX "/web/node_modules/")
file(GLOB page_art CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/art/*)
find_program(NODE node REQUIRED)
add_custom_command(OUTPUT ${TUGDICE_WEB_DIR}/sw.js ${TUGDICE_WEB_DIR}/tugdice.html ${TUGDICE_WEB_DIR}/index.html
  COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/web/make-page.mjs ${PROJECT_SOURCE_DIR}/web ${TUGDICE_WEB_DIR}
  COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/web/pack.mjs ${PROJECT_SOURCE_DIR}/web ${TUGDICE_WEB_DIR}
  DEPENDS tugdice ${page_sources} ${page_art} ${PROJECT_SOURCE_DIR}/web/package-lock.json
    ${TUGDICE_WEB_DIR}/tugdice.js ${TUGDICE_WEB_DIR}/tugdice-nosimd.wasm
  VERBATIM)
add_custom_target(web ALL DEPENDS ${TUGDICE_WEB_DIR}/sw.js ${TUGDICE_WEB_DIR}/tugdice.html ${TUGDICE_WEB_DIR}/index.html)
