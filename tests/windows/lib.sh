# Shared by the Wine tests: the Windows executables in a private Xvfb server, with a
# shellcheck shell=bash
# private Wine prefix and HOME, and Wine's sound going through ALSA into a file.
set -euo pipefail

WIN="${QV_WINDOWS_BIN:?}"
OUT="$WIN/../wine-tests"
WINE_DIR="${QV_WINE_DIR:-$WIN/../wine}"
mkdir -p "$OUT" "$WINE_DIR/home"

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

for exe in qorvelint.exe qorvelint-xm.exe qv-probe.exe; do
  [ -f "$WIN/$exe" ] || fail "no $WIN/$exe: run scripts/build-windows"
done
command -v wine >/dev/null || skip "Wine is not installed (scripts/build-windows installs it)"

export HOME="$WINE_DIR/home"
export WINEPREFIX="$WINE_DIR/prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko (their installers would ask), and sound through ALSA only, never a
# PulseAudio server that happens to be running for the user.
export WINEDLLOVERRIDES="mscoree,mshtml=;winepulse.drv=d"
unset XDG_RUNTIME_DIR

XVFB_PID=""
# Commands that undo what a test changed in the shared prefix, run at its exit.
AT_EXIT=()
cleanup() {
  local undo
  for undo in "${AT_EXIT[@]}"; do eval "$undo" || true; done
  # Every Wine process of the prefix, then the server they drew on.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A private X server; "noglx" leaves out the GLX extension.
start_x() {
  local size="${1:-1024x768x24}" glx="+extension GLX"
  [ "${2:-}" = noglx ] && glx="-extension GLX"
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset $glx 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  read -r num <"$fifo"; rm -f "$fifo"
  x_started "$num"
}

# A private X server whose screen has several display modes to switch between, as a monitor
# has (Xvfb's screen has only its one size): the X.Org server with its dummy video driver,
# 1024 x 768 at the start, and 640 x 480, 800 x 600 and others offered through RandR.
start_x_modes() {
  [ -x /usr/lib/xorg/Xorg ] && [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    fail "no X.Org server with the dummy driver: run scripts/build-windows"
  local conf="$OUT/xorg-dummy.conf" fifo
  printf '%s\n' 'Section "Device"' ' Identifier "card"' ' Driver "dummy"' ' VideoRam 16384' 'EndSection' \
    'Section "Monitor"' ' Identifier "monitor"' ' HorizSync 28.0-80.0' ' VertRefresh 48.0-75.0' 'EndSection' \
    'Section "Screen"' ' Identifier "screen"' ' Device "card"' ' Monitor "monitor"' ' DefaultDepth 24' \
    ' SubSection "Display"' '  Depth 24' '  Virtual 1024 768' ' EndSubSection' 'EndSection' >"$conf"
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xorg -displayfd 3 -config "$conf" -logfile "$OUT/xorg-dummy.log" -nolisten tcp -noreset \
    +extension GLX 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r num <"$fifo"; rm -f "$fifo"
  x_started "$num"
}

# The display mode the X server's screen is in, as WIDTHxHEIGHT.
x_mode() { xrandr | awk '/\*/ { print $1; exit }'; }

x_started() {
  export DISPLAY=":$1"
  # The prefix is made once, on the first test's server; every later test reuses it.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$OUT/wineboot.log" 2>&1 || true
    wineserver -w 2>/dev/null || true
  fi
  # Where Wine cannot start a program at all, nothing here can be tested.
  wine cmd /c exit 0 >/dev/null 2>&1 ||
    skip "Wine cannot run programs on this machine (see $OUT/wineboot.log)"
}

# Sound goes to this file, raw 16-bit frames as Wine hands them to ALSA.
sound_to() {
  rm -f "$1"
  printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$1" >"$HOME/.asoundrc"
}

# The 32-bit frames of a raw 16-bit stereo stream (after SKIP header bytes), one a line,
# leaving out the silence before the first sound and every run of 64 or more silent
# frames. The ALSA file device is not paced like a sound card: when Wine's mixer falls
# behind it, Wine fills the gap with silence and the song goes on after it.
audible_frames() {
  od -An -v -tu4 -w4 -j "$2" "$1" | awk '
    $1 == 0 { if (started) zeros++; next }
    { if (zeros > 0 && zeros < 64) for (i = 0; i < zeros; i++) print 0
      zeros = 0; started = 1; print $1 }'
}

# Whether the sound card's file RAW holds the first FRAMES frames of the WAV file's song,
# sample for sample.
same_sound() {
  local raw="$1" wav="$2" frames="$3"
  audible_frames "$raw" 0 2>/dev/null | head -n "$frames" >"$raw.frames"
  audible_frames "$wav" 44 2>/dev/null | head -n "$frames" >"$wav.frames"
  [ "$(wc -l <"$raw.frames")" = "$frames" ] && cmp "$raw.frames" "$wav.frames"
}

probe() { wine "$WIN/qv-probe.exe" "$@"; }

# Starts the show (or the given copy of it); its process id in SHOW_PID.
start_show() {
  wine "${1:-$WIN/qorvelint.exe}" >"$OUT/show-stdout.txt" 2>"$OUT/show-stderr.txt" &
  SHOW_PID=$!
}

# Waits up to $1 seconds (default 20) for the show to end; its exit code in SHOW_CODE
# ("running" when it did not end).
wait_show() {
  local timeout="${1:-20}"
  SHOW_CODE=running
  for _ in $(seq 1 $((timeout * 10))); do
    kill -0 "$SHOW_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$SHOW_PID" 2>/dev/null && return 0
  SHOW_CODE=0
  # shellcheck disable=SC2034 # read by the tests that source this
  wait "$SHOW_PID" || SHOW_CODE=$?
}

# The X window with that name, or nothing.
x_window() { xwininfo -root -tree 2>/dev/null | awk -v n="\"$1\":" '$2 == n { print $1; exit }' || true; }

# Waits for the X window with that name and prints its id.
wait_x_window() {
  local id=""
  for _ in $(seq 1 200); do
    id=$(x_window "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window named '$1' after 20 s"
}

# Sends keys to the X window with that name, as a person typing into it would.
keys_to() {
  local id; id=$(wait_x_window "$1"); shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.3
  for k in "$@"; do xdotool key "$k"; sleep 0.3; done
}

# The settings dialog as the probe sees it, in $OUT/dialog.txt; a control's centre on the
# screen by its name (ok, cancel, fullscreen, sound) or list item number.
read_dialog() { probe dialog >"$OUT/dialog.txt" || fail "the probe found no settings dialog"; }
control_at() { awk -v n="$1" '$1 == n && $2 == "centre" { print $3, $4; exit }' "$OUT/dialog.txt"; }
item_at() { awk -v i="$1" '$1 == "item" && $2 == i { print $(NF - 1), $NF; exit }' "$OUT/dialog.txt"; }
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }

# The dialog answered with the mouse and Enter: "window" unchecks Storskärm, "silent"
# unchecks Ljud, "item N" picks list entry N.
answer_dialog() {
  read_dialog
  while [ $# -gt 0 ]; do
    # shellcheck disable=SC2046 # control_at and item_at print "X Y", click_at's two arguments
    case "$1" in
      window) click_at $(control_at fullscreen) ;;
      silent) click_at $(control_at sound) ;;
      item) click_at $(item_at "$2"); shift ;;
    esac
    shift
  done
  keys_to Qorvelint Return
}

screenshot() { import -window root "$OUT/$1.png"; }

# Freezes the show at the moment the given pixels have the given colours, takes the
# screenshot NAME and lets the show go on: catch_loading NAME X Y "R G B" [X Y "R G B" ...]
# (colours 0-255). Fails when that moment does not come within 60 s.
catch_loading() {
  local name="$1"; shift
  local args=()
  while [ $# -ge 3 ]; do
    # shellcheck disable=SC2206
    args+=("$1" "$2" $3)
    shift 3
  done
  "$QV_BIN_DIR/qv-catch-frame" "$SHOW_PID" 60000 "${args[@]}" || return 1
  screenshot "$name"
  kill -CONT "$SHOW_PID"
}
