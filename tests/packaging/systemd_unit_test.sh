#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recording unit passes systemd's own checks, offline, without the package installed:
# `systemd-analyze verify` without a warning, and `systemd-analyze security` rates its sandbox
# at 2.5 or less ("OK" or better), for an instance as systemctl makes it and for the template,
# with the rating the README gives.
#   systemd_unit_test.sh UNIT_FILE README
set -euo pipefail
unit=$1 readme=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed (Debian package systemd)"
  exit 77
fi
# The unit finds the viewer on systemd's search path (/usr/local/bin, /usr/bin), from bash.
grep -q '^ExecStart=/bin/bash -c .*exec quillscope ' "$unit" ||
  { echo "ExecStart must end in the viewer: $(grep ^ExecStart= "$unit")"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in 'quillscope@ttyUSB0.service' 'quillscope@.service'; do
  cp "$unit" "$work/$name"
  # Man pages are not installed in a build tree; packaging/man holds the one the unit names.
  if ! systemd-analyze verify --man=no "$work/$name" >"$work/out" 2>&1 || [[ -s $work/out ]]; then
    echo "systemd-analyze verify $name:"
    cat "$work/out"
    exit 1
  fi
done
systemd-analyze security --offline=yes --threshold=25 "$work/quillscope@ttyUSB0.service" \
  >"$work/security" 2>&1 || {
  grep -v '✓' "$work/security"
  echo "the unit's sandbox is rated above 2.5"
  exit 1
}
tail -n 1 "$work/security"
rating=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p' "$work/security")
told=$(tr '\n' ' ' <"$readme" | sed -n 's/.*`systemd-analyze security` rates it \([0-9.]*\),.*/\1/p')
[[ $rating == "$told" ]] || { echo "the README rates the unit $told, systemd-analyze $rating"; exit 1; }
grep -q '^Documentation=man:quillscope(1)$' "$unit"
[[ -f $(dirname "$unit")/man/quillscope.1 ]]
echo "quillscope@.service verified"
