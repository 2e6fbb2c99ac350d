#!/usr/bin/env bash
# qorvelint-capture end to end. Usage: capture_test.sh full_capture|range_capture|errors_and_interrupt
set -euo pipefail
BIN="${QV_BIN_DIR:?}"
SRC="${QV_SOURCE_DIR:?}"
OUT="${QV_OUT:?}/$1"
rm -rf "$OUT"; mkdir -p "$OUT"
cap="$BIN/qorvelint-capture"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Raw 16-bit stereo PCM of a media file's sound.
pcm() { ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1" -f s16le -acodec pcm_s16le "$2"; }
# PSNR in dB between a video frame at a time and a PNG.
psnr_at() {
  ffmpeg -nostdin -hide_banner -loglevel error -y -ss "$2" -i "$1" -frames:v 1 "$OUT/at-$2.png"
  compare -metric PSNR "$OUT/at-$2.png" "$3" null: 2>&1 || true
}

case "$1" in
full_capture)
  # The whole show at 320 x 240 into Matroska (lossless FLAC sound).
  "$cap" --width 320 --height 240 "$OUT/show.mkv" 2>"$OUT/progress.txt" || fail "capture failed: $(tail -c 300 "$OUT/progress.txt")"
  probe=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels \
          -show_entries format=duration -of compact "$OUT/show.mkv")
  echo "$probe"
  has() { echo "$probe" | grep "codec_type=$1" | tr '|' '\n' | grep -qx "$2"; }
  for f in codec_name=h264 width=320 height=240 r_frame_rate=60/1; do has video "$f" || fail "video: want $f"; done
  for f in codec_name=flac sample_rate=44100 channels=2; do has audio "$f" || fail "sound: want $f"; done
  duration=$(echo "$probe" | sed -n 's/.*duration=\([0-9.]*\).*/\1/p' | tail -1)
  awk -v d="$duration" 'BEGIN { exit !(d > 141.5 && d < 142.5) }' || fail "duration $duration, want about 142 s"
  # Frames match the golden frames of the same moments (H.264 is lossy: judge by PSNR).
  for m in 020:20 065:65 126:126; do
    p=$(psnr_at "$OUT/show.mkv" "${m#*:}" "$SRC/tests/golden/show_${m%%:*}s.png")
    echo "frame at ${m#*:} s: PSNR $p dB against the golden frame"
    awk -v p="$p" 'BEGIN { exit !(p + 0 >= 30 || p == "inf") }' || fail "frame at ${m#*:} s differs from its golden frame (PSNR $p)"
  done
  # The sound is the song as qorvelint-xm renders it, sample for sample, wrap included.
  pcm "$OUT/show.mkv" "$OUT/show.pcm"
  "$BIN/qorvelint-xm" "$SRC/assets/song.xm" --wav "$OUT/song.wav" --seconds 142 >/dev/null
  cmp "$OUT/show.pcm" "$OUT/song.wav" 0 44 || fail "the captured sound differs from qorvelint-xm's render"
  [ "$(stat -c %s "$OUT/show.pcm")" = $((142 * 44100 * 4)) ] || fail "the sound is not 142 s long"
  echo "full capture: video, frames and sound as expected"
  ;;
range_capture)
  # Frames from 42 to 43 s written alone equal the same frames of a capture from the start.
  "$cap" --width 320 --height 240 --from 42 --to 43 "$OUT/range" 2>/dev/null || fail "range capture failed"
  "$cap" --width 320 --height 240 --to 43 "$OUT/prefix" 2>/dev/null || fail "prefix capture failed"
  n=$(ls "$OUT/range" | grep -c '\.png$')
  [ "$n" = 60 ] || fail "range capture wrote $n frames, want 60"
  for i in $(seq 0 59); do
    a=$(printf '%06d.png' "$i"); b=$(printf '%06d.png' $((2520 + i)))
    cmp -s "$OUT/range/$a" "$OUT/prefix/$b" || fail "range frame $i differs from frame $((2520 + i)) of the prefix capture"
  done
  # And its sound is that second of the song.
  bytes=$((44100 * 4))
  cmp -n "$bytes" "$OUT/range/audio.wav" "$OUT/prefix/audio.wav" 44 $((44 + 42 * bytes)) || fail "the range's sound is not the song's 42nd second"
  echo "range capture: 60 frames and one second of sound identical to the full run's"
  ;;
errors_and_interrupt)
  expect() { # expect CODE PATTERN -- command...
    local want="$1" pattern="$2"; shift 3
    local code=0; "$@" >"$OUT/out.txt" 2>&1 || code=$?
    [ "$code" = "$want" ] || fail "'$*' exited $code, want $want: $(cat "$OUT/out.txt")"
    grep -q -- "$pattern" "$OUT/out.txt" || fail "'$*' did not say '$pattern': $(cat "$OUT/out.txt")"
  }
  expect 0 "usage: qorvelint-capture" -- "$cap" --help
  expect 2 "no output given" -- "$cap"
  expect 2 "unknown option --speed" -- "$cap" --speed 2 "$OUT/x.mp4"
  expect 2 "bad value for --fps" -- "$cap" --fps 0 "$OUT/x.mp4"
  expect 2 "bad value for --width" -- "$cap" --width abc "$OUT/x.mp4"
  expect 2 "must come after --from" -- "$cap" --from 50 --to 40 "$OUT/x.mp4"
  expect 2 "must end in .mp4 or .mkv" -- "$cap" "$OUT/x.avi"
  expect 1 "cannot write /nonexistent" -- "$cap" /nonexistent/dir/x.mp4
  expect 1 "apt-get install ffmpeg" -- env PATH=/nonexistent "$cap" "$OUT/x.mp4"
  # Without Mesa's EGL vendor library, or without its GL drivers, the message names the package.
  mkdir -p "$OUT/empty"
  expect 1 "install the Debian package libegl-mesa0" -- env __EGL_VENDOR_LIBRARY_DIRS="$OUT/empty" "$cap" --to 1 "$OUT/x.mp4"
  expect 1 "install the Debian package libgl1-mesa-dri" -- env LIBGL_DRIVERS_PATH="$OUT/empty" "$cap" --to 1 "$OUT/x.mp4"
  grep -q "^ERROR: error [0-9]* (lasterror)$" "$OUT/out.txt" && grep -qx "Failed to Create OpenGL Rendering Context." "$OUT/out.txt" ||
    fail "no GL: want the context failure's message: $(cat "$OUT/out.txt")"
  # Ctrl-C leaves a playable file of what was rendered.
  "$cap" --width 320 --height 240 "$OUT/cut.mp4" 2>/dev/null & pid=$!
  sleep 4
  kill -INT $pid
  code=0; wait $pid || code=$?
  [ "$code" = 130 ] || fail "interrupted capture exited $code, want 130"
  probe=$(ffprobe -v error -show_entries stream=codec_type,nb_frames -of compact "$OUT/cut.mp4") || fail "the interrupted capture is not readable"
  echo "$probe" | grep -q "codec_type=video" && echo "$probe" | grep -q "codec_type=audio" || fail "the interrupted capture lacks picture or sound: $probe"
  echo "errors reported with the right exit codes; an interrupted capture is playable ($probe)"
  ;;
*) fail "unknown case $1" ;;
esac
