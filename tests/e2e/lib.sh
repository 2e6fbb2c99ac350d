# Shared by the end-to-end scripts: a private Xvfb server and small xdotool helpers.
# shellcheck shell=bash
set -euo pipefail

BIN="${QV_BIN_DIR:?}"
OUT="${QV_E2E_OUT:-$BIN/../e2e}"
mkdir -p "$OUT"

# start_x [SIZE [XVFB-ARGUMENTS...]]: later arguments win, so "-extension GLX" takes GLX away.
start_x() {
  local size="${1:-1024x768x24}"
  shift || true
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset +extension GLX "$@" 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$num"
  # Wait for the server to be gone: one still shutting down could remove the socket of the
  # next test's server on the same display number.
  trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null || true' EXIT
}

# Waits for a window whose name matches, prints its id.
wait_window() {
  local name="$1" timeout="${2:-20}" id=""
  for _ in $(seq 1 $((timeout * 10))); do
    # xwininfo reads the title SDL sets, which xdotool's name search misses.
    id=$(xwininfo -root -tree 2>/dev/null | awk -v n="\"$name\":" '$2 == n {print $1; exit}' || true)
    # A moment to settle: a window mapped this instant may not take input yet.
    [ -n "$id" ] && { sleep 0.5; echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window named '$name' after ${timeout}s" >&2
  return 1
}

screenshot() { import -window root "$OUT/$1.png"; }

# Clicks at a point given in the window's own coordinates.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

focus_key() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.2
  xdotool key "$2"
}

fail() { echo "FAIL: $*" >&2; exit 1; }
