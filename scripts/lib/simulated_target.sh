# SPDX-License-Identifier: MIT
# Starting the simulated target and pointing the desktop viewer at it. Sourced by scripts; the
# caller cleans up with stop_simulated_target (an EXIT trap).

# start_simulated_target BUILD_DIR [simulator options]: sets SIM_PORT (its pseudo-terminal)
# and SIM_PID.
start_simulated_target() {
  local build=$1
  shift
  # The simulator prints its pseudo-terminal's name on its first line.
  exec {SIM_OUT}< <(exec "$build/sim/quillscope-sim" --quiet "$@")
  SIM_PID=$!
  read -r -u "$SIM_OUT" SIM_PORT
}

# viewer_config_home: a private XDG_CONFIG_HOME whose wxQuillscope.ini has the configuration
# "Default" on SIM_PORT with the simulator's message header and three filters (errors in red,
# warnings in orange, the ends of transactions in blue), so that the user's own settings stay
# untouched. The user's other configuration (the GTK theme, fonts) is linked in. Sets
# VIEWER_CONFIG_HOME.
viewer_config_home() {
  VIEWER_CONFIG_HOME=$(mktemp -d)
  local user_config=${XDG_CONFIG_HOME:-$HOME/.config} entry
  if [[ -d "$user_config" ]]; then
    for entry in "$user_config"/*; do
      [[ -e "$entry" && "$(basename "$entry")" != wxQuillscope ]] || continue
      ln -s "$entry" "$VIEWER_CONFIG_HOME/"
    done
  fi
  mkdir -p "$VIEWER_CONFIG_HOME/wxQuillscope"
  local header
  header="$(pwd)/sim/sim_messages.h"
  [[ "$header" == *" "* ]] && header="\"$header\""
  cat >"$VIEWER_CONFIG_HOME/wxQuillscope/wxQuillscope.ini" <<INI
[Settings]
Project=Default
[p.Default]
Port=$SIM_PORT
Baud=115200
MsgFiles=$header
fltEnabled1=1
fltExpr1=error
fltColour1="#D03030"
fltEnabled2=1
fltExpr2=warning
fltColour2="#FFB040"
fltEnabled3=1
fltExpr3=Begin transaction|End transaction
fltColour3="#A0C8FF"
INI
}

# stop_simulated_target: ends the viewer (when watch_simulated_target started one) and the
# simulator, waits for both, and removes the private settings folder.
stop_simulated_target() {
  local pid
  for pid in ${VIEWER_PID:-} ${SIM_PID:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  VIEWER_PID="" SIM_PID=""
  [[ -n "${VIEWER_CONFIG_HOME:-}" ]] && rm -rf "$VIEWER_CONFIG_HOME" || true
}

# watch_simulated_target BUILD_DIR console|desktop [simulator options]: starts the simulator
# and a viewer on it, and returns the viewer's exit code once it ends. Whichever way the
# caller ends (the viewer closed, Ctrl+C, SIGTERM, SIGHUP, an error), the viewer and the
# simulator end with it and no process is left behind.
watch_simulated_target() {
  local build=$1 kind=$2
  shift 2
  trap stop_simulated_target EXIT
  # A trapped signal cuts the wait below short (a foreground command would delay the trap
  # until the viewer ended by itself); the EXIT trap then ends both programs.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  start_simulated_target "$build" "$@"
  # The viewer runs in the background only so that the wait can be cut short: it keeps the
  # terminal as its standard input, as a foreground command has it.
  if [[ $kind == console ]]; then
    "$build/console/quillscope" "$SIM_PORT" 115200 sim/sim_messages.h <&0 &
  else
    viewer_config_home
    XDG_CONFIG_HOME=$VIEWER_CONFIG_HOME "$build/gui/wxQuillscope" <&0 &
  fi
  VIEWER_PID=$!
  local status=0
  wait "$VIEWER_PID" || status=$?
  VIEWER_PID=""
  return "$status"
}
