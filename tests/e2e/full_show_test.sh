#!/usr/bin/env bash
# Left alone, the show plays to its end with music (SDL's disk audio driver) and ends by
# itself after 142 s with exit code 0; and what it played is right:
# - the sound that reached the device is the song as `qorvelint-xm --wav` renders it, sample
#   for sample from its first sound to the show's end;
# - the window around seven moments inside scenes matches the golden frames of the off-screen
#   renderer at those moments (tests/golden/show_*.png, 320 x 240, which is the size chosen).
# The recorded frames land in build/e2e/.
#
# The show's clock is the wall clock from the first frame, and the song starts on that frame,
# so the first sound in the device's file marks show time 0 (to within one of the driver's
# buffers). A frame on the screen cannot be caught at an exact show time, so the window is
# recorded for a little more than a second around each moment and the best frame counts. The
# real-time run also draws far fewer frames than the goldens' 60 a second (so its trails
# differ), and scenes move: hence a comparison of coarse pictures with a PSNR threshold, and a
# margin over every other moment's golden frame, rather than equality.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
raw="$OUT/full-show-audio.raw"
rm -f "$raw" "$OUT"/full-show-*.png
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw"
min_psnr=16 margin=5
bytes_per_second=$((44100 * 4))

now() { date +%s.%N; }
"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
click_in "$dlg" 60 $((24 + 18 + 9))   # "320 x 240", the second line of the list
click_in "$dlg" 194 96                # windowed; "Ljud" stays checked
focus_key "$dlg" Return
win=$(wait_window crap 30)
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 320 ] && [ "$HEIGHT" = 240 ] || fail "the show window is ${WIDTH}x${HEIGHT}, want 320x240"
wx=$X wy=$Y

# Show time 0: the moment the device's file first holds a sample that is not silence, less
# the sound already written after it.
start=""
for _ in $(seq 1 3000); do
  first=$(cmp "$raw" /dev/zero 2>/dev/null | awk '{ sub(",", "", $5); print $5; exit }' || true)
  if [ -n "$first" ]; then
    size=$(stat -c %s "$raw")
    start=$(awk -v t="$(now)" -v s="$size" -v f="$first" -v r=$bytes_per_second 'BEGIN { printf "%.3f", t - (s - f) / r }')
    break
  fi
  kill -0 $pid 2>/dev/null || fail "the show ended before any sound reached the device"
  sleep 0.02
done
[ -n "$start" ] || fail "no sound reached the device"

# shot T: the window recorded by ffmpeg for 1.2 s around show time T, as many frames as it can
# grab (full-show-T-NN.png). ffmpeg takes about 0.4 s to start recording: it starts 1 s early.
shot() {
  local t="$1" delay
  delay=$(awk -v s="$start" -v n="$(now)" -v t="$t" 'BEGIN { d = s + t - 1.0 - n; print (d > 0 ? d : 0) }')
  sleep "$delay"
  kill -0 $pid 2>/dev/null || return 0
  ffmpeg -nostdin -loglevel error -f x11grab -draw_mouse 0 -framerate 15 -video_size 320x240 -i "$DISPLAY+$wx,$wy" -t 1.2 \
    "$OUT/full-show-$t-%02d.png" || true
}
# Inside the mirror floor, the twisting column under the title, the cube lattice, the tunnel
# with the sphere, the tentacle ball with the falling text, the mirror and crystals, and the end
# scene. The crystal trio at 35 s is left out: the crystals come back at 120 s, and at this
# coarseness its golden frame is within 19 dB of that one's, too near to tell them apart.
moments=(020 042.5 065 082 095 120 126)
for m in "${moments[@]}"; do
  shot "$m"
done
code=0; wait $pid || code=$?
elapsed=$(awk -v s="$start" -v n="$(now)" 'BEGIN { printf "%d", n - s }')
[ "$code" = 0 ] || fail "exit code $code"
[ "$elapsed" -ge 141 ] && [ "$elapsed" -le 170 ] || fail "the show took ${elapsed}s, want about 142"

