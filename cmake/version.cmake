# SPDX-License-Identifier: MIT
# quillscope_version: the header quillscope_version.h with the version every program prints for
# --version, the project's version followed by the git commit of a checkout. It is written at
# build time, so that a new commit shows without configuring again, and only when its text
# changes, so that nothing is rebuilt for nothing.
set(QUILLSCOPE_VERSION_DIR ${PROJECT_BINARY_DIR}/generated)
add_custom_target(quillscope_version_header
                  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                          -DVERSION=${PROJECT_VERSION}
                          -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/quillscope_version.h.in
                          -DOUTPUT=${QUILLSCOPE_VERSION_DIR}/quillscope_version.h
                          -P ${CMAKE_CURRENT_LIST_DIR}/write_version.cmake
                  BYPRODUCTS ${QUILLSCOPE_VERSION_DIR}/quillscope_version.h
                  COMMENT "Version text" VERBATIM)
add_library(quillscope_version INTERFACE)
target_include_directories(quillscope_version INTERFACE ${QUILLSCOPE_VERSION_DIR})
add_dependencies(quillscope_version quillscope_version_header)
