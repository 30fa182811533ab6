# SPDX-License-Identifier: MIT
# Sourced by the shell tests that run a checker of the source tree on a small made-up one: makes
# the tree (removed when the test ends, $tree) and put, which fills it.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# put FILE LINE...: writes the lines into FILE under the tree.
put() {
  local file=$tree/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}
