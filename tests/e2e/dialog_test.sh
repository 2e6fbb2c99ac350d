#!/usr/bin/env bash
# The settings dialog in a real X server: its defaults, and Escape ending everything.
. "$(dirname "$0")/lib.sh"
start_x

"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
screenshot dialog
eval "$(xdotool getwindowgeometry --shell "$dlg")"
[ "$WIDTH" = 273 ] && [ "$HEIGHT" = 263 ] || fail "dialog is ${WIDTH}x${HEIGHT}, want 273x263"
focus_key "$dlg" Escape
code=0; wait $pid || code=$?
[ "$code" = 0 ] || fail "Escape: exit code $code"
xwininfo -root -tree | grep -q '"crap":' && fail "a show window appeared after Escape"
echo "dialog defaults shown ($OUT/dialog.png); Escape ended with 0 and no show window"
