#!/usr/bin/env bash
# Benchmark (run by hand): the show's frames per second with two builds side by side, in a
# 640 x 480 window without sound on one private Xvfb server (Mesa's llvmpipe), the builds
# taking turns so that both see the same machine. Frames are counted where the show hands
# them to SDL (SDL_GL_SwapWindow, through a small preloaded counter), from 3 s after the
# window opens (the loading screen is over) for SECONDS.
#   tests/e2e/picture_copy_bench.sh OLD-BINARY NEW-BINARY [SECONDS [ROUNDS]]   (30 s, 2 rounds)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export QV_BIN_DIR="${QV_BIN_DIR:-$root/build/bin}" LIBGL_ALWAYS_SOFTWARE=1
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
old="$1" new="$2" seconds="${3:-30}" rounds="${4:-2}"
start_x 1024x768x24

cat >"$OUT/swapcount.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    static FILE* log;
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    if (!log)
        log = fopen(getenv("QV_SWAP_LOG"), "w");
    fprintf(log, "%ld.%06ld\n", (long)t.tv_sec, t.tv_nsec / 1000);
    fflush(log);
}
C
cc -shared -fPIC -O2 -o "$OUT/swapcount.so" "$OUT/swapcount.c" -ldl || fail "cannot build the swap counter"

# fps BINARY LOG: one run; prints the frames a second.
fps() {
  QV_SWAP_LOG="$2" LD_PRELOAD="$OUT/swapcount.so" SDL_AUDIODRIVER=dummy "$1" & local pid=$!
  local dlg; dlg=$(wait_window Qorvelint)
  click_in "$dlg" 194 117   # "Ljud" off
  click_in "$dlg" 194 96    # "Storskärm" off
  click_in "$dlg" 60 88     # "640 x 480", the fifth line
  focus_key "$dlg" Return
  local win; win=$(wait_window crap 30)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || { kill $pid; fail "the window is ${WIDTH}x${HEIGHT}, not 640x480"; }
  sleep $((seconds + 4))
  focus_key "$win" space
  wait $pid || true
  awk -v span="$seconds" 'NR == 1 { t0 = $1 } { t[NR] = $1 }
    END { from = t0 + 3; to = from + span; n = 0
          for (i = 1; i <= NR; i++) if (t[i] >= from && t[i] < to) n++
          printf "%.2f\n", n / span }' "$2"
}

oldSum=0 newSum=0
for r in $(seq 1 "$rounds"); do
  o=$(fps "$old" "$OUT/bench-old-$r.txt")
  n=$(fps "$new" "$OUT/bench-new-$r.txt")
  echo "round $r: old $o, new $n frames a second"
  oldSum=$(awk -v a="$oldSum" -v b="$o" 'BEGIN { print a + b }')
  newSum=$(awk -v a="$newSum" -v b="$n" 'BEGIN { print a + b }')
done
awk -v o="$oldSum" -v n="$newSum" -v r="$rounds" \
  'BEGIN { printf "mean: old %.2f, new %.2f frames a second; new / old = %.3f\n", o / r, n / r, n / o }'
