# The web build (emcmake): tugdice compiled to WebAssembly, and the page around
# it, gathered in TUGDICE_WEB_DIR as a folder any static web server can serve:
# index.html, its script and style, tugdice.js, tugdice.wasm and art/.
set(TUGDICE_WEB_DIR ${PROJECT_BINARY_DIR}/web CACHE PATH "Where the web build puts the page")

set_target_properties(tugdice PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TUGDICE_WEB_DIR} SUFFIX .js)
target_link_options(tugdice PRIVATE
  # The program's loops block; their waits suspend its stack and let the browser run.
  -sASYNCIFY
  # The page fetches the art, then starts the program itself and learns when it ends.
  -sINVOKE_RUN=0
  "SHELL:-s EXPORTED_FUNCTIONS=['_main','_tugdice_board_state','_malloc','_free']"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['ccall','FS']"
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sFILESYSTEM)

# The page and the default art beside the program, copied again when changed.
set(page_outputs)
foreach(file web/index.html web/page.js web/page.css art/blank.PNG art/draw.PNG art/arrow.PNG art/list.txt)
  string(REGEX REPLACE "^web/" "" target_name ${file})
  set(output ${TUGDICE_WEB_DIR}/${target_name})
  add_custom_command(OUTPUT ${output} DEPENDS ${PROJECT_SOURCE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${output} VERBATIM)
  list(APPEND page_outputs ${output})
endforeach()
add_custom_target(web-page DEPENDS ${page_outputs})
add_dependencies(tugdice web-page)
