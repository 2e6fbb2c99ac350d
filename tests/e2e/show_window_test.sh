#!/usr/bin/env bash
# OK without sound opens the show window at the chosen size; a key ends the show at once.
# Usage: show_window_test.sh [windowed|fullscreen|fullscreen-exact]
# fullscreen asks for 800 x 600 on a 1024 x 768 screen that has no such mode (the picture is
# scaled to the screen); fullscreen-exact asks for 1024 x 768, the screen's own mode.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
mode="${1:-windowed}"
start_x 1024x768x24

"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
# Uncheck "Ljud" (and "Storskärm" for a window): the boxes sit at 125,69 and 125,56 dialog units.
click_in "$dlg" 194 117
[ "$mode" = windowed ] && click_in "$dlg" 194 96
# "1024 x 768" is the seventh line of the list.
[ "$mode" = fullscreen-exact ] && click_in "$dlg" 60 117
screenshot "dialog-$mode-choices"
focus_key "$dlg" Return

# Catch the loading screen: freeze the program, look, let it run a few milliseconds more.
# Its first progress square (red once loading has passed it) sits at x -0.8, y -0.72.
if [ "$mode" = windowed ]; then sx=$((112 + 80)); sy=$((84 + 516)); else sx=$((1024 / 10 + 1)); sy=$((768 * 86 / 100)); fi
seen=""
for _ in $(seq 1 400); do
  kill -STOP $pid
  px=$(import -window root -crop "1x1+$sx+$sy" txt:- 2>/dev/null | tail -1 || true)
  if echo "$px" | grep -qE '#FFFF00000000|#FF0000 | red$'; then screenshot "loading-$mode"; seen=1; kill -CONT $pid; break; fi
  kill -CONT $pid
  sleep 0.005
done
[ -n "$seen" ] || fail "never saw the loading screen's progress squares"
win=$(wait_window crap)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
if [ "$mode" = windowed ]; then
  [ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "show window is ${WIDTH}x${HEIGHT}, want 800x600"
  [ "$X" = 112 ] && [ "$Y" = 84 ] || fail "show window at $X,$Y, want it centred at 112,84"
else
  [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "full-screen window is ${WIDTH}x${HEIGHT}, want the screen"
fi
screenshot "show-$mode"
kill -0 $pid 2>/dev/null || fail "the show ended by itself"
focus_key "$win" space
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "a key press did not end the show within 5 s"; }
code=0; wait $pid || code=$?
[ "$code" = 0 ] || fail "exit code $code after a key press"
echo "$mode show window ${WIDTH}x${HEIGHT} at $X,$Y; a key ended it with 0"
