# Reads every C++ file under ROOT and refuses the quoted includes that could
# step around the layers: the compiler looks for `#include "x.h"` in the
# including file's own folder before any include path, so there a library
# could reach a header its include path does not show.
#
# - No include climbs out of its folder ("../").
# - In a library's folder every include names its folder ("profile/profile.h")
#   and is found through the include path, never beside the including file.
# - Elsewhere (tests, benchmarks, tools) an include without a folder names a
#   file of the same folder.
#
# cmake -DROOT=<source tree> -P check_includes.cmake
cmake_policy(VERSION 3.25)
set(library_folders text pc scripted terminal console profile settings pages shell heapcheck ov5pro)

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.cpp ${ROOT}/*.h)
# Build trees, whatever their names, hold the layers' header links and
# generated files, not sources of the tree.
file(GLOB_RECURSE caches RELATIVE ${ROOT} ${ROOT}/*/CMakeCache.txt)
set(build_trees "")
foreach(cache ${caches})
  get_filename_component(tree ${cache} DIRECTORY)
  list(APPEND build_trees ${tree})
endforeach()
set(faults 0)
foreach(source ${sources})
  if(source MATCHES "^(build[^/]*|\\.git)/")
    continue()
  endif()
  set(in_build_tree FALSE)
  foreach(tree ${build_trees})
    string(FIND "${source}" "${tree}/" at)
    if(at EQUAL 0)
      set(in_build_tree TRUE)
    endif()
  endforeach()
  if(in_build_tree)
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" top ${source})
  get_filename_component(folder ${ROOT}/${source} DIRECTORY)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    set(why "")
    if(header MATCHES "(^|/)\\.\\.?/")
      set(why "climbs out of its folder")
    elseif(top IN_LIST library_folders)
      if(NOT header MATCHES "/")
        set(why "names no folder")
      elseif(EXISTS ${folder}/${header})
        set(why "is found beside the including file, not through the include path")
      endif()
    elseif(NOT header MATCHES "/" AND NOT EXISTS ${folder}/${header})
      set(why "names no folder and is not in the same folder")
    endif()
    if(why)
      message("${source}: #include \"${header}\" ${why}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) step around the layers")
endif()
message("every quoted include goes through the include path of its layer")
