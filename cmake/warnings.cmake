# SPDX-License-Identifier: MIT
# Warnings for our own targets; third-party headers come in as system includes.
add_library(quillscope_warnings INTERFACE)
target_compile_options(quillscope_warnings INTERFACE -Wall -Wextra -Wshadow -Wpointer-arith
                       $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
