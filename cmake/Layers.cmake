# zorb_layer(<target> <folder> [RECURSE] [EXCLUDE <files...>] [PUBLIC <deps...>] [PRIVATE <deps...>])
#
# One static library per folder. Its headers are reachable only through an include root of its own
# (<build>/layers/<target>/<folder>, a link to the source folder), which reaches a user through the
# dependencies it declares. So a file that includes a layer its library does not name fails to compile:
# "engine/render/Renderer.h: No such file or directory". scripts/check_layers reads these calls to check
# the include graph against them.
function(zorb_layer target folder)
  cmake_parse_arguments(L "RECURSE" "" "EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  if(L_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  endif()
  foreach(excluded ${L_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${folder}/${excluded}")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${root}")
  target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY ZORB_LAYERS ${target})
endfunction()
