#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recording unit's command line, run as systemd would run it (its Environment= and
# EnvironmentFile=, the instance's specifiers, $$ for the shell's own $), against the simulated
# target, with systemd-cat and journalctl standing in for the journal: each identifier's lines
# are kept in a file of their own. Then the README's journal command, exactly as printed, must
# give the rows it asks for, the rows must all be JSON, and the viewer's own lines (the port
# lost) must carry the -log identifier, not the rows'. A dongle instance must get no baud.
#   journal_path_test.sh UNIT_FILE README CONSOLE_PROGRAM SIMULATOR SIM_HEADER
set -euo pipefail
[[ -n ${TRACE:-} ]] && set -x
unit=$1 readme=$2 console=$(realpath "$3") sim=$4 sim_header=$5
for tool in jq python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
  [[ -n ${KEEP:-} ]] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The stand-ins: systemd-cat keeps standard input under its -t identifier (the real one runs
# cat, so the same ignored SIGTERM applies), journalctl prints what an identifier (-t) or the
# unit (-u, every identifier of the service) holds.
mkdir -p "$work/bin" "$work/journal" "$work/etc"
cat >"$work/bin/systemd-cat" <<'SH'
#!/usr/bin/env bash
while getopts t:p: opt; do [[ $opt == t ]] && id=$OPTARG; done
exec cat >>"$JOURNAL_DIR/$id"
SH
cat >"$work/bin/journalctl" <<'SH'
#!/usr/bin/env bash
while [[ $# -gt 0 ]]; do
  case $1 in
    -t) cat "$JOURNAL_DIR/$2"; shift 2 ;;
    -u) cat "$JOURNAL_DIR/${2#*@}"*; shift 2 ;;  # the instance's identifiers
    --since|-o) shift 2 ;;
    *) shift ;;
  esac
done
SH
chmod +x "$work/bin/"*
ln -s "$console" "$work/bin/quillscope"
export JOURNAL_DIR=$work/journal

