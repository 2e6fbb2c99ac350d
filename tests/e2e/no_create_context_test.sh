#!/usr/bin/env bash
# A GLX without GLX_ARB_create_context (an indirect or remote GLX, an old driver), made with
# the stand-in libGL that hides it: the show needs only GL 1.1, so the dialog, the show window
# and a key still end in exit code 0.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
lib="${QV_SWAP_GL:?the stand-in library}"
start_x 1024x768x24
err="$OUT/no-create-context-stderr.txt"

QV_SWAP_GL_HIDE_CREATE_CONTEXT=1 SDL_OPENGL_LIBRARY="$lib" "$BIN/qorvelint" 2>"$err" & pid=$!
dlg=$(wait_window Qorvelint 90)
click_in "$dlg" 194 117   # "Ljud" off
click_in "$dlg" 194 96    # "Storskärm" off
focus_key "$dlg" Return
win=""
for _ in $(seq 1 300); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"ERROR"'; then
    kill $pid; cat "$err" >&2; fail "the show stopped with an error box"
  fi
  win=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"crap\":" {print $1; exit}' || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { kill $pid; fail "no show window"; }
grep -q 'GLX_ARB_create_context hidden' "$err" || { kill $pid; fail "the stand-in was not asked for GLX's extensions"; }
sleep 1
screenshot no-create-context
kill -0 $pid 2>/dev/null || fail "the show ended by itself"
focus_key "$win" space
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "a key press did not end the show within 5 s"; }
code=0; wait $pid || code=$?
[ "$code" = 0 ] || { cat "$err" >&2; fail "exit code $code after a key press"; }
echo "GLX without GLX_ARB_create_context: dialog, show window ($OUT/no-create-context.png), a key, exit code 0"
