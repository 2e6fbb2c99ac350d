#!/usr/bin/env bash
# Benchmark (run by hand): the show's frames per second with two builds side by side, in a
# 640 x 480 window without sound on one private Xvfb server (Mesa's llvmpipe), the builds
# taking turns so that both see the same machine. Frames are counted where the show hands
# them to SDL (SDL_GL_SwapWindow, through a small preloaded counter), from 3 s after the
# window opens (the loading screen is over) for SECONDS. Beside the frames a second, the
# process's CPU time a frame (all its threads, llvmpipe's included): on a machine busy with
# other work that is the steadier figure of what a frame costs.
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

# CPU time of a process so far, in clock ticks (user + system, all threads).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# fps BINARY LOG: one run; prints the frames a second and the CPU milliseconds a frame.
fps() {
  QV_SWAP_LOG="$2" LD_PRELOAD="$OUT/swapcount.so" SDL_AUDIODRIVER=dummy "$1" & local pid=$!
  local dlg; dlg=$(wait_window Qorvelint 60)
  click_in "$dlg" 194 117   # "Ljud" off
  click_in "$dlg" 194 96    # "Storskärm" off
  click_in "$dlg" 60 88     # "640 x 480", the fifth line
  focus_key "$dlg" Return
  local win; win=$(wait_window crap 60)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || { kill $pid; fail "the window is ${WIDTH}x${HEIGHT}, not 640x480"; }
  sleep 3
  # /proc/uptime runs with CLOCK_MONOTONIC, which the counter's times are in.
  local t0 c0 t1 c1
  t0=$(cut -d' ' -f1 /proc/uptime) c0=$(cpu_ticks $pid)
  sleep "$seconds"
  t1=$(cut -d' ' -f1 /proc/uptime) c1=$(cpu_ticks $pid)
  focus_key "$win" space
  wait $pid || true
  awk -v t0="$t0" -v t1="$t1" -v cpu=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" \
    '$1 >= t0 && $1 < t1 { n++ } END { printf "%.2f %.2f\n", n / (t1 - t0), 1000 * cpu / hz / n }' "$2"
}

oldFps=0 newFps=0 oldCpu=0 newCpu=0
for r in $(seq 1 "$rounds"); do
  read -r of oc < <(fps "$old" "$OUT/bench-old-$r.txt")
  read -r nf nc < <(fps "$new" "$OUT/bench-new-$r.txt")
  echo "round $r: old $of frames a second, $oc ms CPU a frame; new $nf, $nc ms"
  oldFps=$(awk -v a="$oldFps" -v b="$of" 'BEGIN { print a + b }')
  newFps=$(awk -v a="$newFps" -v b="$nf" 'BEGIN { print a + b }')
  oldCpu=$(awk -v a="$oldCpu" -v b="$oc" 'BEGIN { print a + b }')
  newCpu=$(awk -v a="$newCpu" -v b="$nc" 'BEGIN { print a + b }')
done
awk -v of="$oldFps" -v nf="$newFps" -v oc="$oldCpu" -v nc="$newCpu" -v r="$rounds" 'BEGIN {
  printf "mean: old %.2f, new %.2f frames a second (new / old %.3f); CPU a frame: old %.2f ms, new %.2f ms (old / new %.3f)\n",
         of / r, nf / r, nf / of, oc / r, nc / r, oc / nc }'
