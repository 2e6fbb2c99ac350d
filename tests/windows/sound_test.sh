#!/usr/bin/env bash
# The show with sound under Wine: what waveOut hands to the sound card (Wine's ALSA driver,
# into a file) is the song from its first sample, exactly as the Linux qorvelint-xm renders it.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
raw="$OUT/show-audio.raw"
sound_to "$raw"

start_show
answer_dialog window
wait_x_window crap >/dev/null
# The device plays at its own pace into the file; three seconds of the song are wanted.
want=$((44100 * 4 * 3))
for _ in $(seq 1 150); do
  [ "$(stat -c %s "$raw" 2>/dev/null || echo 0)" -ge $((want * 4 / 3)) ] && break
  sleep 0.2
done
keys_to crap Escape
wait_show 10
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE"

bytes=$(stat -c %s "$raw" 2>/dev/null || echo 0)
[ "$bytes" -ge "$want" ] || fail "only $bytes bytes reached the sound card"
"$QV_BIN_DIR/qorvelint-xm" "$QV_SOURCE_DIR/assets/song.xm" --wav "$OUT/song-start.wav" --seconds 4 >/dev/null
same_sound "$raw" "$OUT/song-start.wav" $((44100 * 3)) ||
  fail "the sound card did not get the song as qorvelint-xm renders it"
echo "$bytes bytes reached the sound card; its first 3 s equal qorvelint-xm's render sample for sample"
