#!/usr/bin/env bash
# The show's frames do not depend on what a buffer swap leaves in the back buffer, which GLX
# leaves undefined: under a stand-in libGL (swap_gl.cpp) whose swaps leave the frame before
# last (a driver flipping two buffers) or nothing (a driver discarding the buffer), every frame
# the window shows is the same as under the real library.
# Usage: swap_leftovers_test.sh framebuffer|copy
#   copy: Mesa told to offer GL 2.1 without framebuffer objects, so the show keeps its picture
#         in textures instead.
# The show's clock is made to follow the frames (400 ms of show a swap, through the stand-in
# preloaded in front of SDL_GetTicks), so that the three runs draw the same moments whatever
# the machine's load; each run plays the whole show, 142 s of it in 362 frames.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
variant="${1:-framebuffer}"
lib="${QV_SWAP_GL:?the stand-in library}"
start_x 1024x768x24
if [ "$variant" = copy ]; then
  export MESA_GL_VERSION_OVERRIDE=2.1
  export MESA_EXTENSION_OVERRIDE="-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object -GL_EXT_framebuffer_blit"
fi

# run AFTER: the whole show, 800 x 600 in a window, silent; the frame hashes in $OUT.
run() {
  local after="$1" dir="$OUT/swap-$variant-$1"
  rm -rf "$dir"; mkdir -p "$dir"
  QV_SWAP_GL_AFTER="$after" QV_SWAP_GL_LOG="$dir/frames.txt" QV_SWAP_GL_FRAME_MS=400 \
    QV_SWAP_GL_DUMP="$dir" QV_SWAP_GL_DUMP_EVERY=15 \
    SDL_OPENGL_LIBRARY="$lib" LD_PRELOAD="$lib" "$BIN/qorvelint" 2>"$dir/stderr.txt" &
  local pid=$!
  local dlg; dlg=$(wait_window Qorvelint 90)
  click_in "$dlg" 194 117   # "Ljud" off
  click_in "$dlg" 194 96    # "Storskärm" off
  focus_key "$dlg" Return
  local waited=0
  while kill -0 $pid 2>/dev/null; do
    sleep 1; waited=$((waited + 1))
    if xwininfo -root -tree 2>/dev/null | grep -q '"ERROR"'; then
      kill $pid; cat "$dir/stderr.txt" >&2; fail "$after: the show stopped with an error box"
    fi
    [ $waited -lt 400 ] || { kill $pid; fail "$after: the show did not end by itself within 400 s"; }
  done
  local code=0; wait $pid || code=$?
  [ "$code" = 0 ] || { cat "$dir/stderr.txt" >&2; fail "$after: exit code $code"; }
}

# PSNR in dB of two dumped frames (ImageMagick), "inf" when equal.
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }

run real
frames=$(wc -l <"$OUT/swap-$variant-real/frames.txt")
distinct=$(awk '{print $2}' "$OUT/swap-$variant-real/frames.txt" | sort -u | wc -l)
# 6 loading frames and 142 s / 400 ms = 355 show frames, 356 with the one at 142 s.
[ "$frames" = 362 ] || fail "the real library showed $frames frames, want 362"
[ "$distinct" -ge 300 ] || fail "only $distinct different frames of $frames: the show did not move"
status=0
for after in previous black; do
  run "$after"
  a="$OUT/swap-$variant-real/frames.txt" b="$OUT/swap-$variant-$after/frames.txt"
  differing=$(paste -d' ' "$a" "$b" | awk '$2 != $4 || $1 != $3' | wc -l)
  if [ "$differing" = 0 ] && [ "$(wc -l <"$b")" = "$frames" ]; then
    echo "$variant, a swap that leaves $after: all $frames frames the same as the real library's"
    continue
  fi
  status=1
  first=$(paste -d' ' "$a" "$b" | awk '$2 != $4 || $1 != $3 { print $1; exit }')
  echo "FAIL: $variant, a swap that leaves $after: $differing of $frames frames differ, the first at swap $first" >&2
  worst="" worstAt=""
  for f in "$OUT/swap-$variant-real"/frame-*.ppm; do
    g="$OUT/swap-$variant-$after/$(basename "$f")"
    [ -f "$g" ] || continue
    p=$(psnr "$f" "$g")
    case "$p" in inf*) continue ;; esac
    p=${p%% *}
    if [ -z "$worst" ] || awk -v a="$p" -v b="$worst" 'BEGIN { exit !(a < b) }'; then worst="$p" worstAt="$(basename "$f")"; fi
    echo "  $(basename "$f" .ppm): $p dB" >&2
  done
  [ -n "$worst" ] && echo "  lowest $worst dB at $worstAt" >&2
done
exit $status
