# The web build (emscripten), included by the top-level CMakeLists.txt before any library is looked for.
# Libraries come from ZORB_WEB_DEPS, a cache folder that scripts/web fills from Debian's sources; the header-only
# libraries are the host's own Debian copies.

set(ZORB_WEB_DEPS "" CACHE PATH "Libraries built for the web (scripts/web)")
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

# - exceptions: the engine reports content and hook errors by exception; emscripten drops them unless asked.
#   WebAssembly's own: every browser with tail calls has them, and the wasm is 60 KB smaller compressed than
#   with exceptions emulated through JavaScript;
# - tail calls: routines hand over to each other by symmetric transfer, which clang 14 compiles for wasm
#   only as tail calls;
# - libc++ 13 keeps coroutines under std::experimental, which clang 14 warns about on every coroutine, and
#   clang 14 takes a routine that starts a fresh run of itself for endless recursion.
add_compile_options(-fwasm-exceptions -mtail-call -Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
# The same sources in another folder build the same page: source and build folders are named relative
# to themselves in what the compiler writes (file names in asserts and in debug information).
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=" "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
# Our own SDL2 instead of emscripten's built-in one; GL is WebGL 2 with the whole of GLES 3.0; IDBFS keeps
# the data folder in the browser (engine/platform/WebStorage). SDL2's audio and event code call two of
# emscripten's JavaScript helpers that only its own copy of SDL2 would pull in; their names start with '$',
# which does not survive CMake's escaping, so they go in a response file.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/sdl2-helpers.rsp"
  CONTENT "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n" @ONLY)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -lidbfs.js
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
# web/shell.html, the .js and .wasm beside it, and content/ packed where the page tells the engine to look.
function(zorb_web_page target)
  set(linked "${CMAKE_BINARY_DIR}/page")
  set(site "${CMAKE_BINARY_DIR}/site")
  set(shell "${CMAKE_SOURCE_DIR}/web/shell.html")
  find_program(ZORB_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${linked}")
  # The content goes in as /content (the page passes --content /content), compacted (web/stage_content.py)
  # and named relative to the build folder, where the link runs: the packer writes what it is given into
  # its output, and an absolute name would make each checkout's page differ and show where it was built.
  # This emscripten fails to minify its own .html output, hence MINIFY_HTML=0.
  file(GLOB_RECURSE content CONFIGURE_DEPENDS "${ZORB_CONTENT_DIR}/*")
  set(staged "${CMAKE_BINARY_DIR}/page-content")
  add_custom_command(OUTPUT "${staged}.stamp"
    COMMAND "${ZORB_PYTHON}" "${CMAKE_SOURCE_DIR}/web/stage_content.py" "${ZORB_CONTENT_DIR}" "${staged}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${staged}.stamp"
    DEPENDS ${content} "${CMAKE_SOURCE_DIR}/web/stage_content.py"
    COMMENT "Compacting the content for the page" VERBATIM)
  add_custom_target(${target}_content DEPENDS "${staged}.stamp")
  add_dependencies(${target} ${target}_content)
  file(RELATIVE_PATH content_rel "${CMAKE_BINARY_DIR}" "${staged}")
  # Only a browser loads it: none of the code for other hosts; and the smaller allocator, the download
  # being what a phone waits for.
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sMALLOC=emmalloc -sMINIFY_HTML=0
    "SHELL:--shell-file ${shell}"
    "SHELL:--preload-file ${content_rel}@/content")
  # The renderer's font, cut down to the characters the game can show (most of the font is scripts it
  # never writes), where the engine looks first: a copy in the content folder.
  if(ZORB_FONT_FILE)
    find_program(ZORB_PYFTSUBSET pyftsubset REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(font_dir "${CMAKE_BINARY_DIR}/font")
    set(glyphs "${font_dir}/glyphs.txt")
    set(font "${font_dir}/DejaVuSans.ttf")
    file(GLOB_RECURSE glyph_sources CONFIGURE_DEPENDS "${ZORB_CONTENT_DIR}/*.json"
      "${CMAKE_SOURCE_DIR}/game/*.cpp" "${CMAKE_SOURCE_DIR}/game/*.h" "${CMAKE_SOURCE_DIR}/engine/ui/*.cpp"
      "${CMAKE_SOURCE_DIR}/app/*.cpp")
    file(MAKE_DIRECTORY "${font_dir}")
    # stb_truetype reads outlines, metrics and kerning; hinting and the other layout tables go.
    add_custom_command(OUTPUT "${font}"
      COMMAND "${ZORB_PYTHON}" "${CMAKE_SOURCE_DIR}/web/font_glyphs.py" "${CMAKE_SOURCE_DIR}" "${glyphs}"
      COMMAND "${ZORB_PYFTSUBSET}" "${ZORB_FONT_FILE}" "--text-file=${glyphs}" "--output-file=${font}"
        --layout-features=kern --no-hinting --desubroutinize --name-IDs=0,1,2,4,6
      DEPENDS "${ZORB_FONT_FILE}" "${CMAKE_SOURCE_DIR}/web/font_glyphs.py" ${glyph_sources}
      COMMENT "Cutting the font down to the game's characters" VERBATIM)
    add_custom_target(${target}_font DEPENDS "${font}")
    add_dependencies(${target} ${target}_font)
    file(RELATIVE_PATH font_rel "${CMAKE_BINARY_DIR}" "${font}")
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${font_rel}@/content/fonts/DejaVuSans.ttf")
    list(APPEND content "${font}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${shell}" "${staged}.stamp" ${content})

  # The icons, drawn from a unit of the game, and the served site: versioned names, the manifest, the
  # service worker and the compressed copies (web/package.py).
  set(icons "${CMAKE_BINARY_DIR}/icons")
  set(icon_unit "${ZORB_CONTENT_DIR}/prefabs/UnitBlurp.json")
  add_custom_command(OUTPUT "${icons}/icon-512.png"
    COMMAND "${ZORB_PYTHON}" "${CMAKE_SOURCE_DIR}/web/icons.py" "${icon_unit}" "${icons}"
    DEPENDS "${icon_unit}" "${CMAKE_SOURCE_DIR}/web/icons.py"
    COMMENT "Drawing the page's icons" VERBATIM)
  add_custom_target(${target}_icons DEPENDS "${icons}/icon-512.png")
  add_dependencies(${target} ${target}_icons)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${ZORB_PYTHON}" "${CMAKE_SOURCE_DIR}/web/package.py" "${linked}" "${icons}" "${CMAKE_SOURCE_DIR}/web"
      "${site}"
    COMMENT "Packaging the site" VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/package.py"
    "${CMAKE_SOURCE_DIR}/web/sw.js")
endfunction()
