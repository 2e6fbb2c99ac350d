#!/usr/bin/env bash
# Windowed at a size larger than the screen (1280 x 1024 on 1024 x 768): the client area is
# exactly 1280 x 1024, centred, so it overhangs the screen by 128 pixels on each side, and
# the picture is centred with it: the countdown, drawn at the middle of the picture, lights
# up around the screen's middle (512, 384).
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24

start_show
answer_dialog window silent item 9
probe window | tr -d '\r' >"$OUT/big-window.txt"
read -r _ _ _ size _ at _ <"$OUT/big-window.txt"
[ "$size" = 1280x1024 ] && [ "$at" = -128,-128 ] ||
  fail "client area $size at $at, want 1280x1024 at -128,-128 ($(cat "$OUT/big-window.txt"))"
# The X window Wine made for it agrees.
geometry=$(xwininfo -id "$(wait_x_window crap)" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$geometry" = 1280x1024 ] || fail "the X window crap is $geometry, want 1280x1024"

# The countdown: the bounding box of the bright pixels, once the loading screen (its row of
# progress squares along the bottom of the screen) has gone.
box=""
for _ in $(seq 1 100); do
  screenshot big-window
  loading=$(convert "$OUT/big-window.png" -crop 1024x60+0+708 -threshold 25% -format '%[fx:int(mean*w*h)]' info:)
  box=$(convert "$OUT/big-window.png" -threshold 60% -format '%@' info: 2>/dev/null || true)
  # The whole text lit (the "3" some 28 rows high, the text under 200 pixels wide), not a
  # frame of its fade nor a later scene.
  IFS='x+' read -r bw bh _ <<<"${box:-0x0+0+0}"
  [ "$loading" = 0 ] && [ "$bh" -ge 20 ] && [ "$bh" -le 60 ] && [ "$bw" -le 200 ] && break
  box=""
  sleep 0.2
done
[ -n "$box" ] || fail "no countdown seen"
IFS='x+' read -r bw bh bx by <<<"$box"
cx=$((bx + bw / 2)) cy=$((by + bh / 2))
# Its text ("3...") is centred by its advance, which ends in the dots' spacing: the ink sits
# a little left of the middle. A cut-down window anchors the picture at its bottom-left
# corner instead, which puts the countdown near y 115.
[ $((cx - 512)) -ge -32 ] && [ $((cx - 512)) -le 32 ] && [ $((cy - 384)) -ge -8 ] && [ $((cy - 384)) -le 8 ] ||
  fail "the countdown's centre is at $cx,$cy ($box), want 512,384"
keys_to crap space
wait_show 5
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after a key press"
echo "1280x1024 windowed on 1024x768: client $size at $at, X window $geometry, countdown $box centred at $cx,$cy"
