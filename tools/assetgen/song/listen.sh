#!/usr/bin/env bash
# Renders a song with the outside reference players (libxmp's xmp and libopenmpt's openmpt123)
# and prints the loudness figures the show needs, plus spectrograms to look at.
# Usage: listen.sh [song.xm] [output dir]   (defaults: assets/song.xm, /tmp/qv_song)
set -euo pipefail
song="${1:-assets/song.xm}"
out="${2:-/tmp/qv_song}"
mkdir -p "$out"
xmp -o "$out/xmp.wav" "$song" >/dev/null 2>&1
cp "$song" "$out/song.xm"
openmpt123 --quiet --samplerate 44100 --render --force "$out/song.xm" >/dev/null 2>&1
sox "$out/song.xm.wav" -b 16 "$out/openmpt.wav" 2>/dev/null
for f in xmp openmpt; do
  echo "== $f"
  sox "$out/$f.wav" -n stats 2>&1 | grep -E "DC offset|Pk lev|RMS lev|Length"
  before=$(sox "$out/$f.wav" -n trim 13 1 stats 2>&1 | awk '/RMS lev/ {print $4}')
  after=$(sox "$out/$f.wav" -n trim 14 1 stats 2>&1 | awk '/RMS lev/ {print $4}')
  echo "RMS 13-14 s: $before dB, 14-15 s: $after dB"
  sox "$out/$f.wav" -n remix 1,2 spectrogram -x 1370 -y 300 -z 80 -t "$f" -o "$out/$f.png"
done
echo "spectrograms: $out/xmp.png $out/openmpt.png"
