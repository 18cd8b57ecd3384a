# The windowed front-end: SDL2 window and events, a GLES 3.0 context through EGL, SDL2_mixer sound, and
# the header-only stb libraries for fonts and PNG output.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
target_link_libraries(engine PUBLIC PkgConfig::SDL2 PkgConfig::SDL2_MIXER)
if(NOT EMSCRIPTEN)
  # In the browser GLES 3.0 is WebGL 2, which emscripten links itself.
  pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
  pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
  target_link_libraries(engine PUBLIC PkgConfig::GLESV2 PkgConfig::EGL)
endif()

find_path(STB_INCLUDE_DIR stb_truetype.h PATHS /usr/include/stb REQUIRED)
target_include_directories(engine SYSTEM PRIVATE ${STB_INCLUDE_DIR})
set(ZORB_STB_INCLUDE_DIR ${STB_INCLUDE_DIR} CACHE INTERNAL "stb headers")

# The font every text is drawn with, unless the content ships its own (fonts/DejaVuSans.ttf).
set(ZORB_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH "TrueType font for text")
target_compile_definitions(engine PRIVATE ZORB_FONT_FILE="${ZORB_FONT_FILE}")