# The sound: from the song's first sound in both, byte for byte, for as long as the device
# played (the show closes the device at its end, so the file is the song up to there).
bytes=$(stat -c %s "$raw")
lead_raw=$(( (first - 1) / 4 * 4 ))
played=$((bytes - lead_raw))
# SDL's disk driver sleeps a buffer's length after writing each, so it falls behind the wall
# clock: 128 to 136 s of sound in the 142 s on a loaded machine.
[ "$played" -ge $((bytes_per_second * 120)) ] || fail "only $played bytes of the song reached the device"
ref="$OUT/full-show-song.wav"
"$BIN/qorvelint-xm" "$QV_SOURCE_DIR/assets/song.xm" --wav "$ref" --seconds 160 >/dev/null
ref_first=$(cmp -i 44:0 "$ref" /dev/zero 2>/dev/null | awk '{ sub(",", "", $5); print $5; exit }' || true)
[ -n "$ref_first" ] || fail "qorvelint-xm rendered only silence"
# Both files lined up at the whole frame that holds their first non-zero byte.
lead_ref=$(( (ref_first - 1) / 4 * 4 ))
cmp -n "$played" "$raw" "$ref" "$lead_raw" $((44 + lead_ref)) ||
  fail "the device did not get the song as qorvelint-xm renders it"
echo "sound: $played bytes ($((played / bytes_per_second)) s) from the first sound on, equal to qorvelint-xm's render"

# The pictures, compared at 16 x 12 (area averages): what the real-time run cannot reproduce
# (a moving edge a few pixels off, trails of fewer frames) averages out, what a scene draws
# does not. The best frame of each recording must reach a PSNR of $min_psnr dB against its
# moment's golden frame, and be nearer to it by $margin dB than to black or to the golden frame
# of any other moment. (Measured here, five runs: 19.6 to 56 dB against its own, at most
# 18.3 dB against another; the mirror floor at 20 s and the column at 42.5 s, both quick to
# move, are the lowest.)
small() { convert "$1" -alpha off -resize '16x12!' "$2"; }
psnr() { local p; p=$(compare -metric PSNR "$1" "$2" null: 2>&1 || true); [ "$p" = inf ] && p=99; echo "$p"; }
convert -size 16x12 xc:black "$OUT/full-show-small-black.png"
for g in "$QV_SOURCE_DIR"/tests/golden/show_*.png; do
  n=${g##*/show_}
  small "$g" "$OUT/full-show-small-golden-${n%s.png}.png"
done
for m in "${moments[@]}"; do
  own="$OUT/full-show-small-golden-$m.png"
  best="" best_at=""
  for f in "$OUT"/full-show-"$m"-[0-9][0-9].png; do
    [ -e "$f" ] || continue
    small "$f" "$OUT/full-show-small-shot.png"
    p=$(psnr "$OUT/full-show-small-shot.png" "$own")
    if [ -z "$best" ] || awk -v a="$p" -v b="$best" 'BEGIN { exit !(a > b) }'; then
      best=$p best_at=${f##*-}
      cp "$OUT/full-show-small-shot.png" "$OUT/full-show-small-best.png"
    fi
  done
  [ -n "$best" ] || fail "no frame recorded around $m s"
  nearest="" nearest_p=""
  for other in "$OUT"/full-show-small-black.png "$OUT"/full-show-small-golden-*.png; do
    [ "$other" = "$own" ] && continue
    p=$(psnr "$OUT/full-show-small-best.png" "$other")
    if [ -z "$nearest_p" ] || awk -v a="$p" -v b="$nearest_p" 'BEGIN { exit !(a > b) }'; then
      nearest_p=$p nearest=${other##*/full-show-small-}
    fi
  done
  echo "at $m s: PSNR $best dB against show_${m}s.png (frame ${best_at%.png} of its recording); next nearest ${nearest%.png} at $nearest_p dB"
  awk -v p="$best" -v n="$nearest_p" -v m="$min_psnr" -v d="$margin" 'BEGIN { exit !(p >= m && p >= n + d) }' ||
    fail "the window around $m s does not show what show_${m}s.png shows ($best dB; ${nearest%.png} $nearest_p dB)"
done
echo "the show ended by itself after ${elapsed}s with exit code 0"
