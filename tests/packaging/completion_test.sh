#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shell completion of the three programs, in bash and in zsh (through bashcompinit, as
# _quillscope runs it), against this build's programs: each line of the table is a command line
# being typed (the last word the one completed) and the words it must offer. bash offers them
# exactly (it filters by the word typed); zsh leaves that filtering to its compadd, so there
# they must be among the words offered. Run in a folder with a header, a capture, a trace file,
# another file and a sub-folder.
#   completion_test.sh BASH_COMPLETION ZSH_COMPLETION BIN_DIR...
set -euo pipefail
completion=$(realpath "$1") zsh_completion=$(realpath "$2")
shift 2
bin_path=
for dir in "$@"; do bin_path+=$(realpath "$dir"):; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch ids.h notes.txt run.qscap old.trace
mkdir sub
ports=$(PATH=$bin_path$PATH quillscope --list | cut -f1 | tr '\n' ' ')

# command line | words offered ("$ports": the ports --list gives)
cases=$(cat <<TABLE
quillscope --fo|--format
quillscope --format |text jsonl csv trace hex
quillscope -t l|local
quillscope --real32 |ieee fixed
quillscope -t w|wall
quillscope -r |old.trace ids.h notes.txt run.qscap sub
quillscope |compare ${ports}run.qscap sub
quillscope -r out.qscap |compare ${ports}run.qscap sub
quillscope com|compare
quillscope compare --tol|--tolerance
quillscope compare -f |text jsonl
quillscope compare |old.trace run.qscap sub
quillscope compare --ignore 'H*' run.qscap |old.trace run.qscap sub
quillscope compare run.qscap old.trace |ids.h sub
quillscope /dev/ttyUSB0 11|115200
quillscope /dev/ttyUSB0 115200 |ids.h sub
quillscope -n 5 /dev/ttyUSB0 115200 ids.h |ids.h sub
quillscope dongle |ids.h sub
quillscope run.qscap |ids.h sub
quillscope -- -x 11|115200
quillscope -- -x 115200 -n|
quillscope-sim --li|--link
quillscope-sim --rate |
wxQuillscope --v|--version
wxQuillscope |old.trace run.qscap sub
TABLE
)
# A console-only build has no wxQuillscope.
PATH=$bin_path$PATH command -v wxQuillscope >/dev/null || cases=$(grep -v '^wxQuillscope' <<<"$cases")

# The shell's answers, one case a line: "command line|words offered".
run_cases() {  # shell
  local script
  script=$(cat <<'SH'
while IFS='|' read -r line want; do
  separators=$IFS
  IFS=' '
  words=($line)
  IFS=$separators
  [[ $line == *' ' ]] && words+=("")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  _quillscope
  printf '%s|%s\n' "$line" "${COMPREPLY[*]}"
done
SH
)
  if [[ $1 == bash ]]; then
    PATH=$bin_path$PATH bash -c "source '$completion'; $script" <<<"$cases"
  else
    # As zsh's _bash_complete runs a bash function: sh emulation, arrays from 0.
    PATH=$bin_path$PATH zsh -f -c "autoload -U compinit && compinit -u
      autoload -U +X bashcompinit && bashcompinit
      source '$completion'
      cases() { emulate -L sh; setopt kshglob noshglob braceexpand; $script; }
      cases" <<<"$cases"
  fi
}

failures=0
check() {  # shell exact|among
  local got line want offered word i=0
  mapfile -t got < <(run_cases "$1")
  while IFS='|' read -r line want; do
    offered=${got[i]#*|}
    i=$((i + 1))
    if [[ $2 == exact ]]; then
      [[ $(tr ' ' '\n' <<<"$offered" | sort | tr '\n' ' ') == $(tr ' ' '\n' <<<"$want" | sort | tr '\n' ' ') ]] &&
        continue
    else
      local missing=
      for word in $want; do [[ " $offered " == *" $word "* ]] || missing+=" $word"; done
      [[ -z $missing ]] && continue
    fi
    echo "FAIL ($1): '$line' offers '$offered', expected '$want'"
    failures=$((failures + 1))
  done <<<"$cases"
  [[ ${#got[@]} -eq $i ]] || { echo "FAIL ($1): ${#got[@]} answers to $i lines"; failures=$((failures + 1)); }
}
check bash exact
if command -v zsh >/dev/null; then
  check zsh among
  # The installed zsh function finds and runs the bash one.
  sed "s#@QUILLSCOPE_BASH_COMPLETION@#$completion#" "$zsh_completion" >"$work/_quillscope"
  zsh -n "$work/_quillscope" || { echo "FAIL: _quillscope is not valid zsh"; failures=$((failures + 1)); }
  head -n 1 "$work/_quillscope" | grep -qx '#compdef quillscope quillscope-sim wxQuillscope' ||
    { echo "FAIL: _quillscope names other programs"; failures=$((failures + 1)); }
else
  echo "zsh is not installed: only bash checked"
fi
# bash completes the three programs with it.
registered=$(bash -c "source '$completion'; complete -p quillscope quillscope-sim wxQuillscope")
[[ $(grep -c -- '-F _quillscope' <<<"$registered") -eq 3 ]] ||
  { echo "FAIL: not registered for the three programs: $registered"; failures=$((failures + 1)); }
# The values offered for an option are ones its help names.
help=$(PATH=$bin_path$PATH quillscope --help)
for value in text jsonl csv trace hex relative wall delta local ieee fixed; do
  grep -qw -- "$value" <<<"$help" ||
    { echo "FAIL: quillscope --help does not name the value $value"; failures=$((failures + 1)); }
done
[[ $failures -eq 0 ]] || exit 1
echo "completion: $(wc -l <<<"$cases") command lines in bash and zsh"
