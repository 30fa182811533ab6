#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/check-spdx on a small tree beside files that keep the rule: it must name exactly the
# source files without their licence line, with a wrong one or with it too late, pass over
# files that are no source, and fail; --fix must add the MIT line in each file's own comment
# style (after a shebang) and leave the wrong ones to be mended.
#   check_spdx_test.sh CHECK_SPDX
set -euo pipefail
check=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_tree.sh"
put core/good.cpp '// SPDX-License-Identifier: MIT' '#include "core/good.h"'
put core/good.h '/* SPDX-License-Identifier: MIT */' '#pragma once'
put core/missing.h '#pragma once'
put core/late.c '#include <stdio.h>' '' '// SPDX-License-Identifier: MIT'
put CMakeLists.txt '# SPDX-License-Identifier: MIT' 'project(x)'
put cmake/wrong.cmake '# SPDX-License-Identifier: GPL-2.0-only'
put firmware/quilltrace.h '/* SPDX-License-Identifier: MIT */'
put scripts/good '#!/usr/bin/env bash' '# SPDX-License-Identifier: MIT'
put scripts/missing '#!/bin/sh' 'echo hi'
put scripts/tool.py '#!/usr/bin/env python3' 'print(1)'
put notes.txt 'no licence line in plain text'
put fuzz/seeds/decoder/input.h 'a test input stays byte for byte'
put tests/config/golden/expected.h 'also an input'
put build/generated.h 'made by the build'

run_check() {  # sets status, output, and found: the files named, sorted
  status=0
  output=$("$check" "$@" "$tree" 2>&1) || status=$?
  found=$(sed -E 's/^([^:]+):.*/\1/' <<<"$output" | sort)
}
fail() {
  echo "$1; exit status $status, output:" >&2
  echo "$output" >&2
  exit 1
}

run_check
expected=$(printf '%s\n' cmake/wrong.cmake core/late.c core/missing.h firmware/quilltrace.h \
  scripts/missing | sort)
[[ $status -eq 1 && $found == "$expected" ]] || fail "the check named other files"

run_check --fix
[[ $status -eq 1 ]] || fail "--fix passed though wrong lines are left"
[[ $(head -n 1 "$tree/core/missing.h") == '// SPDX-License-Identifier: MIT' ]] ||
  fail "--fix did not put the C++ line first"
[[ $(sed -n 1p "$tree/scripts/missing") == '#!/bin/sh' &&
   $(sed -n 2p "$tree/scripts/missing") == '# SPDX-License-Identifier: MIT' &&
   $(sed -n 3p "$tree/scripts/missing") == 'echo hi' ]] || fail "--fix did not add the line after the shebang"

run_check
expected=$(printf '%s\n' cmake/wrong.cmake firmware/quilltrace.h | sort)
[[ $status -eq 1 && $found == "$expected" ]] || fail "after --fix, other files are named"
echo "check-spdx names the files without their licence line and --fix mends them"
