#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The scalable icon shows the picture of the PNG sizes: librsvg (the desktop's SVG renderer)
# draws it at each size, and it must match that size's PNG within a small error (a root mean
# square of 2 % of the full scale; a mirrored picture differs by 18 %).
#   scalable_icon_test.sh ICON_DIR
set -euo pipefail
icons=$1
for tool in rsvg-convert compare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
svg=$icons/scalable/apps/quillscope.svg
[[ -s $svg ]] || { echo "FAIL: no $svg"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 32 64 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/$size.png"
  # compare prints "absolute (normalised)" and exits 1 when the pictures differ at all.
  error=$(compare -metric RMSE "$work/$size.png" "$icons/${size}x$size/apps/quillscope.png" null: 2>&1 || true)
  error=${error##*(}
  error=${error%)}
  awk -v e="$error" 'BEGIN { exit !(e < 0.02) }' ||
    { echo "FAIL: at $size px the SVG differs from the PNG by $error"; exit 1; }
  echo "$size px: RMSE $error"
done
