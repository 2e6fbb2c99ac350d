#!/usr/bin/env bash
# qorvelint-capture end to end.
# Usage: capture_test.sh full_capture|range_capture|exact_frames|encoder_options|errors_and_interrupt|failing_output|supersample|browser_colour
set -euo pipefail
BIN="${QV_BIN_DIR:?}"
SRC="${QV_SOURCE_DIR:?}"
OUT="${QV_OUT:?}/$1"
if mountpoint -q "$OUT/disk" 2>/dev/null; then umount "$OUT/disk"; fi # left by an interrupted run
rm -rf "$OUT"; mkdir -p "$OUT"
cap="$BIN/qorvelint-capture"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Raw 16-bit stereo PCM of a media file's sound.
pcm() { ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1" -f s16le -acodec pcm_s16le "$2"; }
# Pixels of two pictures that differ by more than a trace of rounding noise.
differing() { compare -metric AE -fuzz 1.5% "$1" "$2" null: 2>&1 || true; }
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
  n=$(find "$OUT/range" -maxdepth 1 -name '*.png' | wc -l)
  [ "$n" = 60 ] || fail "range capture wrote $n frames, want 60"
  for i in $(seq 0 59); do
    a=$(printf '%06d.png' "$i"); b=$(printf '%06d.png' $((2520 + i)))
    cmp -s "$OUT/range/$a" "$OUT/prefix/$b" || fail "range frame $i differs from frame $((2520 + i)) of the prefix capture"
  done
  # And its sound is that second of the song.
  bytes=$((44100 * 4))
  cmp -n "$bytes" "$OUT/range/audio.wav" "$OUT/prefix/audio.wav" 44 $((44 + 42 * bytes)) || fail "the range's sound is not the song's 42nd second"
  # Each frame is its own moment's picture (the golden frames of the show test), not a neighbour's:
  # frames read back late must still be written under their own number.
  for m in 1200:show_020s 2550:show_042.5s; do
    f="$OUT/prefix/$(printf '%06d.png' "${m%%:*}")"; g="$SRC/tests/golden/${m#*:}.png"
    d=$(differing "$f" "$g"); [ "$d" -le 153 ] || fail "frame ${m%%:*} differs from ${m#*:} in $d pixels"
    for n in $((${m%%:*} - 1)) $((${m%%:*} + 1)); do
      d=$(differing "$OUT/prefix/$(printf '%06d.png' "$n")" "$g")
      [ "$d" -gt 153 ] || fail "frame $n looks like ${m#*:} too: the fixture cannot tell neighbours apart"
    done
  done
  echo "range capture: 60 frames and one second of sound identical to the full run's; frames 1200 and 2550 are their golden frames"
  ;;
exact_frames)
  # The read-back without pixel buffer objects (Mesa told to offer GL 2.0 without the extension) and
  # the lossless video give the same pixels as the golden frame, frame for frame.
  env MESA_GL_VERSION_OVERRIDE=2.0 MESA_EXTENSION_OVERRIDE="-GL_ARB_pixel_buffer_object -GL_EXT_pixel_buffer_object" \
    "$cap" --width 320 --height 240 --from 20 --to 20.1 "$OUT/plain" 2>"$OUT/plain.txt" || fail "plain capture failed: $(tail -c 300 "$OUT/plain.txt")"
  grep -q "read-back: glReadPixels" "$OUT/plain.txt" || fail "the plain capture did not take the glReadPixels path: $(tail -c 300 "$OUT/plain.txt")"
  # Standard error is a file here: the progress comes as plain lines, the last one the final frame,
  # not as a bar redrawn with carriage returns.
  ! grep -q $'\r' "$OUT/plain.txt" || fail "the progress written to a file holds carriage returns"
  grep '^qorvelint-capture: frame' "$OUT/plain.txt" | tail -1 | grep -q '^qorvelint-capture: frame 1206/1206 ' ||
    fail "the progress written to a file does not end on frame 1206/1206: $(head -c 300 "$OUT/plain.txt")"
  "$cap" --lossless --width 320 --height 240 --from 20 --to 20.1 "$OUT/lossless.mkv" 2>"$OUT/lossless.txt" || fail "lossless capture failed: $(tail -c 300 "$OUT/lossless.txt")"
  grep -q "read-back: pixel buffer objects" "$OUT/lossless.txt" || fail "the lossless capture did not read back through pixel buffer objects"
  probe=$(ffprobe -v error -show_entries stream=codec_name -of compact "$OUT/lossless.mkv")
  echo "$probe" | grep -q "codec_name=ffv1" && echo "$probe" | grep -q "codec_name=flac" || fail "lossless: want FFV1 and FLAC: $probe"
  n=$(find "$OUT/plain" -maxdepth 1 -name '*.png' | wc -l)
  [ "$n" = 6 ] || fail "the plain capture wrote $n frames, want 6"
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$OUT/plain/%06d.png" -f rawvideo -pix_fmt rgb24 "$OUT/plain.rgb"
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$OUT/lossless.mkv" -f rawvideo -pix_fmt rgb24 "$OUT/lossless.rgb"
  cmp "$OUT/plain.rgb" "$OUT/lossless.rgb" || fail "the lossless video's frames differ from the plain read-back's"
  d=$(differing "$OUT/plain/000000.png" "$SRC/tests/golden/show_020s.png"); [ "$d" -le 153 ] || fail "the frame at 20 s differs from its golden frame in $d pixels"
  pcm "$OUT/lossless.mkv" "$OUT/lossless.pcm"
  cmp "$OUT/lossless.pcm" "$OUT/plain/audio.wav" 0 44 || fail "the lossless video's sound differs from the plain capture's"
  echo "exact frames: glReadPixels and pixel buffer objects, PNG and FFV1 give the same 6 frames, the first the golden one"
  ;;
