#!/usr/bin/env bash
# qorvelint-xm as a terminal player, in a tmux pane on SDL's disk audio driver: the status
# line (title, order, time against the length of a render), pause, the next order, muting
# (heard as silence in what reaches the device), Ctrl-C, SIGTERM, SIGHUP and q all putting the
# terminal back, and several files in turn with one that cannot be loaded.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
command -v tmux >/dev/null || fail "tmux is not installed (scripts/deps)"

work="$OUT/xm-player"
rm -rf "$work"; mkdir -p "$work"
song="$QV_SOURCE_DIR/tests/corpus/xm/songs/ihana_paiva.xm"   # 4 channels
other="$QV_SOURCE_DIR/tests/corpus/xm/songs/rhino_sting.xm"
xm="$BIN/qorvelint-xm"
socket=""
t() { tmux -L "$socket" -f /dev/null "$@"; }
trap '[ -z "$socket" ] || t kill-server 2>/dev/null || true' EXIT

# The song's length as a render gives it, as the status line writes it.
"$xm" "$song" --wav "$work/whole.wav" >/dev/null
bytes=$(($(stat -c %s "$work/whole.wav") - 44))
seconds=$((bytes / 176400))
length=$(printf '%d:%02d' $((seconds / 60)) $((seconds % 60)))

# start NAME ARGS...: runs the player in a fresh pane; the pane's terminal settings (all of
# stty's but the size) are written before and after it, and its exit code at the end.
start() {
  local name="$1"; shift
  # A server of its own each time: a new session can race a server that is shutting down.
  [ -z "$socket" ] || t kill-server 2>/dev/null || true
  socket="qv-xm-player-$$-$name"
  rm -f "$work/$name".*
  local quoted; quoted=$(printf " '%s'" "$@")
  t new-session -d -x 110 -y 12 "stty -g > '$work/$name.before'; \
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$work/$name.raw' LANG=C.UTF-8; \
    sh -c 'echo \$\$ > \"$work/$name.pid\"; exec \"$xm\"$quoted'; echo \$? > '$work/$name.code'; \
    stty -g > '$work/$name.after'; sleep 600"
}
status() { t capture-pane -p | grep ' ord ' | tail -1 || true; }
# wait_for PATTERN [SECONDS]: until the status line matches (30 s at most); prints it.
wait_for() {
  local line=""
  for _ in $(seq $((${2:-30} * 10))); do
    line=$(status)
    if grep -qE -- "$1" <<<"$line"; then echo "$line"; return 0; fi
    sleep 0.1
  done
  fail "no status line matching '$1' within ${2:-30} s; the pane shows: $(t capture-pane -p)"
}
wait_code() {
  for _ in $(seq 300); do [ -s "$work/$1.code" ] && { cat "$work/$1.code"; return 0; }; sleep 0.1; done
  fail "the player did not end; the pane shows: $(t capture-pane -p)"
}
restored() {
  cmp -s "$work/$1.before" "$work/$1.after" || fail "$1: the terminal's settings differ after the player: \
$(diff "$work/$1.before" "$work/$1.after")"
  [ "$(t display -p '#{cursor_flag}')" = 1 ] || fail "$1: the cursor is still hidden"
}
# New bytes of what reached the device over a second, after the lead has played out.
fresh_audio() {
  sleep 0.5
  local from; from=$(stat -c %s "$work/$1.raw")
  sleep 1
  local to; to=$(stat -c %s "$work/$1.raw")
  tail -c +"$((from + 1))" "$work/$1.raw" | head -c "$((to - from))"
}
is_silent() { [ -z "$(od -An -v -tx1 | tr -d ' 0\n')" ]; }
time_of() { grep -oE '[0-9]+:[0-9]{2}/' <<<"$1" | head -1; }

# ---- the status line, pause, the next order, muting, q ----
start keys "$song"
line=$(wait_for "ord 00/19")
grep -q "^ihana paiva " <<<"$line" || fail "no title first: $line"
grep -q "/$length " <<<"$line" || fail "the length is not the render's $length: $line"
[ "$(t display -p '#{cursor_flag}')" = 0 ] || fail "the cursor shows while playing"
first=$(time_of "$line")
line=$(wait_for "ord 00/19 row [0-9]+  [0-9]+:[0-9]{2}/" )
for _ in $(seq 50); do [ "$(time_of "$(status)")" != "$first" ] && break; sleep 0.1; done
[ "$(time_of "$(status)")" != "$first" ] || fail "the time does not move: $(status)"
echo "playing: $(status)"

