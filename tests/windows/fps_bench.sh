#!/usr/bin/env bash
# Benchmark (run by hand): the show's frames per second under Wine against the Linux build,
# both in an 800 x 600 window without sound on the same private Xvfb server, one after the
# other. Frames are counted where each build hands them to GLX: the Linux build's
# SDL_GL_SwapWindow (through a small preloaded counter) and Wine's wglSwapBuffers (its own
# trace). The first 2 s after the first frame (loading) are left out.
#   tests/windows/fps_bench.sh [SECONDS]    (default: the whole show, 142 s each)
# Needs build/bin/qorvelint (scripts/build) and build-windows/bin (scripts/build-windows).
root="$(cd "$(dirname "$0")/../.." && pwd)"
export QV_WINDOWS_BIN="${QV_WINDOWS_BIN:-$root/build-windows/bin}" QV_SOURCE_DIR="$root"
export QV_BIN_DIR="${QV_BIN_DIR:-$root/build/bin}"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
seconds="${1:-}"
start_x 1024x768x24

# Runs until the show ends (or SECONDS of show have passed, then a key), then prints the
# frames a second from a file of swap times in seconds, one a line.
frames_per_second() {
  awk -v span="$seconds" 'NR == 1 { t0 = $1 } { t[NR] = $1 }
    END { from = t0 + 2; to = span ? from + span : t[NR]; n = 0
          for (i = 1; i <= NR; i++) if (t[i] >= from && t[i] <= to) n++
          printf "%.1f frames a second (%d frames in %.1f s)\n", n / (to - from), n, to - from }' "$1"
}
run_until_done() {
  if [ -n "$seconds" ]; then
    sleep $((seconds + 4))
    keys_to crap space
  fi
  wait_show 200
  [ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE"
}

# Linux: a counter preloaded in front of SDL's swap.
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
QV_SWAP_LOG="$OUT/fps-linux.txt" LD_PRELOAD="$OUT/swapcount.so" SDL_AUDIODRIVER=dummy "$QV_BIN_DIR/qorvelint" &
SHOW_PID=$!
dlg=$(wait_x_window Qorvelint)
sleep 0.5
# Storskärm and Ljud sit at 125,56 and 125,69 dialog units.
xdotool mousemove --window "$dlg" 194 96 click 1
xdotool mousemove --window "$dlg" 194 117 click 1
keys_to Qorvelint Return
wait_x_window crap >/dev/null
run_until_done
echo "Linux build: $(frames_per_second "$OUT/fps-linux.txt")"

# Windows under Wine.
WINEDEBUG=-all,+timestamp,trace+wgl wine "$WIN/qorvelint.exe" 2>"$OUT/fps-wine-trace.txt" &
SHOW_PID=$!
answer_dialog window silent
wait_x_window crap >/dev/null
run_until_done
awk -F: '/wglSwapBuffers/ { print $1 }' "$OUT/fps-wine-trace.txt" >"$OUT/fps-windows.txt"
echo "Windows build under Wine: $(frames_per_second "$OUT/fps-windows.txt")"