# The unit's values, with the specifiers of instance $1 (no escapes in the names used here).
unit_value() { sed -n "s/^$1=//p" "$unit"; }
expand() { sed -e "s/%i/$instance/g" -e "s/%I/$instance/g" -e 's/\$\$/$/g'; }
# run_unit INSTANCE: the service's process, its standard output kept under the unit's
# SyslogIdentifier; waits for it to end; sets status.
run_unit() {
  instance=$1
  local environment exec_start conf identifier
  environment=$(unit_value Environment | expand)
  exec_start=$(unit_value ExecStart | expand)
  conf=$(unit_value EnvironmentFile | expand)
  identifier=$(unit_value SyslogIdentifier | expand)
  conf=$work/etc/$(basename "${conf#-}")
  status=0
  (
    cd /  # as systemd starts it, and so that no tracemsg file is read
    eval "export $environment"
    # As systemd reads an EnvironmentFile: KEY=VALUE lines, the value whole (white space and
    # all, one pair of enclosing quotes removed), comments and blank lines skipped.
    if [[ -f $conf ]]; then
      while IFS= read -r line; do
        [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
        value=${line#*=}
        [[ $value =~ ^\"(.*)\"$ || $value =~ ^\'(.*)\'$ ]] && value=${BASH_REMATCH[1]}
        export "${line%%=*}=$value"
      done <"$conf"
    fi
    eval "set -- $exec_start"
    PATH=$work/bin:/usr/bin:/bin exec "$@" </dev/null >>"$JOURNAL_DIR/$identifier"
  ) &
  unit_pid=$!
}

# A header that turns the simulator's CRC error into an ASSERT row.
sed 's#/\* Error: CRC mismatch#/* ASSERT CRC mismatch#' "$sim_header" >"$work/ids.h"
grep -q 'ASSERT CRC' "$work/ids.h" || fail "the simulator's header has no CRC message"

exec {sim_out}< <(exec "$sim" --quiet --rate 20000 --seed 3)
sim_pid=$!
read -r -u "$sim_out" sim_port
cat >"$work/etc/rig1.conf" <<CONF
QUILLSCOPE_PORT=$sim_port
QUILLSCOPE_HEADERS=$work/ids.h
CONF
run_unit rig1
# Until enough rows are in, then the port goes away (the adapter unplugged) and the service
# is stopped as systemctl stop does.
for _ in $(seq 100); do
  [[ $(grep -c 'ASSERT' "$JOURNAL_DIR/quillscope-rig1" 2>/dev/null) -ge 2 ]] && break
  sleep 0.1
done
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
for _ in $(seq 50); do
  grep -q 'lost' "$JOURNAL_DIR/quillscope-rig1-log" "$JOURNAL_DIR/quillscope-rig1" 2>/dev/null &&
    break
  sleep 0.1
done
kill -TERM "$unit_pid"
wait "$unit_pid" || status=$?
sleep 0.2  # the log's cat ends when the viewer has closed its end

# A stop is a clean end: the exit status is a signal death by SIGTERM or one the unit lists.
success=" 0 $(unit_value SuccessExitStatus | tr '\n' ' ') "
[[ $status -eq 143 || $success == *" $status "* ]] ||
  fail "systemctl stop would leave the unit failed: exit status $status (SuccessExitStatus:$success)"

rows=$JOURNAL_DIR/quillscope-rig1
[[ -s $rows ]] || fail "no rows reached the journal"
# Every entry under the rows' identifier is one JSON object.
python3 - "$rows" <<'PY' || fail "the rows' identifier holds lines that are not JSON objects"
import json, sys
for n, line in enumerate(open(sys.argv[1], encoding="utf-8"), 1):
    if not isinstance(json.loads(line), dict):
        sys.exit(f"line {n}: {line!r}")
PY
# The port's loss is told under the -log identifier, or among the rows as a JSON object of its
# own (one with an "event"), never as a row's text.
grep -q 'Port .* lost' "$JOURNAL_DIR/quillscope-rig1-log" 2>/dev/null ||
  jq -s -e 'map(select(has("event")) | tostring | test("lost")) | any' "$rows" >/dev/null ||
  fail "the port's loss is neither under quillscope-rig1-log nor a JSON event among the rows"
! jq -s -e 'map(select(has("text") and (has("event") | not)) | .text | test("Port .* lost")) | any' \
  "$rows" >/dev/null ||
  fail "the port's loss is a row's text"

# The README's command, as printed, with its instance: the rows whose text holds ASSERT.
command=$(awk '$0 == "<!-- readme-example: journal -->" { want = 1; next }
               want && /^```/ { if (inside) exit; inside = 1; next }
               inside && /\| *jq/ { print }' "$readme")
[[ -n $command ]] || fail "the README's journal example has no jq command"
command=${command//ttyUSB0/rig1}
got=$(cd "$work" && PATH=$work/bin:$PATH bash -c "$command") || fail "the README's command failed: $command"
want=$(grep -c '"text":"ASSERT CRC' "$rows")
[[ $want -ge 1 ]] || fail "the trace held no ASSERT row"
[[ $(jq -s 'length' <<<"$got") -eq $want ]] ||
  fail "the README's command gave $(jq -s length <<<"$got") rows, the journal holds $want: $got"
jq -e 'select(.text | test("ASSERT") | not)' <<<"$got" >/dev/null &&
  fail "the README's command gave rows without ASSERT"

# A dongle instance: no baud on the command line, whatever the defaults say. The viewer is
# replaced by a program that shows its arguments.
rm "$work/bin/quillscope"
cat >"$work/bin/quillscope" <<'SH'
#!/usr/bin/env bash
printf '%s\n' "$@"
SH
chmod +x "$work/bin/quillscope"
run_unit dongle2
wait "$unit_pid"
args=$(cat "$JOURNAL_DIR/quillscope-dongle2")
[[ $args == $'--format\njsonl\ndongle2' ]] || fail "a dongle instance is started with: $args"
# A serial port without a baud in its file gets the default.
run_unit ttyACM1
wait "$unit_pid"
args=$(cat "$JOURNAL_DIR/quillscope-ttyACM1")
[[ $args == $'--format\njsonl\nttyACM1\n115200' ]] || fail "a serial instance is started with: $args"
# Options and headers split at white space, never taken as file patterns.
cat >"$work/etc/ttyS1.conf" <<'CONF'
QUILLSCOPE_BAUD=921600
QUILLSCOPE_OPTIONS=--fail-on ASSERT.* --pass-on *
QUILLSCOPE_HEADERS=/opt/fw/a.h /opt/fw/b.h
CONF
run_unit ttyS1
wait "$unit_pid"
args=$(cat "$JOURNAL_DIR/quillscope-ttyS1")
[[ $args == $'--format\njsonl\n--fail-on\nASSERT.*\n--pass-on\n*\nttyS1\n921600\n/opt/fw/a.h\n/opt/fw/b.h' ]] ||
  fail "an instance with options and headers is started with: $args"
echo "journal path: $(wc -l <"$rows") rows, $want with ASSERT through the README's command"
