#!/usr/bin/env bash
# Keys as the Windows program sees them: Alt alone, a key pressed with Alt held and F10 are
# system keys there and leave the show running (Alt+Tab away from a windowed show must not
# end it); an ordinary key ends it with exit code 0.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24

"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
click_in "$dlg" 194 117   # "Ljud" off
click_in "$dlg" 194 96    # "Storskärm" off: a window
focus_key "$dlg" Return
win=$(wait_window crap)
sleep 1
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.2
# No window manager here, so Alt+Tab reaches the show window as it is.
for keys in alt+Tab F10 alt alt+x alt+Escape alt+F10 Alt_R Alt_R+space; do
  xdotool key "$keys"
  # Far longer than a frame: a key that ends the show has done so by now.
  sleep 1
  kill -0 $pid 2>/dev/null || { code=0; wait $pid || code=$?; fail "$keys ended the show (exit code $code)"; }
done
screenshot keys-after-system-keys
xdotool key x
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "the plain key x did not end the show within 5 s"; }
code=0; wait $pid || code=$?
[ "$code" = 0 ] || fail "exit code $code after the plain key x"
echo "Alt+Tab, F10, Alt, Alt+x, Alt+Escape, Alt+F10, right Alt and right Alt+Space left the show running; x ended it with 0"
