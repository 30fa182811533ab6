# SPDX-License-Identifier: MIT
# Starts a private Xvfb server and exports DISPLAY, so that GUI tests never open windows on the
# user's desktop. Sourced by scripts; the server stops when the calling script exits.
# -noreset: an X server otherwise resets when its last client leaves and turns away a client
# that connects meanwhile, as a GUI test starting just when the others have ended.
start_xvfb() {
  local log
  log=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$log" 2>/dev/null &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
  for _ in $(seq 200); do
    [[ -s "$log" ]] && break
    sleep 0.05
  done
  [[ -s "$log" ]] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$log")"
  rm -f "$log"
}