encoder_options)
  # x264 writes its settings into the stream: the preset's own choices (ultrafast: no CABAC, one
  # reference; veryslow: CABAC, 16 references, subme 10) and the crf show that the options reach it.
  settings() { strings "$1" | grep -o 'options: .*' | tr ' ' '\n' | grep -E '^(cabac|ref|subme|crf)=' | paste -sd ' '; }
  for c in "default||cabac=0 ref=1 subme=0 crf=12.0" "veryslow|--preset veryslow --crf 23|cabac=1 ref=16 subme=10 crf=23.0"; do
    IFS='|' read -r name args want <<<"$c"
    # shellcheck disable=SC2086 # the options are words
    "$cap" --no-audio --width 160 --height 120 --to 0.5 $args "$OUT/$name.mp4" 2>/dev/null || fail "capture with '$args' failed"
    got=$(settings "$OUT/$name.mp4"); [ "$got" = "$want" ] || fail "'$args': x264 ran with '$got', want '$want'"
  done
  # --bench: the render-only pass and the capture of the same frames, both reported.
  "$cap" --bench --width 160 --height 120 --to 1 "$OUT/bench.mkv" 2>"$OUT/bench.txt" || fail "--bench failed: $(tail -c 300 "$OUT/bench.txt")"
  grep -q "render only: 60 frames in" "$OUT/bench.txt" && grep -q "capture: *60 frames in" "$OUT/bench.txt" &&
    grep -q "capture / render only: [0-9.]*$" "$OUT/bench.txt" || fail "--bench did not report both passes: $(tail -c 400 "$OUT/bench.txt")"
  echo "encoder options: presets and crf reach x264; --bench reports both passes"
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
  expect 2 "unknown preset 'quick'" -- "$cap" --preset quick "$OUT/x.mp4"
  expect 2 "bad value for --crf" -- "$cap" --crf 52 "$OUT/x.mp4"
  expect 2 "needs a .mkv output" -- "$cap" --lossless "$OUT/x.mp4"
  expect 2 "takes no --preset or --crf" -- "$cap" --lossless --crf 10 "$OUT/x.mkv"
  # No GL driver: the package to install is named, and nothing is left behind.
  mkdir -p "$OUT/empty"
  expect 1 "install the Debian package libegl-mesa0" -- env __EGL_VENDOR_LIBRARY_DIRS="$OUT/empty" "$cap" "$OUT/nogl.mp4"
  expect 1 "install the Debian package libgl1-mesa-dri" -- env LIBGL_DRIVERS_PATH="$OUT/empty" "$cap" "$OUT/nogl.mp4"
  grep -q "^ERROR: error [0-9]* (lasterror)$" "$OUT/out.txt" && grep -qx "Failed to Create OpenGL Rendering Context." "$OUT/out.txt" ||
    fail "no GL: want the context failure's message: $(cat "$OUT/out.txt")"
  expect 1 "install the Debian package libgl1-mesa-dri" -- env LIBGL_DRIVERS_PATH="$OUT/empty" "$cap" --bench "$OUT/nogl.mp4"
  # A directory of frames is made before GL is tried: it goes again with the refusal.
  expect 1 "install the Debian package libgl1-mesa-dri" -- env LIBGL_DRIVERS_PATH="$OUT/empty" "$cap" "$OUT/nogl-frames"
  expect 1 "install the Debian package libgl1-mesa-dri" -- env LIBGL_DRIVERS_PATH="$OUT/empty" "$cap" --bench "$OUT/nogl-frames"
  left=$(find "$OUT" -mindepth 1 -maxdepth 1 -name '*nogl*' -printf '%f\n')
  [ -z "$left" ] || fail "a capture without GL left files: $left"
  # Ctrl-C leaves a playable file of what was rendered, whether the signal reaches the capture
  # alone (kill -INT) or its whole process group, ffmpeg included, as a terminal sends it.
  for to in process group; do
    set -m # the background job gets a process group of its own, as in an interactive shell
    "$cap" --width 320 --height 240 "$OUT/cut-$to.mp4" 2>/dev/null & pid=$!
    set +m
    sleep 4
    if [ "$to" = group ]; then kill -INT -- -"$pid"; else kill -INT "$pid"; fi
    code=0; wait $pid || code=$?
    [ "$code" = 130 ] || fail "capture interrupted through its $to exited $code, want 130"
    probe=$(ffprobe -v error -show_entries stream=codec_type,nb_frames -of compact "$OUT/cut-$to.mp4") || fail "the capture interrupted through its $to is not readable"
    echo "$probe" | grep -q "codec_type=video" && echo "$probe" | grep -q "codec_type=audio" || fail "the capture interrupted through its $to lacks picture or sound: $probe"
    echo "interrupted through its $to: playable (${probe//$'\n'/ })"
  done
  # A killed ffmpeg, the picture's or the sound's: a clear error and exit 1, not a hang on a pipe
  # nobody reads.
  for which in picture.mkv sound.m4a; do
    "$cap" --width 320 --height 240 "$OUT/killed.mp4" >"$OUT/killed.txt" 2>&1 & pid=$!
    until ff=$(pgrep -P "$pid" -f "ffmpeg .*$which"); do
      kill -0 "$pid" 2>/dev/null || fail "the capture ended before the ffmpeg writing $which was seen"; sleep 0.1
    done
    kill -9 "$ff"
    code=0; wait $pid || code=$?
    [ "$code" = 1 ] || fail "capture whose ffmpeg writing $which was killed exited $code, want 1"
    grep -q "ffmpeg was killed by signal 9 (Killed); .*$which is not complete" "$OUT/killed.txt" ||
      fail "a killed ffmpeg writing $which was not reported: $(tail -c 300 "$OUT/killed.txt")"
  done
  # A run that fails at its first frame leaves nothing it made: here that frame cannot be written
  # (a directory stands in its name), and the audio.wav begun beside it goes too; the directory,
  # which was there before, stays.
  mkdir -p "$OUT/blocked/000000.png"
  code=0; "$cap" --width 160 --height 120 --to 0.1 "$OUT/blocked" >"$OUT/blocked.txt" 2>&1 || code=$?
  [ "$code" = 1 ] || fail "a capture whose first frame cannot be written exited $code, want 1"
  grep -q "cannot write .*000000.png" "$OUT/blocked.txt" || fail "the unwritable first frame was not named: $(tail -c 300 "$OUT/blocked.txt")"
  [ ! -e "$OUT/blocked/audio.wav" ] || fail "a capture that wrote no frame left its audio.wav"
  [ -d "$OUT/blocked/000000.png" ] || fail "a capture that wrote no frame removed what it did not make"
  echo "errors reported with the right exit codes; interrupted captures are playable; a killed ffmpeg is reported; a run with no frame leaves nothing"
  ;;
