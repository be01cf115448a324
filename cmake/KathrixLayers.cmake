# Each folder of src/ is one library target, a layer of the program. A layer
# sees the headers of the layers it declares (and, through them, theirs) and
# no others: its include root holds only its own folder's headers, so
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

# The include root of a layer: <build>/layers/<folder>/<folder>/X.h for each
# header src/<folder>/X.h, a one-line header that includes the real one by
# its full path. No symbolic links (Windows makes them only with
# administrator rights) and no copies to go stale: a file is rewritten only
# when its line changes, and one whose header is gone is removed.
function(kathrix_forward_headers folder root)
  set(dir ${root}/${folder})
  if(IS_SYMLINK ${dir})
    file(REMOVE ${dir})  # the link of an older build folder, not its target
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(wanted "")
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    list(APPEND wanted ${dir}/${name})
    file(CONFIGURE OUTPUT ${dir}/${name} CONTENT "#include \"${header}\"\n" @ONLY)
  endforeach()
  file(GLOB present ${dir}/*)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST wanted)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()

function(kathrix_layer folder)
  cmake_parse_arguments(L "" "KIND" "USES" ${ARGN})
  if(NOT L_KIND)
    set(L_KIND STATIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main[^/]*\\.cpp$")
  set(target kathrix_${folder})
  add_library(${target} ${L_KIND} ${sources})
  set(root ${KATHRIX_LAYER_ROOTS}/${folder})
  kathrix_forward_headers(${folder} ${root})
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
