#!/usr/bin/env bash
# The show under Wine in a window: Enter with "Storskärm" and "Ljud" unchecked opens the
# window "crap" with a client area of 800 x 600 centred on the 1024 x 768 screen; the
# loading screen and the show appear; Alt, Alt+A and F10 (system keys) leave it running;
# an ordinary key ends it with exit code 0.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24

start_show
answer_dialog window silent
# The first progress square, red once loading has passed it: x -0.8, y -0.72 in the window.
catch_loading loading-window $((112 + 80)) $((84 + 516)) "255 0 0" ||
  fail "never saw the loading screen's progress squares"
probe window | tr -d '\r' >"$OUT/show-window.txt"
read -r _ style _ size _ at _ <"$OUT/show-window.txt"
[ "$size" = 800x600 ] || fail "client area is $size, want 800x600 ($(cat "$OUT/show-window.txt"))"
[ "$at" = 112,84 ] || fail "client area at $at, want it centred at 112,84"
[ "$(x_window crap)" ] || fail "no X window named crap"

# The show draws: once the loading screen has faded away (its last progress square dark),
# the countdown lights up the middle of the window within its first seconds.
lit=0
for _ in $(seq 1 60); do
  screenshot show-window
  remnant=$(convert "$OUT/show-window.png" -crop 1x1+$((112 + 680))+$((84 + 516)) -format '%[fx:int(255*r)]' info:)
  lit=$(convert "$OUT/show-window.png" -crop 400x200+312+284 -threshold 25% -format '%[fx:int(mean*w*h)]' info:)
  [ "$remnant" -lt 16 ] && [ "$lit" -gt 100 ] && break
  lit=0
  sleep 0.2
done
[ "$lit" -gt 100 ] || fail "the show did not appear after the loading screen"

# System keys: the show goes on, and goes on drawing.
keys_to crap alt alt+a F10
sleep 1
kill -0 "$SHOW_PID" 2>/dev/null || fail "a system key (Alt, Alt+A or F10) ended the show"
screenshot show-after-system-keys-1
sleep 1
screenshot show-after-system-keys-2
moved=$(compare -metric AE "$OUT/show-after-system-keys-1.png" "$OUT/show-after-system-keys-2.png" null: 2>&1 || true)
[ "${moved%% *}" != 0 ] || fail "the picture stood still after the system keys"

keys_to crap space
wait_show 5
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after a key press"
echo "window crap, client 800x600 at 112,84 ($style); loading screen and show seen ($OUT); Alt, Alt+A, F10 left it running; a key ended it with 0"
