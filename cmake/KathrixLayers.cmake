# Each folder of src/ is one library target, a layer of the program. A layer
# sees the headers of the layers it declares (and, through them, theirs) and
# no others: its include root holds only its own folder, so
# `#include "graph/..."` from a layer that has not declared graph does not
# compile. That is what keeps the folders free of cycles; ARCHITECTURE.md
# draws the picture.
#
#   kathrix_layer(<folder> [USES <folder>...] [KIND STATIC|OBJECT])
#
# creates kathrix_<folder> from src/<folder>/*.cpp (main*.cpp excluded: those
# are programs). The layers used are linked PUBLIC: a layer's headers include
# theirs.

set(KATHRIX_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layers)

function(kathrix_layer folder)
  cmake_parse_arguments(L "" "KIND" "USES" ${ARGN})
  if(NOT L_KIND)
    set(L_KIND STATIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main[^/]*\\.cpp$")
  set(target kathrix_${folder})
  add_library(${target} ${L_KIND} ${sources})
  # The include root: <build>/layers/<folder>/<folder> -> src/<folder>.
  set(root ${KATHRIX_LAYER_ROOTS}/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
  foreach(used IN LISTS L_USES)
    if(NOT TARGET kathrix_${used})
      message(FATAL_ERROR "layer ${folder} uses ${used}, which is not a layer below it "
                          "(add_subdirectory(src/${used}) must come first)")
    endif()
    target_link_libraries(${target} PUBLIC kathrix_${used})
  endforeach()
  target_link_libraries(${target} PRIVATE kathrix_src_warnings)
  if(KATHRIX_FUZZ)
    # Coverage feedback for the fuzzer from the code under test.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # For the include check (tests/layers): which folders this one may include.
  set_property(GLOBAL APPEND PROPERTY KATHRIX_LAYERS ${folder})
  set_property(GLOBAL PROPERTY KATHRIX_LAYER_USES_${folder} ${L_USES})
endfunction()

# Writes <build>/layers/allowed.txt: one line per layer, "folder: folders it
# may include" (itself and everything below it).
function(kathrix_write_layer_table)
  get_property(layers GLOBAL PROPERTY KATHRIX_LAYERS)
  set(text "")
  foreach(layer IN LISTS layers)
    set(allowed ${layer})
    set(todo ${layer})
    while(todo)
      list(POP_FRONT todo current)
      get_property(uses GLOBAL PROPERTY KATHRIX_LAYER_USES_${current})
      foreach(u IN LISTS uses)
        if(NOT u IN_LIST allowed)
          list(APPEND allowed ${u})
          list(APPEND todo ${u})
        endif()
      endforeach()
    endwhile()
    list(JOIN allowed " " joined)
    string(APPEND text "${layer}: ${joined}\n")
  endforeach()
  file(WRITE ${KATHRIX_LAYER_ROOTS}/allowed.txt "${text}")
endfunction()
