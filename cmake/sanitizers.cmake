# SPDX-License-Identifier: MIT
# QUILLSCOPE_SANITIZE=address,undefined or thread applies to every target in the tree.
if(QUILLSCOPE_SANITIZE)
  string(REPLACE ";" "," _sanitize "${QUILLSCOPE_SANITIZE}")
  add_compile_options(-fsanitize=${_sanitize} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_sanitize})
endif()

# Fuzz builds instrument every library for coverage; the fuzz targets add the libFuzzer main.
if(QUILLSCOPE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
