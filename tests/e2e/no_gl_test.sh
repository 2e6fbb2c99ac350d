#!/usr/bin/env bash
# An X display without GLX: "&Oki" ends in the box for the missing OpenGL context, with SDL's
# own reason on a line of its own under it, and the program exits 1 once the box is dismissed.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24 -extension GLX
err="$OUT/no-gl-stderr.txt"

"$BIN/qorvelint" 2>"$err" & pid=$!
dlg=$(wait_window Qorvelint)
focus_key "$dlg" Return
box=$(wait_window ERROR) || { kill $pid 2>/dev/null; cat "$err" >&2; fail "no box captioned ERROR"; }
screenshot no-gl-box
kill -0 $pid 2>/dev/null || fail "the program ended before the box was dismissed"
focus_key "$box" Return
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "the program did not end after the box was dismissed"; }
code=0; wait $pid || code=$?
[ "$code" = 1 ] || fail "exit code $code, want 1"

# The box's text goes to standard error as well, word for word.
text=$(cat "$err")
first="ERROR: error 0 (lasterror)
Failed to Create OpenGL Rendering Context."
[ "${text:0:${#first}}" = "$first" ] || fail "the box reads:
$text"
reason=$(sed -n 3p "$err")
[ -n "$reason" ] && [ "$(wc -l <"$err")" = 3 ] || fail "want SDL's reason on the third and last line; the box reads:
$text"
echo "no GLX: the box reads '$(tr '\n' '|' <"$err")' ($OUT/no-gl-box.png); dismissed, exit code 1"
