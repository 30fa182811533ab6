#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's firmware example, as written: its header and trace.c are cut out of README.md,
# trace.c is compiled as strict C99 against firmware/quilltrace.h and run on the host with a
# UART that writes to a capture file, and the console viewer's output for that capture must be
# the README's output block.
#   readme_examples.sh README.md SOURCE_DIR QUILLSCOPE C_COMPILER
set -euo pipefail
readme=$1 source_dir=$2 quillscope=$3 cc=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The code block after each "<!-- readme-example: NAME -->" line.
extract() {
  awk -v name="$1" '
    $0 == "<!-- readme-example: " name " -->" { want = 1; next }
    want && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}
extract trace_ids.h >"$work/trace_ids.h"
extract trace.c >"$work/trace.c"
extract output >"$work/expected.txt"
for f in trace_ids.h trace.c expected.txt; do
  [[ -s "$work/$f" ]] || { echo "README has no example $f" >&2; exit 1; }
done

cat >"$work/host.c" <<'C'
#include <stdint.h>
#include <stdio.h>
void uart_write(unsigned char byte) { putchar(byte); }
void trace_boot(void);
void trace_temperature(int16_t raw, float celsius);
void trace_job(uint8_t steps);
int main(void) {
    trace_boot();
    trace_temperature(-12, 21.5f);
    trace_job(2);
    return 0;
}
C
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror -I"$source_dir/firmware" -I"$work" \
  -o "$work/firmware" "$work/trace.c" "$work/host.c"
"$work/firmware" >"$work/capture.bin"

# A capture file as the port replays it; SIGTERM ends the viewer once it is through.
(cd "$work" && timeout 2 "$quillscope" ./capture.bin 115200 trace_ids.h </dev/null >out.txt) || true
# Times masked, the banner and the blank lines between fields left out, CR removed.
sed -E 's/^ *[0-9]+\.[0-9]{3}: /T: /' "$work/out.txt" | tr -d '\r' | grep -v -e '^$' -e '^Trace started' >"$work/got.txt"
sed -E 's/^ *[0-9]+\.[0-9]{3}: /T: /' "$work/expected.txt" >"$work/want.txt"
diff -u "$work/want.txt" "$work/got.txt"
