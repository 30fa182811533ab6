# SPDX-License-Identifier: MIT
# Read by cpack before it makes the packages: refuses a build that would make packages no
# distribution takes.
if(NOT CPACK_QUILLSCOPE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The packages need a build configured with -DCMAKE_INSTALL_PREFIX=/usr "
                      "(this one has ${CPACK_QUILLSCOPE_INSTALL_PREFIX}); scripts/build-package "
                      "makes one.")
endif()
if(NOT CPACK_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "The packages need a maintainer: configure with "
                      "-DQUILLSCOPE_PACKAGE_MAINTAINER=\"Full Name <address>\" "
                      "(now \"${CPACK_PACKAGE_CONTACT}\").")
endif()
