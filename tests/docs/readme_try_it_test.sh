#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's "Try it" sample is what scripts/run --console shows: the simulated target with
# its default options, watched by the console viewer with the simulator's header. Every line
# of the sample (up to its "...") must come in that order, the rows with their texts exactly
# and their times within 50 ms of the sample's (the simulator paces its rows by its own clock;
# a machine under load delays a read a little). The banner is left out: it is shown only on a
# terminal.
#   readme_try_it_test.sh README.md SOURCE_DIR BUILD_DIR
set -euo pipefail
readme=$1 source_dir=$2 build=$3
work=$(mktemp -d)
cd "$source_dir"
source scripts/lib/simulated_target.sh
trap 'stop_simulated_target; rm -rf "$work"' EXIT

awk '$0 == "<!-- readme-example: try-it -->" { want = 1; next }
     want && /^```/ { if (inside) exit; inside = 1; next }
     inside && $0 == "..." { exit }
     inside && !/^Trace started/ { print }' "$readme" >"$work/want.txt"
[[ -s $work/want.txt ]] || { echo "README has no try-it example"; exit 1; }

# compare WANT GOT: the lines that differ, or nothing.
compare() {
  paste -d '\n' "$1" "$2" | awk '
    function time(line) { return (line ~ /^ *[0-9]+\.[0-9][0-9][0-9]: /) ? line + 0 : -1 }
    function text(line) { sub(/^ *[0-9]+\.[0-9][0-9][0-9]: /, "", line); return line }
    function near(a, b, limit) { return a - b <= limit && b - a <= limit }
    # Texts alike but for reals (numbers with a point), which may differ by 0.05.
    function same(a, b,    n, m, i, x, y) {
      n = split(a, x, " "); m = split(b, y, " ")
      if (n != m) return 0
      for (i = 1; i <= n; i++)
        if (x[i] != y[i] && !(x[i] ~ /^-?[0-9]+\.[0-9]+$/ && y[i] ~ /^-?[0-9]+\.[0-9]+$/ &&
                               near(x[i], y[i], 0.05))) return 0
      return 1
    }
    NR % 2 == 1 { want = $0; next }
    {
      got = $0; n++
      if (!same(text(want), text(got)) || (time(want) < 0) != (time(got) < 0) ||
          (time(want) >= 0 && !near(time(want), time(got), 0.05)))
        printf "line %d: the README has\n  %s\nthe simulated target gives\n  %s\n", n, want, got
    }'
}

for attempt in 1 2 3; do
  start_simulated_target "$build"
  timeout 2 "$build/console/quillscope" "$SIM_PORT" 115200 sim/sim_messages.h </dev/null \
    >"$work/out.txt" 2>&1 || true
  stop_simulated_target
  tr -d '\r' <"$work/out.txt" | grep -v '^Trace started' | head -n "$(wc -l <"$work/want.txt")" \
    >"$work/got.txt"
  differences=$(compare "$work/want.txt" "$work/got.txt")
  if [[ -z $differences ]]; then
    echo "README try-it sample: $(wc -l <"$work/want.txt") lines as the simulated target gives them"
    exit 0
  fi
done
echo "$differences"
echo "--- the last run's first lines:"
cat "$work/got.txt"
exit 1
