#!/usr/bin/env bash
# Left alone, the show plays to its end with music (SDL's disk audio driver) and ends by
# itself after 142 s with exit code 0; and what it played is right:
# - the sound that reached the device is the song as `qorvelint-xm --wav` renders it, sample
#   for sample from its first sound to the show's end;
# - the window, recorded around seven moments inside scenes, shows the show's frames at the
#   moments the sound says: every recorded picture is, to the pixel as a rule, a frame that
#   was on the screen when the picture was taken, as the off-screen renderer draws it.
# The recorded pictures, and the frames drawn again beside them, land in build/e2e/.
#
# The show's clock is the wall clock from the first frame, and the song starts on that frame,
# so the song's first sound in the device's file marks show time 0 (to within one of the
# driver's buffers, and late by the time the player takes to render its first two seconds
# before it starts the device). How many frames the show draws depends on the machine, and
# every frame fades the last, so its trails do too: the show writes the time of every frame it
# draws (QV_FRAME_LOG), and qv-match-frames draws the show again off-screen with those same
# frame times, then finds the frame each recorded picture shows. A busy machine changes the
# frame rate (6 to 235 a second here), never what the window must show. It runs anywhere
# beside other tests; alone, a run takes about 2.5 minutes and the drawing again one more.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
raw="$OUT/full-show-audio.raw"
log="$OUT/full-show-frames.txt"
rm -f "$raw" "$OUT"/full-show-*.png "$OUT"/full-show-*.txt
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw"
bytes_per_second=$((44100 * 4))
min_psnr=45 slack=0.25

# The song as qorvelint-xm renders it: the reference for the sound, and where its first sound is.
ref="$OUT/full-show-song.wav"
"$BIN/qorvelint-xm" "$QV_SOURCE_DIR/assets/song.xm" --wav "$ref" --seconds 160 >/dev/null
ref_first=$(cmp -i 44:0 "$ref" /dev/zero 2>/dev/null | awk '{ sub(",", "", $5); print $5; exit }' || true)
[ -n "$ref_first" ] || fail "qorvelint-xm rendered only silence"
# Both files are lined up at the whole frame that holds their first non-zero byte.
lead_ref=$(( (ref_first - 1) / 4 * 4 ))

now() { date +%s.%N; }
QV_FRAME_LOG="$log" "$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
click_in "$dlg" 60 $((24 + 18 + 9))   # "320 x 240", the second line of the list
click_in "$dlg" 194 96                # windowed; "Ljud" stays checked
focus_key "$dlg" Return
win=$(wait_window crap 30)
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 320 ] && [ "$HEIGHT" = 240 ] || fail "the show window is ${WIDTH}x${HEIGHT}, want 320x240"
wx=$X wy=$Y

# Show time 0 on the wall clock: the moment the device's file first holds a sample that is not
# silence, less the sound already written after it, less where the song's first sound is.
start=""
for _ in $(seq 1 3000); do
  first=$(cmp "$raw" /dev/zero 2>/dev/null | awk '{ sub(",", "", $5); print $5; exit }' || true)
  if [ -n "$first" ]; then
    size=$(stat -c %s "$raw")
    start=$(awk -v t="$(now)" -v s="$size" -v f="$first" -v l="$lead_ref" -v r=$bytes_per_second \
      'BEGIN { printf "%.3f", t - (s - f) / r - l / r }')
    break
  fi
  kill -0 $pid 2>/dev/null || fail "the show ended before any sound reached the device"
  sleep 0.02
done
[ -n "$start" ] || fail "no sound reached the device"

# Inside the mirror floor, the twisting column under the title, the cube lattice, the tunnel
# with the sphere, the tentacle ball with the falling text, the mirror and crystals, and the end
# scene.
moments=(020 042.5 065 082 095 120 126)
# The window recorded by one ffmpeg from now to past the last moment, keeping only what it grabs
# within 0.6 s of a moment (full-show-NNN.png). x11grab stamps each picture with the wall-clock
# time (kept by -copyts) at which it asks the X server for it, and asks for the next only once
# it has it: a picture was taken between its stamp and the next (full-show-times.txt: NNN FROM
# UNTIL; on a busy machine the answer has come 0.34 s after the stamp). On a busy machine
# ffmpeg has taken 8 s to start; started now, it is recording long before 20 s.
select="" last_wall=0
for m in "${moments[@]}"; do
  read -r from to < <(awk -v s="$start" -v m="$m" 'BEGIN { printf "%.3f %.3f\n", s + m - 0.6, s + m + 0.6 }')
  select+="${select:+ + }between(t,$from,$to)"
  last_wall=$to
done
record=$(awk -v l="$last_wall" -v n="$(now)" 'BEGIN { printf "%.1f", l - n + 1 }')
ffmpeg -nostdin -loglevel info -f x11grab -draw_mouse 0 -framerate 15 -video_size 320x240 -t "$record" -i "$DISPLAY+$wx,$wy" \
  -copyts -fps_mode passthrough -vf "showinfo,select='$select',showinfo" "$OUT/full-show-%03d.png" 2>&1 |
  awk 'match($0, /pts: *[0-9]+/) { p = substr($0, RSTART, RLENGTH); sub(/pts: */, "", p) }
    /Parsed_showinfo_0/ && RSTART { all[++grabs] = p; at[p] = grabs }
    /Parsed_showinfo_2/ && RSTART { kept[++n] = p }
    END { for (i = 1; i <= n; i++) { j = at[kept[i]]
            printf "%03d %.6f %.6f\n", i, kept[i] / 1e6, (j < grabs ? all[j + 1] : kept[i] + 200000) / 1e6 } }' \
    >"$OUT/full-show-times.txt" &
