# The web build (emscripten), included by the top-level CMakeLists.txt before any library is looked for.
# Libraries come from ZORB_WEB_DEPS, which scripts/web fills from Debian's sources; the header-only
# libraries are the host's own Debian copies.

set(ZORB_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps" CACHE PATH "Libraries built for the web (scripts/web)")
if(NOT EXISTS "${ZORB_WEB_DEPS}/lib/pkgconfig/bullet.pc")
  message(FATAL_ERROR "No web libraries in ${ZORB_WEB_DEPS}: run scripts/web")
endif()

# pkg-config and find_package see the web libraries only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${ZORB_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_FIND_ROOT_PATH "${ZORB_WEB_DEPS}")

# No benchmark library for the web.
set(ZORB_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)

# Header-only libraries reach the compiler through a folder of their own: adding the host's /usr/include
# would put its C library in front of emscripten's. The folder mirrors the host's layout, so a search
# for /usr/include/stb finds it there.
set(ZORB_WEB_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${ZORB_WEB_HOST_HEADERS}/usr/include")
foreach(dir nlohmann glm stb)
  if(EXISTS "/usr/include/${dir}" AND NOT EXISTS "${ZORB_WEB_HOST_HEADERS}/usr/include/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${ZORB_WEB_HOST_HEADERS}/usr/include/${dir}" SYMBOLIC)
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH "${ZORB_WEB_HOST_HEADERS}")
foreach(target nlohmann_json::nlohmann_json glm::glm)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ZORB_WEB_HOST_HEADERS}/usr/include")
endforeach()

# - exceptions: the engine reports content and hook errors by exception; emscripten drops them unless asked;
# - tail calls: routines hand over to each other by symmetric transfer, which clang 14 compiles for wasm
#   only as tail calls;
# - libc++ 13 keeps coroutines under std::experimental, which clang 14 warns about on every coroutine, and
#   clang 14 takes a routine that starts a fresh run of itself for endless recursion.
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
# Our own SDL2 instead of emscripten's built-in one; GL is WebGL 2 with the whole of GLES 3.0; IDBFS keeps
# the data folder in the browser (engine/platform/WebStorage). SDL2's audio and event code call two of
# emscripten's JavaScript helpers that only its own copy of SDL2 would pull in; their names start with '$',
# which does not survive CMake's escaping, so they go in a response file.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/sdl2-helpers.rsp"
  CONTENT "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n" @ONLY)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -lidbfs.js
  -sUSE_SDL=0 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  "@${CMAKE_BINARY_DIR}/sdl2-helpers.rsp")

# The optimiser that runs at link time loads acorn with require(), from where Debian's node packages live.
if(NOT ZORB_WEB_NODE_PATH)
  find_path(ZORB_WEB_NODE_PATH acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
if(NOT ZORB_WEB_NODE_PATH)
  message(FATAL_ERROR "acorn for node not found: install node-acorn")
endif()
set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${ZORB_WEB_NODE_PATH}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_C_LINKER_LAUNCHER}")

# Test programs run under node; its experimental fetch cannot load a .wasm from a file path, and the flag
# emcmake passes by default is one this node rejects.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR OR CMAKE_CROSSCOMPILING_EMULATOR MATCHES "experimental-wasm-threads")
  find_program(ZORB_WEB_NODE NAMES node nodejs REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ZORB_WEB_NODE};--no-experimental-fetch"
    CACHE FILEPATH "Runs the test programs" FORCE)
endif()

# Link options of a test program: the host's file system as it is (fixtures, temporary folders) and the
# exit status of main as the process's, so a failing test fails under ctest.
set(ZORB_WEB_TEST_LINK_OPTIONS -sNODERAWFS=1 -sEXIT_RUNTIME=1)

# The test areas (folders under tests/) built for the web and run under node.
# tests/web holds the pages checked in headless Chromium (ctest label browser).
if(NOT DEFINED ZORB_WEB_TEST_AREAS)
  set(ZORB_WEB_TEST_AREAS engine/runtime engine/platform game/economy web)
endif()

# zorb_web_page(<target>): links <target> as the page in ${CMAKE_BINARY_DIR}/site: index.html from
# web/shell.html, the .js and .wasm beside it, and content/ packed where the engine looks for it.
function(zorb_web_page target)
  set(site "${CMAKE_BINARY_DIR}/site")
  set(shell "${CMAKE_SOURCE_DIR}/web/shell.html")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${site}")
  # This emscripten fails to minify its own .html output, hence MINIFY_HTML=0.
  target_link_options(${target} PRIVATE -sMINIFY_HTML=0
    "SHELL:--shell-file ${shell}"
    "SHELL:--preload-file ${ZORB_CONTENT_DIR}@${ZORB_CONTENT_DIR}")
  file(GLOB_RECURSE content CONFIGURE_DEPENDS "${ZORB_CONTENT_DIR}/*")
  # The renderer's font, where the desktop build reads it.
  if(ZORB_FONT_FILE)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${ZORB_FONT_FILE}@${ZORB_FONT_FILE}")
    list(APPEND content "${ZORB_FONT_FILE}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${shell}" ${content})
endfunction()
