#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A headless machine without the test and benchmark libraries: the console-only build
# configures, leaves the tests and the benchmarks out and says why.
#   headless_configure_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cmake -S "$source_dir" -B "$work" -G Ninja -DQUILLSCOPE_GUI=OFF \
       -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
       >"$work/out" 2>&1; then
  cat "$work/out"
  echo "FAIL: the build does not configure without GoogleTest and Google Benchmark"
  exit 1
fi
for notice in "The tests are not built: GoogleTest is missing" \
              "The benchmarks are not built: Google Benchmark is missing"; do
  grep -q "$notice" "$work/out" || { cat "$work/out"; echo "FAIL: no notice \"$notice\""; exit 1; }
done
[[ -z $(ctest --test-dir "$work" -N | grep 'Test *#') ]] || { echo "FAIL: tests were configured"; exit 1; }
[[ ! -d $work/bench ]] || { echo "FAIL: the benchmarks were configured"; exit 1; }
grep -q '^build console/quillscope:' "$work/build.ninja" || { echo "FAIL: no console viewer"; exit 1; }
echo "headless configure: programs only, with the notices"
