# Every library the engine and the game use comes in here, as one target each:
#   glm::glm, nlohmann_json::nlohmann_json, FastFloat::fast_float, SQLite::SQLite3, Threads::Threads
# Natively they are found as installed. A target whose sysroot has no package files for them
# (a cross-compiler such as emscripten) takes the header-only ones from the build machine's
# headers, and SQLite from its amalgamation source when TUMBLE_SQLITE_SOURCE names one;
# without it the store opens no file and keeps the settings in memory.

set(TUMBLE_HOST_INCLUDE_DIR "/usr/include" CACHE PATH
    "Where header-only libraries are taken from when the target has no package files for them")
set(TUMBLE_SQLITE_SOURCE "" CACHE PATH
    "A folder with SQLite's amalgamation (sqlite3.c, sqlite3.h), built in when SQLite is not found")

# A header-only library from the build machine: only its own folder is put on the include
# path (never the whole of /usr/include, which holds the build machine's C library).
function(tumble_host_header_library target folder)
  if(TARGET ${target})
    return()
  endif()
  if(NOT EXISTS "${TUMBLE_HOST_INCLUDE_DIR}/${folder}")
    message(FATAL_ERROR "${target}: no ${TUMBLE_HOST_INCLUDE_DIR}/${folder} (install it, or set TUMBLE_HOST_INCLUDE_DIR)")
  endif()
  set(staged "${CMAKE_BINARY_DIR}/host-headers")
  file(MAKE_DIRECTORY "${staged}")
  file(CREATE_LINK "${TUMBLE_HOST_INCLUDE_DIR}/${folder}" "${staged}/${folder}" SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${staged}")
  message(STATUS "${target}: the headers in ${TUMBLE_HOST_INCLUDE_DIR}/${folder}")
endfunction()

find_package(glm QUIET)
tumble_host_header_library(glm::glm glm)
find_package(nlohmann_json 3 QUIET)
tumble_host_header_library(nlohmann_json::nlohmann_json nlohmann)
find_package(FastFloat QUIET)
tumble_host_header_library(FastFloat::fast_float fast_float)

find_package(Threads REQUIRED)

find_package(SQLite3 QUIET)
if(NOT TARGET SQLite::SQLite3)
  if(TUMBLE_SQLITE_SOURCE)
    add_library(tumble_sqlite STATIC "${TUMBLE_SQLITE_SOURCE}/sqlite3.c")
    target_include_directories(tumble_sqlite SYSTEM PUBLIC "${TUMBLE_SQLITE_SOURCE}")
    target_compile_definitions(tumble_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION)
    add_library(SQLite::SQLite3 ALIAS tumble_sqlite)
    message(STATUS "SQLite::SQLite3: built from ${TUMBLE_SQLITE_SOURCE}")
  elseif(CMAKE_CROSSCOMPILING)
    # The store's database calls answer "cannot open": the game plays from memory.
    add_library(tumble_sqlite STATIC "${CMAKE_SOURCE_DIR}/src/engine/no_database/sqlite3.cpp")
    target_include_directories(tumble_sqlite PUBLIC "${CMAKE_SOURCE_DIR}/src/engine/no_database")
    add_library(SQLite::SQLite3 ALIAS tumble_sqlite)
    message(STATUS "SQLite::SQLite3: none; the settings are kept in memory")
  else()
    message(FATAL_ERROR "SQLite not found: install libsqlite3-dev (packages.txt)")
  endif()
endif()

# The desktop's window, OpenGL ES 3, font and picture libraries, found through pkg-config
# (only the SDL platform builds the backends that use them), each as one target:
#   tumble::sdl2, tumble::gles3, tumble::fonts (fontconfig, for a font family named with
#   --font), tumble::stb (images and the font rasteriser)
if(TUMBLE_PLATFORM STREQUAL "sdl")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TUMBLE_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  pkg_check_modules(TUMBLE_GLES3 REQUIRED IMPORTED_TARGET GLOBAL glesv2 egl)
  pkg_check_modules(TUMBLE_FONTS REQUIRED IMPORTED_TARGET GLOBAL fontconfig)
  find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
  find_library(STB_LIBRARY stb REQUIRED)
  add_library(tumble::sdl2 ALIAS PkgConfig::TUMBLE_SDL2)
  add_library(tumble::gles3 ALIAS PkgConfig::TUMBLE_GLES3)
  add_library(tumble::fonts ALIAS PkgConfig::TUMBLE_FONTS)
  add_library(tumble_stb INTERFACE)
  target_include_directories(tumble_stb INTERFACE ${STB_INCLUDE_DIR})
  target_link_libraries(tumble_stb INTERFACE ${STB_LIBRARY})
  add_library(tumble::stb ALIAS tumble_stb)
endif()
if(TUMBLE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TUMBLE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