t send-keys -t 0 Space
wait_for "paused" >/dev/null
fresh_audio keys | is_silent || fail "sound goes on while paused"
line=$(status)
sleep 1
[ "$(status)" = "$line" ] || fail "the status moves while paused: '$line' then '$(status)'"
echo "paused: $line"
t send-keys -t 0 Space
wait_for "^ihana paiva  ord" >/dev/null

# Order 0 lasts 10 s: at its first rows, the next one comes this soon only by the key.
line=$(status)
grep -qE "ord 00/19 row [0-9]+  0:0[0-4]" <<<"$line" || fail "not near the start any more: $line"
t send-keys -t 0 Right
line=$(wait_for "ord 01/19 row [0-3][0-9]  0:1[0-9]/" 4)
echo "next order: $line"

fresh_audio keys | is_silent && fail "no sound before muting"
t send-keys -t 0 1 2 3 4
line=$(wait_for "\[xxxx\]")
fresh_audio keys | is_silent || fail "sound goes on with all four channels muted"
echo "muted: $line"
t send-keys -t 0 '!'
wait_for "\[[^x]{4}\]" >/dev/null
fresh_audio keys | is_silent && fail "no sound after unmuting"

# A narrower terminal: the line is fitted again, the title shortened first.
t resize-window -x 44
line=$(wait_for "^ihana p~ +ord ")
[ "${#line}" -lt 44 ] || fail "the status line does not fit 44 columns: '$line'"
echo "44 columns: $line"

t send-keys -t 0 q
[ "$(wait_code keys)" = 0 ] || fail "q: exit code $(cat "$work/keys.code")"
restored keys
echo "q: exit 0, terminal as before"

# ---- Ctrl-C and SIGTERM ----
start ctrlc "$song"
wait_for "ord 00" >/dev/null
t send-keys -t 0 C-c
[ "$(wait_code ctrlc)" = 130 ] || fail "Ctrl-C: exit code $(cat "$work/ctrlc.code")"
restored ctrlc
start term "$song"
wait_for "ord 00" >/dev/null
kill -TERM "$(cat "$work/term.pid")"
[ "$(wait_code term)" = 143 ] || fail "SIGTERM: exit code $(cat "$work/term.code")"
restored term
start hup "$song"
wait_for "ord 00" >/dev/null
kill -HUP "$(cat "$work/hup.pid")"
[ "$(wait_code hup)" = 129 ] || fail "SIGHUP: exit code $(cat "$work/hup.code")"
restored hup
echo "Ctrl-C: exit 130, SIGTERM: exit 143, SIGHUP: exit 129, terminal as before each time"

# ---- the song's end: the player goes on to the next file, or ends; with l the song loops ----
short="$QV_SOURCE_DIR/tests/corpus/xm/behaviour/openmpt_BidiPrecision.xm"   # 1.92 s
start ends "$short"
wait_for " ord " >/dev/null
[ "$(wait_code ends)" = 0 ] || fail "the song's end: exit code $(cat "$work/ends.code")"
restored ends
start loops "$short"
wait_for "once" >/dev/null
t send-keys -t 0 l
wait_for "loop" >/dev/null
sleep 5
[ ! -s "$work/loops.code" ] || fail "the looped song ended"
wait_for "loop" >/dev/null
t send-keys -t 0 Escape
[ "$(wait_code loops)" = 0 ] || fail "Escape: exit code $(cat "$work/loops.code")"
restored loops
echo "the song's end: exit 0 by itself; looped with l it plays on until Escape"

# ---- several files: one that cannot be loaded is said and skipped; n moves on ----
start files "$song" "$work/missing.xm" "$other" --seconds 3
wait_for "^ihana paiva " >/dev/null
t send-keys -t 0 n
wait_for "^rhino sting " >/dev/null
t capture-pane -p | grep -q "cannot open $work/missing.xm: No such file or directory" ||
  fail "the missing file is not reported: $(t capture-pane -p)"
[ "$(wait_code files)" = 1 ] || fail "a file was missing, yet exit code $(cat "$work/files.code")"
restored files
echo "several files: the missing one reported and skipped, exit 1 at the end"
