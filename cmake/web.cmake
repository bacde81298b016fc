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
  DEPENDS "${CMAKE_SOURCE_DIR}/scripts/build-web-sqlite"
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
  src/app/session_recording.cpp src/app/report_archive.cpp src/app/state_report.cpp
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

# The font holds only the glyphs the atlas bakes (scripts/subset-web-font), at the path the
# renderer reads.
set(web_font "${CMAKE_BINARY_DIR}/web-font/DejaVuSans.ttf")
add_custom_command(
  OUTPUT "${web_font}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/web-font"
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/subset-web-font" "${HIVE_WEB_FONT}" "${web_font}"
  DEPENDS "${HIVE_WEB_FONT}" "${CMAKE_SOURCE_DIR}/scripts/subset-web-font"
  COMMENT "The font's glyphs the game draws"
  VERBATIM)
add_custom_target(hive_web_font DEPENDS "${web_font}")
add_dependencies(hive-isles hive_web_font)

# The page downloads the wasm, the script and the data before the first frame: all three are
# built for size. The window's icon (data/icon.png) is the desktop's; the page has its own.
file(GLOB_RECURSE web_data CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/data/*")
target_compile_options(hive-isles PRIVATE -Oz)
target_link_options(hive-isles PRIVATE
  -Oz
  -fexceptions
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sMALLOC=emmalloc
  -sSUPPORT_LONGJMP=0
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  -lidbfs.js
  "--preload-file=${CMAKE_SOURCE_DIR}/data@/data"
  "--exclude-file=${CMAKE_SOURCE_DIR}/data/icon.png"
  "--preload-file=${web_font}@${HIVE_WEB_FONT}")
set_property(TARGET hive-isles APPEND PROPERTY LINK_DEPENDS "${web_font}" ${web_data})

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
