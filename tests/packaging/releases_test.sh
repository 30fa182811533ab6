#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release history becomes the Debian changelog and the AppStream releases: every release,
# newest first, its notes wrapped for the changelog (within 80 columns, ";" and brackets kept)
# and escaped for XML; a history whose newest release is not the project's version stops the
# configure with the version to add.
#   releases_test.sh RELEASES_CMAKE
set -euo pipefail
module=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/releases" <<'TEXT'
# a comment
0.2.0 2027-01-03
- Capture files open in the viewer; the plot [new] draws <reals> & integers alike, in a note long
  enough to be wrapped
- Another note
0.1.0 2026-12-21
- First release
TEXT
cat >"$work/read.cmake" <<CMAKE
set(PACKAGE_MAINTAINER "A Maintainer <a@example.org>")
include($module)
quillscope_read_releases($work/releases \${VERSION})
file(WRITE $work/changelog "\${QUILLSCOPE_DEBIAN_CHANGELOG}")
file(WRITE $work/appstream "\${QUILLSCOPE_APPSTREAM_RELEASES}")
CMAKE
cmake -DVERSION=0.2.0 -P "$work/read.cmake"
cat >"$work/want-changelog" <<'TEXT'
quillscope (0.2.0) unstable; urgency=medium

  * Capture files open in the viewer; the plot [new] draws <reals> & integers
    alike, in a note long enough to be wrapped
  * Another note

 -- A Maintainer <a@example.org>  Sun, 03 Jan 2027 12:00:00 +0000

quillscope (0.1.0) unstable; urgency=medium

  * First release

 -- A Maintainer <a@example.org>  Mon, 21 Dec 2026 12:00:00 +0000
TEXT
diff -u "$work/want-changelog" "$work/changelog"
grep -qF '<release version="0.2.0" date="2027-01-03">' "$work/appstream"
grep -qF '<li>Capture files open in the viewer; the plot [new] draws &lt;reals> &amp; integers alike, in a note long enough to be wrapped</li>' "$work/appstream"
[[ $(grep -c '<release ' "$work/appstream") -eq 2 ]]
if cmake -DVERSION=0.3.0 -P "$work/read.cmake" >"$work/out" 2>&1; then
  echo "FAIL: a history without the project's version was taken"
  exit 1
fi
grep -q 'add the release 0.3.0' "$work/out" || { cat "$work/out"; exit 1; }
echo "release history: changelog and AppStream releases as expected"