supersample)
  # At K = 2 and 3 a frame at 160 x 120 is the K x K box average of the frame drawn at K x the
  # size with one sample a pixel, as ImageMagick averages it; the same frame drawn at 160 x 120
  # directly is much further from it (its edges have one sample a pixel), so the comparison can
  # tell them apart. Equal up to a step of rounding here and there: the show's picture drawn into
  # a framebuffer object is not always bit for bit the pbuffer's.
  frame() { # frame DIR OPTIONS...: the frame at 20 s
    local dir="$1"; shift
    "$cap" --no-audio --from 20 --to 20.01 "$@" "$OUT/$dir" 2>"$OUT/$dir.txt" || fail "capture $* failed: $(tail -c 300 "$OUT/$dir.txt")"
    echo "$OUT/$dir/000000.png"
  }
  psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }
  one=$(frame one --width 160 --height 120)
  for k in 2 3; do
    big=$(frame "big$k" --width $((160 * k)) --height $((120 * k)))
    convert "$big" -filter box -resize 160x120 "$OUT/average$k.png"
    got=$(frame "k$k" --supersample "$k" --width 160 --height 120)
    grep -q "rendered at $((160 * k)) x $((120 * k)) ($k x $k samples a pixel)" "$OUT/k$k.txt" ||
      fail "--supersample $k: the summary does not give the size drawn at: $(tail -c 300 "$OUT/k$k.txt")"
    p=$(psnr "$got" "$OUT/average$k.png"); p1=$(psnr "$one" "$OUT/average$k.png")
    echo "--supersample $k: PSNR $p dB against ImageMagick's $k x $k average (one sample a pixel: $p1 dB)"
    awk -v p="$p" 'BEGIN { exit !(p == "inf" || p + 0 >= 45) }' || fail "--supersample $k is not the $k x $k average (PSNR $p)"
    awk -v p="$p1" 'BEGIN { exit !(p + 0 < 40) }' || fail "one sample a pixel is as close to the average as $k x $k (PSNR $p1)"
  done
  # K = 4 on Mesa is drawn at twice the size with 4 samples a pixel in the rotated pattern, which
  # serves the end scene's strands, thinner than a pixel, better than the 4 x 4 grid. Measured
  # against 64 samples a pixel (the frame drawn at 8 x the size, averaged by ImageMagick, kept in
  # 16 bits so that its rounding is not in the figures), at 160 x 120 and 126 s, two frames a
  # second to get there: one sample a pixel 32.2 dB, the 4 x 4 grid (ImageMagick's average of the
  # frame at 4 x the size) 45.8, K = 4 50.5.
  end_frame() { # DIR OPTIONS...: the frame at 126 s
    local dir="$1"; shift
    "$cap" --no-audio --fps 2 --from 126 --to 126.25 "$@" "$OUT/$dir" 2>"$OUT/$dir.txt" ||
      fail "capture $* failed: $(tail -c 300 "$OUT/$dir.txt")"
    echo "$OUT/$dir/000000.png"
  }
  convert "$(end_frame end8 --width 1280 --height 960)" -filter box -resize 160x120 -depth 16 "$OUT/end64.png"
  convert "$(end_frame end4 --width 640 --height 480)" -filter box -resize 160x120 -depth 16 "$OUT/endgrid.png"
  got=$(end_frame end_k4 --supersample 4 --width 160 --height 120)
  grep -q "rendered at 320 x 240 x 4 samples (16 samples a pixel)" "$OUT/end_k4.txt" ||
    fail "--supersample 4: the summary does not give the size and samples drawn at: $(tail -c 300 "$OUT/end_k4.txt")"
  p4=$(psnr "$got" "$OUT/end64.png"); pg=$(psnr "$OUT/endgrid.png" "$OUT/end64.png")
  p1=$(psnr "$(end_frame end_one --width 160 --height 120)" "$OUT/end64.png")
  echo "--supersample 4 at 126 s: PSNR $p4 dB against 64 samples a pixel (the 4 x 4 grid: $pg dB, one sample a pixel: $p1 dB)"
  awk -v a="$p4" -v b="$p1" 'BEGIN { exit !(a - b >= 15) }' || fail "--supersample 4 gains less than 15 dB over one sample a pixel"
  awk -v a="$p4" -v b="$pg" 'BEGIN { exit !(a - b >= 2) }' || fail "--supersample 4 is no nearer than the 4 x 4 grid ($p4 against $pg dB)"
  # K = 1 is the frame without the option, byte for byte.
  cmp "$(frame k1 --supersample 1 --width 160 --height 120)" "$one" || fail "--supersample 1 differs from no option"
  # A video through ffmpeg too; its size is the output's.
  "$cap" --no-audio --supersample 2 --width 160 --height 120 --to 0.2 "$OUT/k2.mp4" 2>/dev/null || fail "--supersample 2 to a video failed"
  size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$OUT/k2.mp4")
  [ "$size" = "160,120" ] || fail "--supersample 2 video is $size, want 160,120"
  # Bad factors, and a picture larger than the GL draws into, are refused before anything is drawn.
  for bad in 0 5 x 1.5; do
    code=0; "$cap" --supersample "$bad" "$OUT/bad.mp4" 2>"$OUT/bad.txt" || code=$?
    [ "$code" = 2 ] || fail "--supersample $bad exited $code, want 2"
    grep -q -- "--supersample" "$OUT/bad.txt" || fail "--supersample $bad: no message naming the option: $(cat "$OUT/bad.txt")"
  done
  # Nothing is left behind: no video, and no directory made for the frames (nor its parent).
  mkdir "$OUT/kept"
  for out in huge.mp4 huge/frames kept/frames/; do
    for bench in "" --bench; do
      code=0; "$cap" $bench --supersample 3 --width 8192 --height 240 "$OUT/$out" 2>"$OUT/huge.txt" || code=$?
      [ "$code" = 2 ] || fail "$bench --supersample 3 at 8192 wide exited $code, want 2"
      grep -q "drawn at 24576 x 720, larger than this GL can draw into" "$OUT/huge.txt" || fail "$bench 8192 x 3: $(cat "$OUT/huge.txt")"
      ! grep -q "frame" "$OUT/huge.txt" || fail "$bench 8192 x 3 drew frames before it was refused"
      [ ! -e "$OUT/$out" ] && [ ! -e "$OUT/huge" ] || fail "$bench 8192 x 3 to $out left $(cd "$OUT" && ls -d huge* kept/*)"
    done
  done
  [ -d "$OUT/kept" ] || fail "a refused run removed a directory it did not make"
  echo "supersample: K = 2, 3 average as ImageMagick's; K = 4 nearer 64 samples than the grid; K = 1 unchanged; bad factors and sizes refused"
  ;;
