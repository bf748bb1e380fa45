# Writes link_graph.txt into the build tree: every target of the source
# tree, the tests and the benchmarks with the libraries it links, read from
# the targets themselves once all of them are made, so that the layer check
# (scripts/check_layers.py --graph) sees what the build links, not what the
# CMake files appear to say.
set(_graph_dirs ${CMAKE_SOURCE_DIR})
foreach(_dir tests bench fuzz)
  if(EXISTS ${CMAKE_BINARY_DIR}/${_dir})
    list(APPEND _graph_dirs ${CMAKE_SOURCE_DIR}/${_dir})
  endif()
endforeach()
set(_graph "")
foreach(_dir ${_graph_dirs})
  get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_links ${_target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(_links ${_target} LINK_LIBRARIES)
    endif()
    if(NOT _links)
      set(_links "")
    endif()
    string(APPEND _graph "${_target}\t${_type}\t${_links}\n")
  endforeach()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/link_graph.txt "${_graph}")
