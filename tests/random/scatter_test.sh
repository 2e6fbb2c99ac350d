#!/usr/bin/env bash
# The tentacle ball and the text fall under Wine look as on Linux: both scatter their
# geometry from the scenes' own random sequence, so the Windows build's frames at two
# moments of each scene (89 and 93 s, 103 and 107 s; both scenes run from 85 s) must be the
# Linux renderer's. The show runs in a 320 x 240 window without sound; at each moment it is
# stopped (SIGSTOP), the screen taken and the show let go on. Wine's trace gives every frame
# the Windows build drew with its show time, and qv-replay-frames draws the Linux side at
# those same times, trails included. Both are llvmpipe, through GLX and through EGL: the
# frames agree to 75 dB and more, where a different scatter comes out under 25 dB. The screen
# may still show the frame before the last swap (the stop can fall inside a swap), so the
# nearer of the two counts.
#   QV_SCATTER_EXE=path/to/qorvelint.exe runs another build of the show.
# shellcheck source=../windows/lib.sh
. "$(dirname "$0")/../windows/lib.sh"
moments=(89 93 103 107)
min_db=40
[ -x "$QV_BIN_DIR/qv-replay-frames" ] || fail "no $QV_BIN_DIR/qv-replay-frames: run scripts/build"
start_x 1024x768x24
left=$(((1024 - 320) / 2)) top=$(((768 - 240) / 2))
# Wine's trace gives each buffer swap with its time and, through a relay of the clock the show
# reads (winmm.timeGetTime, once as the show starts and once before every frame), the exact
# show time of every frame. Its times are seconds of a monotonic clock, near /proc/uptime's (a
# fraction of a second apart): the moments' frames are found by the stops, the longest gaps
# between swaps within a second of when they were made.
uptime_s() { awk '{ print $1 }' /proc/uptime; }
relay_key='HKCU\Software\Wine\Debug'
wine reg add "$relay_key" /v RelayInclude /d winmm.timeGetTime /f >/dev/null 2>&1 || fail "cannot set Wine's relay"
AT_EXIT+=("wine reg delete '$relay_key' /v RelayInclude /f >/dev/null 2>&1")

WINEDEBUG=-all,+timestamp,+relay,trace+wgl wine "${QV_SCATTER_EXE:-$WIN/qorvelint.exe}" \
  >"$OUT/scatter-stdout.txt" 2>"$OUT/scatter-trace.txt" &
SHOW_PID=$!
answer_dialog window silent item 1
catch_loading scatter-loading-15 $((left + 272)) $((top + 206)) "255 255 255" $((left + 32)) $((top + 206)) "255 0 0" ||
  fail "never caught the last loading frame"
start=$(uptime_s)
stops=()
for m in "${moments[@]}"; do
  sleep "$(awk -v s="$start" -v n="$(uptime_s)" -v m="$m" 'BEGIN { w = s + 0.1 + m - n; print (w > 0 ? w : 0) }')"
  kill -STOP "$SHOW_PID"
  stops+=("$(uptime_s)")
  screenshot "scatter-$m-screen"
  sleep 0.5
  kill -CONT "$SHOW_PID"
  convert "$OUT/scatter-$m-screen.png" -crop "320x240+$left+$top" +repage "$OUT/scatter-$m-windows.png"
done
keys_to crap space
wait_show 10
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after a key"

# Each swap's trace time and the clock the frame read before it (ms); then the frames to draw:
# each moment's frame (the last swap before its stop) with the second of frames before it (ten
# at least), at their show times in ms.
awk -F: '
  function hex(h,   i, v) { v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", tolower(substr(h, i, 1))) - 1; return v }
  /timeGetTime\(\) retval=/ { sub(/.*retval=/, ""); previous = read; read = hex(substr($0, 1, 8)) }
  /wglSwapBuffers/ { print $1, read, previous }' "$OUT/scatter-trace.txt" >"$OUT/scatter-swaps.txt"
awk -v start="$start" -v stops="${stops[*]}" -v moments="${moments[*]}" '
  # the swap before the longest gap within a second of time t
  function before_stop(t,   i, best, gap) {
    best = 0; gap = 0
    for (i = 1; i < n; i++)
      if (s[i] > t - 1 && s[i] < t + 1 && s[i + 1] - s[i] > gap) { gap = s[i + 1] - s[i]; best = i }
    return best
  }
  { s[++n] = $1; read[n] = $2; previous[n] = $3 }
  END {
    first_show = before_stop(start) + 1
    if (first_show < 2 || first_show > n) exit 1
    # the first show frame read the clock just after the show started it
    origin = previous[first_show]
    k = split(stops, stop, " "); split(moments, moment, " ")
    for (j = 1; j <= k; j++) {
      last = before_stop(stop[j])
      if (last < first_show + 12) exit 1
      first = last
      while (first > first_show + 1 && (read[last] - read[first - 1] < 1000 || last - first < 10)) first--
      for (i = first; i <= last; i++) {
        ms = read[i] - origin
        print ms (i == last ? " m" moment[j] : i == last - 1 ? " m" moment[j] "-before" : "")
      }
    }
  }' "$OUT/scatter-swaps.txt" >"$OUT/scatter-frames.txt" ||
  fail "Wine's trace has too few swaps after the loading screen ($OUT/scatter-trace.txt)"
ref="$OUT/scatter-linux"
rm -rf "$ref" && mkdir -p "$ref"
"$QV_BIN_DIR/qv-replay-frames" 320 240 "$ref" <"$OUT/scatter-frames.txt" >"$OUT/scatter-replay.txt" 2>&1 ||
  fail "qv-replay-frames failed ($OUT/scatter-replay.txt)"

report="" status=0
for m in "${moments[@]}"; do
  db=0
  for frame in "$ref/m$m.png" "$ref/m$m-before.png"; do
    [ -f "$frame" ] || continue
    d=$(compare -metric PSNR "$OUT/scatter-$m-windows.png" "$frame" null: 2>&1 || true)
    [ "$d" = inf ] && d=99
    awk -v a="$d" -v b="$db" 'BEGIN { exit !(a > b) }' && db=$d
  done
  at=$(awk -v m="m$m" '$2 == m { printf "%.3f", $1 / 1000 }' "$OUT/scatter-frames.txt")
  report+="$m s (frame at $at s): $db dB; "
  awk -v a="$db" -v min="$min_db" 'BEGIN { exit !(a >= min) }' || status=1
done
echo "the Windows build's frames against the Linux renderer's at the same frame times: ${report%; }"
[ $status = 0 ] || fail "a frame is under $min_db dB from the Linux one ($OUT/scatter-*-windows.png, $ref)"
echo "the tentacle ball and the text fall under Wine match Linux within $min_db dB"
