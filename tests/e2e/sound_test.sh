#!/usr/bin/env bash
# The show with sound through SDL's disk audio driver: what reaches the "sound card" is
# the song from its first sample, exactly as qorvelint-xm renders it.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
raw="$OUT/show-audio.raw"
rm -f "$raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw"

"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
click_in "$dlg" 194 96    # windowed; "Ljud" stays checked
focus_key "$dlg" Return
win=$(wait_window crap)
sleep 6
screenshot "show-with-sound"
focus_key "$win" Escape
code=0; wait $pid || code=$?
[ "$code" = 0 ] || fail "exit code $code"

bytes=$(stat -c %s "$raw")
want=$((44100 * 4 * 3))    # three seconds of the song
[ "$bytes" -ge "$want" ] || fail "only $bytes bytes reached the device"
"$BIN/qorvelint-xm" "$QV_SOURCE_DIR/assets/song.xm" --wav "$OUT/song-start.wav" --seconds 3 >/dev/null
# The device plays silence while it waits for the song: line the two up at the first sound.
first_sound() { od -An -v -tu1 -w1 -j "$2" "$1" | awk 'NF && $1 != 0 { print NR - 1; exit }' || true; }
lead_raw=$(first_sound "$raw" 0)
lead_wav=$(first_sound "$OUT/song-start.wav" 44)
skip=$(( (lead_raw - lead_wav) / 4 * 4 ))
[ "$skip" -ge 0 ] || fail "the device's sound starts before the song's"
cmp -n $((want - lead_wav)) "$raw" "$OUT/song-start.wav" "$skip" 44 ||
  fail "the device did not get the song as qorvelint-xm renders it"
echo "$bytes bytes reached the device ($skip of silence first); 3 s of it match qorvelint-xm's render"
