# The browser page (TUMBLE_PLATFORM=web, cmake --preset web): build-web/page/ holds
# everything a static host serves: index.html and page.js (web/), tumble.js and
# tumble.wasm (the program), tumble.data (the assets), the manifest, the icons and the
# service worker, whose cache is named after a hash of all of them.
set(TUMBLE_PAGE_DIR ${CMAKE_BINARY_DIR}/page)

add_executable(tumble app/web_main.cpp)
target_link_libraries(tumble PRIVATE tumble_game tumble_program tumble_platform_web)
set_target_properties(tumble PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TUMBLE_PAGE_DIR})
# JavaScript, not HTML: the page is our own index.html. The story clips are built into the
# program, so their pose texts stay out of the data.
target_link_options(tumble PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  "SHELL:--preload-file ${TUMBLE_ASSET_DIR}@/assets"
  "SHELL:--exclude-file ${TUMBLE_ASSET_DIR}/poses/clip_*.txt")
file(GLOB_RECURSE TUMBLE_ASSET_FILES CONFIGURE_DEPENDS ${TUMBLE_ASSET_DIR}/*)
set_property(TARGET tumble APPEND PROPERTY LINK_DEPENDS ${TUMBLE_ASSET_FILES})

set(TUMBLE_PAGE_FILES index.html page.js manifest.webmanifest sw.js icons/icon-192.png
                      icons/icon-512.png)
list(TRANSFORM TUMBLE_PAGE_FILES PREPEND ${CMAKE_SOURCE_DIR}/web/ OUTPUT_VARIABLE TUMBLE_PAGE_SOURCES)
add_custom_command(OUTPUT ${TUMBLE_PAGE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DPAGE=${TUMBLE_PAGE_DIR}
          -P ${CMAKE_SOURCE_DIR}/web/stage_page.cmake
  DEPENDS tumble ${TUMBLE_PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/web/stage_page.cmake
  COMMENT "Putting the page together")
add_custom_target(tumble_page ALL DEPENDS ${TUMBLE_PAGE_DIR}/sw.js)
