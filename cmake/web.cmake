# The browser build (the "web" preset, emscripten): the game as wasm with its page, data and
# service worker in build/web/. Included from the top-level file when the toolchain is
# emscripten; SDL, EGL and the desktop's SQLite play no part. SQLite comes from Debian's
# source package, built for wasm on first use (scripts/build-web-sqlite).

set(HIVE_WEB_SITE_DIR "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page, the wasm and the data go")
set(HIVE_WEB_SQLITE_DIR "${CMAKE_SOURCE_DIR}/build/web-sqlite" CACHE PATH "SQLite built for wasm")
set(HIVE_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

# Header-only libraries through a folder of links: -isystem of /usr/include itself would put
# the host's C library before the toolchain's own.
set(sysinc "${CMAKE_BINARY_DIR}/sysinclude")
file(MAKE_DIRECTORY "${sysinc}")
foreach(dir nlohmann glm stb)
  if(NOT EXISTS "${sysinc}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${sysinc}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_custom_command(
  OUTPUT "${HIVE_WEB_SQLITE_DIR}/libsqlite3.a" "${HIVE_WEB_SQLITE_DIR}/include/sqlite3.h"
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/build-web-sqlite" "${HIVE_WEB_SQLITE_DIR}"
  COMMENT "SQLite for wasm from Debian's source package"
  VERBATIM)
add_custom_target(hive_web_sqlite DEPENDS "${HIVE_WEB_SQLITE_DIR}/libsqlite3.a")

file(GLOB_RECURSE platform_sources CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER platform_sources EXCLUDE REGEX ".*/platform/device/(sdl_[^/]*|offscreen_gl_context)\\.cpp$")
set(game_sources src/game_components.cpp)
foreach(dir map progress pools connections flowers bees ui presentation level)
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS src/${dir}/*.cpp)
  list(APPEND game_sources ${dir_sources})
endforeach()
file(GLOB web_app_sources CONFIGURE_DEPENDS src/app/web/*.cpp)

# One executable of every source: components register themselves from static objects, and
# no archive may drop them.
add_executable(hive-isles ${platform_sources} ${game_sources} src/app/device_bridge.cpp src/app/save_notice.cpp
  ${web_app_sources})
add_dependencies(hive-isles hive_web_sqlite)
set_target_properties(hive-isles PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${HIVE_WEB_SITE_DIR}" SUFFIX ".js")
target_include_directories(hive-isles PRIVATE src "${HIVE_WEB_SQLITE_DIR}/include")
target_include_directories(hive-isles SYSTEM PRIVATE "${sysinc}")
target_compile_definitions(hive-isles PRIVATE HIVE_DATA_DIR="/data" HIVE_VERSION="${PROJECT_VERSION}"
  GLM_FORCE_XYZW_ONLY)
# The scene loader catches parse errors: exceptions must be on in both compile and link.
target_compile_options(hive-isles PRIVATE -fexceptions -Wno-deprecated-experimental-coroutine)
target_link_libraries(hive-isles PRIVATE "${HIVE_WEB_SQLITE_DIR}/libsqlite3.a")
target_link_options(hive-isles PRIVATE
  -fexceptions
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  -lidbfs.js
  "--preload-file=${CMAKE_SOURCE_DIR}/data@/data"
  "--preload-file=${HIVE_WEB_FONT}@${HIVE_WEB_FONT}")
set_property(TARGET hive-isles APPEND PROPERTY LINK_DEPENDS "${HIVE_WEB_FONT}")

# The page and what makes it an installable, offline app.
set(page_files index.html manifest.webmanifest service-worker.js icon-192.png icon-512.png icon-maskable-512.png)
foreach(f ${page_files})
  add_custom_command(TARGET hive-isles POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/src/app/web/${f}" "${HIVE_WEB_SITE_DIR}/${f}"
    VERBATIM)
endforeach()
# Brotli and gzip copies beside what a start downloads, made once here so that the server
# sends them as they are (scripts/web-serve.cjs).
set(compressed_files hive-isles.js hive-isles.wasm hive-isles.data index.html service-worker.js manifest.webmanifest)
list(TRANSFORM compressed_files PREPEND "${HIVE_WEB_SITE_DIR}/")
add_custom_command(TARGET hive-isles POST_BUILD
  COMMAND node "${CMAKE_SOURCE_DIR}/scripts/web-compress.cjs" ${compressed_files}
  VERBATIM)
