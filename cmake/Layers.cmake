# Include folders per layer. Every source includes by its path from the top of the tree
# ("engine/Runtime.h", "backends/sim/ScriptDriver.h"), but no target gets the top of the tree
# as an include folder: each layer has a folder of its own in the build tree, holding links
# to its source folders only, and a target sees the folders of the layers it links. So a
# file of the app that includes a backend's header does not compile (the tests prove it).

# Gives `target` (with `visibility`, PUBLIC for a library) the include folder of `layer`,
# which links to each of the source folders that follow, named by their path from the top.
function(kestrelmark_layer_includes target visibility layer)
  set(root ${CMAKE_BINARY_DIR}/include/${layer})
  foreach(folder IN LISTS ARGN)
    set(link ${root}/${folder})
    set(source ${CMAKE_SOURCE_DIR}/${folder})
    if(NOT IS_DIRECTORY ${source})
      message(FATAL_ERROR "layer ${layer}: no source folder ${folder}")
    endif()
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(NOT current STREQUAL source)
        file(REMOVE ${link})
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${source} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${visibility} ${root})
endfunction()
