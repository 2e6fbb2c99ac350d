#!/usr/bin/env bash
# The show under Wine at 320 x 240 in a window: the last loading frame on the screen equals
# the headless renderer's golden frame of the same step (tests/golden/loading_15.png); the
# mirror floor is on the screen at 20 s; closing the window (Alt+F4) ends it with 0.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
left=$(((1024 - 320) / 2)) top=$(((768 - 240) / 2))

start_show
answer_dialog window silent item 1
# Loading step 15 is the one frame whose sixteenth progress square is white (and the first
# red: the window's own white background is not it).
catch_loading loading-15 $((left + 272)) $((top + 206)) "255 255 255" $((left + 32)) $((top + 206)) "255 0 0" ||
  fail "never caught the last loading frame"
convert "$OUT/loading-15.png" -crop "320x240+$left+$top" +repage "$OUT/loading-15-window.png"
# A channel off by 2 of 255 at most, as the headless golden tests allow.
bad=$(compare -metric AE -fuzz 0.8% "$OUT/loading-15-window.png" "$QV_SOURCE_DIR/tests/golden/loading_15.png" \
  "$OUT/loading-15-diff.png" 2>&1 || true)
[ "${bad%% *}" = 0 ] || fail "the last loading frame differs from the golden frame in $bad pixels ($OUT/loading-15-diff.png)"

# Show time 20 s: the mirror floor fills the window.
sleep 21
screenshot show-20s
lit=$(convert "$OUT/show-20s.png" -crop "320x240+$left+$top" -threshold 25% -format '%[fx:int(100*mean)]' info:)
[ "$lit" -gt 10 ] || fail "at 20 s only $lit% of the window is lit"

keys_to crap alt+F4
wait_show 5
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after Alt+F4"
echo "the last loading frame matches tests/golden/loading_15.png; at 20 s $lit% of the window is lit; Alt+F4 ended the show with 0"
