#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recording unit passes systemd's own check without a warning, with the console viewer of
# this build as its program (the installed unit finds it in /usr/bin or /usr/local/bin).
#   systemd_unit_test.sh UNIT_FILE CONSOLE_PROGRAM
set -euo pipefail
unit=$1
console=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed (Debian package systemd)"
  exit 77
fi
grep -q '^ExecStart=quillscope ' "$unit" || { echo "ExecStart must run quillscope"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An instance as systemctl makes it, and the template itself.
for name in 'quillscope@ttyUSB0.service' 'quillscope@.service'; do
  sed "s#^ExecStart=quillscope #ExecStart=$console #" "$unit" >"$work/$name"
  # Man pages are not installed in a build tree; packaging/man holds the one the unit names.
  if ! systemd-analyze verify --man=no "$work/$name" >"$work/out" 2>&1 || [[ -s $work/out ]]; then
    echo "systemd-analyze verify $name:"
    cat "$work/out"
    exit 1
  fi
done
grep -q '^Documentation=man:quillscope(1)$' "$unit"
[[ -f $(dirname "$unit")/man/quillscope.1 ]]
echo "quillscope@.service verified"