browser_colour)
  # The default MP4 as Chromium's <video> shows it, against the PNG frames of the same moments:
  # the loading bar's dark red on black at 0 s, at the default 1280 x 720, where a player left to
  # guess takes the BT.709 matrix and not the BT.601 one the capture converts with.
  command -v node >/dev/null || { echo "SKIP: no node to drive Chromium (scripts/test installs it)"; exit 0; }
  command -v chromium >/dev/null || { echo "SKIP: no chromium (scripts/test installs Debian's)"; exit 0; }
  "$cap" --no-audio --to 0.1 "$OUT/show.mp4" 2>"$OUT/video.txt" || fail "capture to MP4 failed: $(tail -c 300 "$OUT/video.txt")"
  "$cap" --no-audio --to 0.1 "$OUT/frames" 2>"$OUT/frames.txt" || fail "capture to PNG failed: $(tail -c 300 "$OUT/frames.txt")"
  tags=$(ffprobe -v error -select_streams v -show_entries stream=color_space,color_range,color_primaries,color_transfer \
         -of default=noprint_wrappers=1 "$OUT/show.mp4")
  echo "$tags"
  for t in color_space=smpte170m color_range=tv color_primaries=bt709 color_transfer=iec61966-2-1; do
    echo "$tags" | grep -qx "$t" || fail "the MP4 is not tagged $t"
  done
  code=0; node "$SRC/tests/capture/browser_colour.js" "$OUT/show.mp4" "$OUT/frames" 60 0 || code=$?
  [ "$code" != 3 ] || { echo "SKIP: chromium is not there"; exit 0; }
  [ "$code" = 0 ] || fail "Chromium shows the MP4's colours off from the rendered frames"
  echo "browser_colour: Chromium shows the rendered colours within 2 levels"
  ;;