recorder=$!
# The device's file size at each moment too: the device must get sound all through the show.
sizes=()
for m in "${moments[@]}"; do
  sleep "$(awk -v s="$start" -v n="$(now)" -v m="$m" 'BEGIN { d = s + m - n; print (d > 0 ? d : 0) }')"
  kill -0 $pid 2>/dev/null || break
  sizes+=("$(stat -c %s "$raw")")
done
code=0; wait $pid || code=$?
wait $recorder || fail "ffmpeg could not record the window"
elapsed=$(awk -v s="$start" -v n="$(now)" 'BEGIN { printf "%d", n - s }')
[ "$code" = 0 ] || fail "exit code $code"
[ "$elapsed" -ge 141 ] && [ "$elapsed" -le 170 ] || fail "the show took ${elapsed}s, want about 142"

# The sound: from the song's first sound in both, byte for byte, for as long as the device
# played (the show closes the device at its end, so the file is the song up to there).
bytes=$(stat -c %s "$raw")
lead_raw=$(( (first - 1) / 4 * 4 ))
played=$((bytes - lead_raw))
# SDL's disk driver sleeps a buffer's length after writing each, so it falls behind the wall
# clock, the more so the busier the machine (128 to 136 s of sound in the 142 s on a loaded
# machine, 116 s beside stress-ng): how much it took says little. What counts is that sound
# kept reaching it: more between each two moments recorded and after the last.
[ "${#sizes[@]}" = "${#moments[@]}" ] || fail "the show ended before ${moments[${#sizes[@]}]} s"
prev=$lead_raw
for i in "${!moments[@]}"; do
  [ "${sizes[$i]}" -gt "$prev" ] || fail "no sound reached the device between $prev and ${sizes[$i]} bytes, before ${moments[$i]} s"
  prev=${sizes[$i]}
done
[ "$bytes" -gt "$prev" ] || fail "no sound reached the device after ${moments[-1]} s"
cmp -n "$played" "$raw" "$ref" "$lead_raw" $((44 + lead_ref)) ||
  fail "the device did not get the song as qorvelint-xm renders it"
echo "sound: $played bytes ($((played / bytes_per_second)) s) from the first sound on, equal to qorvelint-xm's render"

# The pictures. The show must have written a time for every frame it drew, to its last, at or
# after 142 s.
[ -s "$log" ] || fail "the show wrote no frame times to $log"
frames=$(wc -l <"$log")
awk 'NR > 1 && $1 < prev { exit 1 } { prev = $1 } END { exit !(prev >= 142) }' "$log" ||
  fail "the frame times in $log do not run forward to 142 s"
echo "the show drew $frames frames ($(awk -v n="$frames" 'BEGIN { printf "%.1f", n / 142 }') a second)"
# Every recorded picture, with the show time (by the sound) at which it was taken.
pictures=()
while read -r n from until; do
  [ -e "$OUT/full-show-$n.png" ] || continue
  pictures+=("$OUT/full-show-$n.png@$(awk -v f="$from" -v u="$until" -v s="$start" 'BEGIN { printf "%.3f:%.3f", f - s, u - s }')")
done <"$OUT/full-show-times.txt"
[ "${#pictures[@]}" -gt 0 ] || fail "ffmpeg recorded nothing"
matches="$OUT/full-show-matches.txt"
"$BIN/qv-match-frames" "$log" 320 240 "$slack" "${pictures[@]}" >"$matches" || fail "qv-match-frames failed"
# Each picture must be, to $min_psnr dB or better, one of the frames that were on the screen
# when it was taken (give or take $slack s for where the sound puts show time 0; measured up
# to 0.06 s): equal as a rule,
# where 48 dB would be every pixel a level off and the frame after at 60 frames a second is
# 26 dB away. And each moment must have been recorded.
for m in "${moments[@]}"; do
  awk -v m="$m" '$2 - m >= -0.7 && $2 - m <= 0.7' "$matches" | awk -v m="$m" -v min_psnr="$min_psnr" '
    { n++; sub(".*/", "", $1)
      if ($6 < min_psnr) { bad = bad sprintf("\n  %s, taken from %.3f to %.3f s: %s dB from the frames then on the screen (the nearest, of %s s); the nearest frame within 3 s is of %s s, at %s dB", $1, $2, $3, $6, $4, $7, $8); next }
      if ($6 >= 99) equal++
      if (lo == "" || $6 < lo) lo = $6
      if (old == "" || $2 - $4 > old) old = $2 - $4
      off = $4 - $3 > $2 - $5 ? $4 - $3 : $2 - $5
      if (off > worst) worst = off }
    END {
      if (bad != "") { printf "FAIL: the window around %s s:%s\n", m, bad; exit 1 }
      if (!n) { printf "FAIL: nothing recorded around %s s\n", m; exit 1 }
      printf "at %s s: %d pictures, each a frame on the screen at the time (%d equal, the least %s dB; the oldest drawn %.3f s before; the clocks %.3f s apart at most)\n", m, n, equal, lo, old, worst }' ||
    fail "the window around $m s does not show the show's frames at the time (the frames drawn again: $OUT/full-show-NNN-replay.png)"
done
echo "the show ended by itself after ${elapsed}s with exit code 0"
