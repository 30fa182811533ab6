# SPDX-License-Identifier: MIT
# The subsystem folders, in dependency order. The top level, tests/, bench/ and fuzz/ each add
# the ones they hold, so a folder joins the build by appearing.
set(QUILLSCOPE_SUBSYSTEMS firmware core capture analysis links diagnosis config console sim gui)

function(quillscope_add_subsystem_dirs)
  foreach(dir IN LISTS QUILLSCOPE_SUBSYSTEMS)
    if(dir STREQUAL "gui" AND NOT QUILLSCOPE_GUI)
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt
       AND EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
