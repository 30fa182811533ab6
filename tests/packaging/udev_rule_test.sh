#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The trace-dongle udev rule, applied by udev itself (`udevadm test`) to emulated devices
# (umockdev, data/tracedongles.umockdev): an FTDI device whose product string begins with
# "tracedongle" gets the uaccess tag, the group plugdev and mode 0660 whatever its product id;
# another FTDI adapter and another vendor's "tracedongle" get nothing; a dongle that ftdi_sio
# holds gets its latency timer set to 1 ms, another FTDI adapter keeps its own.
# udev reads its rules from fixed folders only, and writes its database under /run and links
# under /dev: so the test runs in a mount namespace of its own in which those folders hold this
# rule alone and /run and /dev are empty memory file systems. That needs root (CI is root).
#   udev_rule_test.sh RULE_FILE DEVICES_FILE
set -euo pipefail
rule=$(realpath "$1") devices=$(realpath "$2")
for tool in udevadm umockdev-run unshare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [[ $(id -u) -ne 0 ]] || ! unshare -m true 2>/dev/null; then
  echo "SKIP: no mount namespace of its own here (it needs root, outside a chroot)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/rules"
cp "$rule" "$work/rules/"

# Runs in the namespace: nothing of the machine's /dev, /run or rules is touched. Each device
# is tested on its own; the properties udev gives it and the latency timers go to the output.
cat >"$work/inside.sh" <<'SH'
set -euo pipefail
work=$1 devices=$2
mount --make-rprivate /
mount --bind "$work/rules" /usr/lib/udev/rules.d
mount --bind "$work/rules" /etc/udev/rules.d
mount -t tmpfs none /run
mount -t tmpfs none /dev
[[ -z $(ls -A /dev) ]] || { echo "/dev is not the namespace's own"; exit 1; }
mknod -m 666 /dev/null c 1 3
mknod -m 666 /dev/zero c 1 5
mknod -m 666 /dev/urandom c 1 9
mkdir /dev/pts
mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts
ln -s pts/ptmx /dev/ptmx
usb=/sys/devices/pci0000:00/0000:00:14.0/usb1
umockdev-run -d "$devices" -- bash -c '
  usb=$1
  for dev in 1-1 1-2 1-3 1-4 1-2/1-2:1.0/ttyUSB0 1-3/1-3:1.0/ttyUSB1; do
    echo "== $dev"
    udevadm test --action=add "$usb/$dev" 2>&1 | grep -E "^(TAGS|DEVNAME)=|GROUP|MODE|ATTR" || true
  done' - "$usb"
SH
unshare -m bash "$work/inside.sh" "$work" "$devices" >"$work/out" 2>&1 || {
  cat "$work/out"
  echo "FAIL: udevadm test could not run"
  exit 1
}

section() { awk -v name="== $1" '$0 == name { on = 1; next } /^== / { on = 0 } on' "$work/out"; }
failures=0
expect() {  # device, what, yes|no, pattern
  local got
  got=$(section "$1")
  if [[ ($3 == yes && $got != *$4*) || ($3 == no && $got == *$4*) ]]; then
    echo "FAIL: $1 ($2): expected $3 '$4' in:"$'\n'"$got"
    failures=$((failures + 1))
  fi
}
expect 1-1 "tracedongle, product id a6d0" yes 'TAGS=:uaccess:'
expect 1-1 "tracedongle, product id a6d0" yes 'GROUP 46'
expect 1-1 "tracedongle, product id a6d0" yes 'MODE 0660'
expect 1-2 "tracedongle held by ftdi_sio" yes 'TAGS=:uaccess:'
expect 1-3 "another FTDI adapter" no 'uaccess'
expect 1-3 "another FTDI adapter" no 'GROUP'
expect 1-4 "another vendor's tracedongle" no 'uaccess'
# udevadm test says what it would write (it writes nothing itself).
expect 1-2/1-2:1.0/ttyUSB0 "tracedongle held by ftdi_sio" yes "latency_timer' writing '1'"
expect 1-3/1-3:1.0/ttyUSB1 "another FTDI adapter" no 'latency_timer'
[[ $failures -eq 0 ]] || { cat "$work/out"; exit 1; }
echo "udev rule: dongles by product string, latency timer set"
