#!/usr/bin/env bash
# Full screen at 800 x 600 on a screen without that mode: the picture keeps its 4:3 shape,
# scaled as large as fits and centred between black bars. Without framebuffer objects
# (nofbo: Mesa told to offer GL 2.1 without them) it is drawn unscaled at the top-left.
# Usage: fullscreen_aspect_test.sh SCREEN EXPECTED [nofbo]
#   SCREEN    the Xvfb screen, WIDTHxHEIGHT
#   EXPECTED  where the picture must land on it, WxH+X+Y
# The check waits for the white flash that opens the mirror floor (14 s into the show):
# it lights the whole picture, so everything lit is picture and everything else is bar.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
screen="$1" want="$2" variant="${3:-}"
start_x "${screen}x24"
name="aspect-$screen${variant:+-$variant}"
if [ "$variant" = nofbo ]; then
  export MESA_GL_VERSION_OVERRIDE=2.1
  export MESA_EXTENSION_OVERRIDE="-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object -GL_EXT_framebuffer_blit"
fi

IFS='x+' read -r ww wh wx wy <<<"$want"
"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
click_in "$dlg" 194 117   # "Ljud" off; "Storskärm" stays checked and 800 x 600 selected
focus_key "$dlg" Return
wait_window crap 30 >/dev/null

lit() {
  local v
  v=$(import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | tail -1 | grep -oE '#[0-9A-F]{6}' || true)
  # Grey of at least 0x80 in every channel: the flash, not a scene's colour.
  [ -n "$v" ] && [ $((16#${v:1:2})) -ge 128 ] && [ $((16#${v:3:2})) -ge 128 ] && [ $((16#${v:5:2})) -ge 128 ]
}
# Inside the expected picture, two pixels from its corners.
ax=$((wx + 2)) ay=$((wy + 2)) bx=$((wx + ww - 3)) by=$((wy + wh - 3))
shot=""
for _ in $(seq 1 600); do
  kill -0 $pid 2>/dev/null || fail "the show ended before the flash"
  kill -STOP $pid
  if lit "$ax" "$ay" && lit "$bx" "$by"; then
    screenshot "$name"
    shot="$OUT/$name.png"
    kill -CONT $pid
    break
  fi
  kill -CONT $pid
  sleep 0.05
done
[ -n "$shot" ] || { kill $pid; fail "never saw the flash light both corners of $want"; }
xdotool key space
code=0; wait $pid || code=$?
[ "$code" = 0 ] || fail "exit code $code after a key press"

# The smallest box holding every pixel that is not pure black (a black frame is added first
# so that the picture reaching the screen's edge still has black around it).
box=$(convert "$shot" -bordercolor black -border 1 -format '%@' info:)
IFS='x+' read -r bw bh bx by <<<"$box"
got="${bw}x${bh}+$((bx - 1))+$((by - 1))"
[ "$got" = "$want" ] || fail "the picture covers $got of the $screen screen, want $want ($shot)"
echo "800 x 600 full screen on $screen: the picture covers $got, black elsewhere ($shot)"
