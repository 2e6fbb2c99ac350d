#!/usr/bin/env bash
# On a display without OpenGL (an X server without GLX), the window cannot get its context:
# the box "ERROR" says "Failed to Create OpenGL Rendering Context." with the call that failed
# (ChoosePixelFormat) under it, and stays until it is
# dismissed (the destroyed window's quit message does not close it); then exit code 1.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24 noglx

start_show
answer_dialog window silent
probe box ERROR | tr -d '\r' >"$OUT/no-gl-box.txt" || fail "no message box captioned ERROR"
sed -n 3p "$OUT/no-gl-box.txt" | grep -qx "Failed to Create OpenGL Rendering Context." ||
  fail "the box says: $(cat "$OUT/no-gl-box.txt")"
# The reason under it names the call that failed: without GLX there is no pixel format.
sed -n 4p "$OUT/no-gl-box.txt" | grep -q "^ChoosePixelFormat failed" ||
  fail "the box's reason is not the failed ChoosePixelFormat: $(cat "$OUT/no-gl-box.txt")"
sleep 1
kill -0 "$SHOW_PID" 2>/dev/null || fail "the program ended before the box was dismissed"
keys_to ERROR Return
wait_show 10
[ "$SHOW_CODE" = 1 ] || fail "exit code $SHOW_CODE after the box, want 1"
echo "box \"ERROR\": $(sed -n '2,$p' "$OUT/no-gl-box.txt" | sed '/^$/d' | paste -sd/); exit code 1 once dismissed"
