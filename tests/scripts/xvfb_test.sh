#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The display start_xvfb gives the GUI tests outlives its clients. An X server resets itself
# when its last client leaves, and a test program that connects during the reset is turned
# away ("Unable to initialize GTK+"); with parallel tests that happens whenever the running
# GUI tests end at the same moment. A reset drops the root window's properties: one that a
# client set must still be there for the next client.
#   xvfb_test.sh XVFB_SH
set -euo pipefail
source "$1"
start_xvfb
xprop -root -f _QUILLSCOPE_KEPT 8s -set _QUILLSCOPE_KEPT kept
got=$(xprop -root _QUILLSCOPE_KEPT)
if [[ $got != '_QUILLSCOPE_KEPT(STRING) = "kept"' ]]; then
  echo "the display was reset when its last client left: $got" >&2
  exit 1
fi
