# The program is built as a stack of layers, one static library per folder of
# src/, bottom first. A layer links the layer below it (and so every layer
# below that) and sees, at compile time, only the headers of its own folder
# and of the folders below: its include root is a tree of links made here.
# An include that reaches up the stack therefore fails to compile, and a
# call that reaches up fails to link.
#
#   zim_layer(<folder> [QT <Qt6 targets>...] [SOURCES <extra files>...]
#             [EXCLUDE <files of the folder built elsewhere>...])
#
# adds the library zim_<folder with "/" as "_"> on top of the stack.
# zim_layer_root(<target> [<own folders>...]) gives a program the include
# root of the stack as it stands.

set(ZIM_LAYER_FOLDERS "")
set(ZIM_LAYER_TOP "")

function(zim__layer_id folder out)
  string(REPLACE "/" "_" id "${folder}")
  set(${out} zim_${id} PARENT_SCOPE)
endfunction()

# Builds build/layers/<name>/ holding, for every folder given, links to that
# folder's own headers (not those of its subfolders, which are layers of
# their own: reports/ does not show reports/ui/).
function(zim__include_root name folders out)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  foreach(folder IN LISTS folders)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src/${folder}
         ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    foreach(h IN LISTS headers)
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder}/${h} ${root}/${folder}/${h} SYMBOLIC)
    endforeach()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

macro(zim_layer folder)
  cmake_parse_arguments(ZL "" "" "QT;SOURCES;EXCLUDE" ${ARGN})
  zim__layer_id(${folder} _zl_target)
  string(REPLACE "/" "_" _zl_name "${folder}")
  list(APPEND ZIM_LAYER_FOLDERS ${folder})
  file(GLOB _zl_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  if(ZL_EXCLUDE)
    list(REMOVE_ITEM _zl_sources ${ZL_EXCLUDE})
  endif()
  add_library(${_zl_target} STATIC ${_zl_sources} ${ZL_SOURCES})
  zim__include_root(${_zl_name} "${ZIM_LAYER_FOLDERS}" _zl_root)
  target_include_directories(${_zl_target} PRIVATE ${_zl_root})
  if(ZIM_LAYER_TOP)
    target_link_libraries(${_zl_target} PUBLIC ${ZIM_LAYER_TOP})
  endif()
  if(ZL_QT)
    target_link_libraries(${_zl_target} PUBLIC ${ZL_QT})
  endif()
  set(ZIM_LAYER_TOP ${_zl_target})
endmacro()

# A target above the stack sees every layer's headers, and those of the
# folders given (its own).
function(zim_layer_root target)
  string(REPLACE "/" "_" name "top_${target}")
  zim__include_root(${name} "${ZIM_LAYER_FOLDERS};${ARGN}" root)
  target_include_directories(${target} PRIVATE ${root})
endfunction()
