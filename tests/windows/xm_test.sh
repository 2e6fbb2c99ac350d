#!/usr/bin/env bash
# qorvelint-xm.exe under Wine against the Linux qorvelint-xm: --wav writes the same bytes for
# the show's song and every song of the corpus, --info says the same, also for a file named
# in Japanese and Swedish letters, and playing a song
# sends it to the sound card (Wine's ALSA driver, into a file) sample for sample.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
xm_exe() { wine "$WIN/qorvelint-xm.exe" "$@"; }

songs=("$QV_SOURCE_DIR/assets/song.xm" "$QV_SOURCE_DIR"/tests/corpus/xm/songs/*.xm)
[ ${#songs[@]} -gt 1 ] || fail "no songs in tests/corpus/xm/songs"
for song in "${songs[@]}"; do
  name=$(basename "$song" .xm)
  "$QV_BIN_DIR/qorvelint-xm" "$song" --wav "$OUT/xm-$name-linux.wav" >/dev/null
  xm_exe "$song" --wav "$OUT/xm-$name-windows.wav" >/dev/null || fail "$name: qorvelint-xm.exe failed"
  cmp "$OUT/xm-$name-linux.wav" "$OUT/xm-$name-windows.wav" || fail "$name: the two renders differ"
  "$QV_BIN_DIR/qorvelint-xm" --info "$song" | grep -v '^file:' >"$OUT/xm-$name-info-linux.txt"
  xm_exe --info "$song" | tr -d '\r' | grep -v '^file:' >"$OUT/xm-$name-info-windows.txt"
  diff "$OUT/xm-$name-info-linux.txt" "$OUT/xm-$name-info-windows.txt" || fail "$name: --info differs"
  echo "$name: $(stat -c %s "$OUT/xm-$name-windows.wav") bytes, the same on both"
  [ "$name" = song ] || rm -f "$OUT/xm-$name-linux.wav" "$OUT/xm-$name-windows.wav"
done

# A file name in no single-byte code page (Japanese and Swedish letters and a space), for
# reading and for writing: the same render and the same description as under its own name.
named="$OUT/曲 åäö.xm"
cp "$QV_SOURCE_DIR/assets/song.xm" "$named"
rm -f "$OUT/ut åäö 曲.wav"
xm_exe "$named" --wav "$OUT/ut åäö 曲.wav" >/dev/null || fail "qorvelint-xm.exe cannot render \"$named\""
cmp "$OUT/xm-song-linux.wav" "$OUT/ut åäö 曲.wav" || fail "the render under a Japanese and Swedish name differs"
xm_exe --info "$named" | tr -d '\r' >"$OUT/xm-named-info.txt" || fail "qorvelint-xm.exe --info cannot open \"$named\""
grep -q '^file:.*曲 åäö\.xm$' "$OUT/xm-named-info.txt" || fail "--info names the file as: $(grep '^file:' "$OUT/xm-named-info.txt")"
grep -v '^file:' "$OUT/xm-named-info.txt" | diff "$OUT/xm-song-info-linux.txt" - || fail "--info under a Japanese and Swedish name differs"
echo "\"曲 åäö.xm\": --info and --wav (to \"ut åäö 曲.wav\") as under its own name"

# Played live through waveOut: the first two seconds reach the sound card as rendered.
raw="$OUT/xm-play.raw"
sound_to "$raw"
xm_exe "$QV_SOURCE_DIR/assets/song.xm" --seconds 4 >"$OUT/xm-play.txt" || fail "playing failed"
want=$((44100 * 4 * 2))
bytes=$(stat -c %s "$raw" 2>/dev/null || echo 0)
[ "$bytes" -ge "$want" ] || fail "only $bytes bytes reached the sound card"
same_sound "$raw" "$OUT/xm-song-linux.wav" $((44100 * 2)) || fail "the sound card did not get the song as rendered"
echo "${#songs[@]} songs render byte for byte as on Linux; played live, the first 2 s reach the sound card unchanged"
