#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop viewer's metadata as this build writes it: the AppStream file validates at the
# pedantic level with nothing to excuse and names this version's release, and the menu entry
# passes desktop-file-validate.
#   desktop_metadata_test.sh METAINFO DESKTOP_FILE VERSION
set -euo pipefail
metainfo=$1 desktop=$2 version=$3
for tool in appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
appstreamcli validate --no-net --pedantic --explain "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" ||
  { echo "FAIL: the AppStream metadata has no release $version"; exit 1; }
desktop-file-validate "$desktop"
echo "desktop metadata: AppStream pedantic-clean, menu entry valid"
