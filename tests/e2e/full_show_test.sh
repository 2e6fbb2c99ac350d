#!/usr/bin/env bash
# Left alone, the show plays to its end with music (SDL's disk audio driver) and ends by
# itself after 142 s with exit code 0. Screenshots every few seconds land in build/e2e/.
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$OUT/full-show-audio.raw"

"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
click_in "$dlg" 194 96    # windowed, with sound
focus_key "$dlg" Return
wait_window crap >/dev/null
start=$(date +%s.%N)
# Scenes by the schedule: countdown, mirror floor, crystal trio, twisting column, cube
# lattice, tunnel and sphere, tentacle ball and text fall, mirror and crystal, end scene.
for t in 3 20 35 50 65 82 95 120 130; do
  now=$(date +%s.%N)
  delay=$(awk -v s="$start" -v n="$now" -v t="$t" 'BEGIN { d = s + t - n; print (d > 0 ? d : 0) }')
  sleep "$delay"
  kill -0 $pid 2>/dev/null || break
  screenshot "full-show-$(printf %03d "$t")s"
done
code=0; wait $pid || code=$?
elapsed=$(awk -v s="$start" -v n="$(date +%s.%N)" 'BEGIN { printf "%d", n - s }')
[ "$code" = 0 ] || fail "exit code $code"
[ "$elapsed" -ge 141 ] && [ "$elapsed" -le 170 ] || fail "the show took ${elapsed}s, want about 142"
audio=$(stat -c %s "$OUT/full-show-audio.raw")
[ "$audio" -ge $((44100 * 4 * 130)) ] || fail "only $audio bytes of sound reached the device"
echo "the show ended by itself after ${elapsed}s with exit code 0; $audio bytes of sound played"