failing_output)
  # A full disk (a 256 KiB file system) for each kind of output: a clear error, exit 1, no hang.
  [ "$(id -u)" = 0 ] || { echo "SKIP: mounting a small file system needs root"; exit 0; }
  mkdir -p "$OUT/disk"
  mount -t tmpfs -o size=256k qv-full "$OUT/disk" || fail "cannot mount a small tmpfs"
  trap 'umount "$OUT/disk"' EXIT
  for c in "ffmpeg (stopped|exited);;full.mp4" "ffmpeg (stopped|exited);--no-audio;full.mp4" \
           "ffmpeg (stopped|exited);--lossless;full.mkv" "(000[0-9]*.png|audio.wav);;frames"; do
    IFS=';' read -r what opts out <<<"$c"
    rm -rf "${OUT:?}/disk/"*
    code=0
    # shellcheck disable=SC2086 # the options are words
    "$cap" --width 320 --height 240 $opts "$OUT/disk/$out" >"$OUT/full.txt" 2>&1 || code=$?
    [ "$code" = 1 ] || fail "'$opts $out' on a full disk exited $code, want 1"
    grep -Eq "qorvelint-capture: .*$what" "$OUT/full.txt" || fail "'$opts $out' on a full disk did not name $what: $(tail -c 300 "$OUT/full.txt")"
    grep -q "No space left on device" "$OUT/full.txt" || fail "'$opts $out' on a full disk did not say why: $(tail -c 300 "$OUT/full.txt")"
    echo "full disk, $opts $out: $(grep '^qorvelint-capture' "$OUT/full.txt" | head -1)"
  done
  echo "a full disk stops every kind of capture with a clear error"
  ;;
*) fail "unknown case $1" ;;
esac
