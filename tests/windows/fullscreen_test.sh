#!/usr/bin/env bash
# Full screen under Wine at a size the display has no mode for (1280 x 720 on a 1024 x 768
# screen): the desktop mode stays, the window covers the screen, and the picture is scaled
# to 1024 x 576 with its aspect ratio kept, centred between black bars of 96 rows. Closing
# the window ends the show with 0.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24

start_show
answer_dialog silent item 8
# The first progress square (x -0.8, y -0.72) lands at 0.8 x (128, 619) + (0, 96).
catch_loading fullscreen-loading 102 591 "255 0 0" || fail "never saw the loading screen where the scaled picture puts it"
probe window | tr -d '\r' >"$OUT/fullscreen-window.txt"
grep -q 'client 1024x768 at 0,0 .* screen 1024x768' "$OUT/fullscreen-window.txt" ||
  fail "the window does not cover the unchanged screen: $(cat "$OUT/fullscreen-window.txt")"
# The bars stay black; the picture between them is not.
for bar in 1024x96+0+0 1024x96+0+672; do
  lit=$(convert "$OUT/fullscreen-loading.png" -crop "$bar" -threshold 5% -format '%[fx:int(mean*w*h)]' info:)
  [ "$lit" = 0 ] || fail "the bar $bar has $lit lit pixels"
done
lit=$(convert "$OUT/fullscreen-loading.png" -crop 1024x576+0+96 -threshold 25% -format '%[fx:int(mean*w*h)]' info:)
[ "$lit" -gt 1000 ] || fail "the picture between the bars is dark"

# Closed as the close box or the taskbar closes a window (the system command SC_CLOSE).
probe close
wait_show 5
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after the window was closed"
echo "1280x720 full screen on 1024x768: window 1024x768 at 0,0, picture 1024x576 between black bars; closing the window ended it with 0"
