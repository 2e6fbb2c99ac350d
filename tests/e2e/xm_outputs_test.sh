#!/usr/bin/env bash
# qorvelint-xm's renders as a musician gets them: every output whole or a failure that says
# why and leaves nothing under the name; the song never written over; a WAV on a pipe equal
# to the file; a song that never ends stopped where it first repeats; Ctrl-C and SIGTERM
# leaving nothing and exiting 130 / 143; the formats, the gain, loops and fade as sox, ffmpeg
# and xmp read them.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

for tool in sox soxi ffmpeg xmp python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/deps"
done
xm="$BIN/qorvelint-xm"
song="$QV_SOURCE_DIR/assets/song.xm"
corpus="$QV_SOURCE_DIR/tests/corpus/xm"
work="$OUT/xm-outputs-$$"
rm -rf "$work"
mkdir -p "$work"
mounted=""
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Only what the test put there: no temporary file left beside an output.
only() {
  local dir="$1"; shift
  local left; left=$(cd "$dir" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
  [ "$left" = "$* " ] || [ "$left$*" = "" ] || fail "$dir holds '$left', want '$*'"
}
data_bytes() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# The song is never the output: by its name, another path to it, a hard link, or standard
# output opened on it without truncation.
cp "$song" "$work/song.xm"
ln "$work/song.xm" "$work/link.xm"
mkdir "$work/sub"
sum=$(sha256sum <"$work/song.xm")
for out in "$work/song.xm" "$work/sub/../song.xm" "$work/link.xm"; do
  code=0; "$xm" "$work/song.xm" --wav "$out" --seconds 1 2>"$work/err" || code=$?
  [ "$code" != 0 ] || fail "--wav $out over the song: exit 0"
  grep -q 'is the song itself' "$work/err" || fail "--wav $out over the song: $(cat "$work/err")"
done
code=0; "$xm" "$work/song.xm" --wav - --seconds 1 1<>"$work/song.xm" 2>"$work/err" || code=$?
[ "$code" != 0 ] || fail "--wav - onto the song: exit 0"
[ "$(sha256sum <"$work/song.xm")" = "$sum" ] || fail "the song was changed"
rm "$work/link.xm"; rmdir "$work/sub"
echo "the song is refused as the output by name, other path, hard link and standard output; kept"

# A pipe gets the bytes a file gets, the true length in the header; so does /dev/stdout,
# whatever it is; the summary line never goes into the WAV.
"$xm" "$song" --wav "$work/file.wav" >"$work/said"
grep -q 'file.wav: 136.56 s at 44100 Hz' "$work/said" || fail "the summary: $(cat "$work/said")"
"$xm" "$song" --wav - 2>/dev/null | cat >"$work/pipe.wav"
cmp "$work/file.wav" "$work/pipe.wav" || fail "--wav - through a pipe differs from the file"
"$xm" "$song" --wav /dev/stdout 2>/dev/null >"$work/stdout.wav"
cmp "$work/file.wav" "$work/stdout.wav" || fail "--wav /dev/stdout into a file differs from the file"
size=$(stat -c %s "$work/pipe.wav")
[ "$(data_bytes "$work/pipe.wav" 40)" = $((size - 44)) ] || fail "the pipe's header does not give its length"
# The length xmp finds for the song, to the frame.
xmp -q -o "$work/xmp.wav" "$song" >/dev/null 2>&1
pass=$(soxi -s "$work/xmp.wav")
[ "$(soxi -s "$work/pipe.wav")" = "$pass" ] || fail "one pass: $(soxi -s "$work/pipe.wav") frames, xmp $pass"
[ ! -e ./- ] || fail "--wav - wrote a file named -"
echo "--wav -, /dev/stdout and a file: the same $size bytes, $pass frames as xmp"

# A terminal: no WAV written onto it; the progress line goes there when it is standard error
# (and nowhere when it is not: tool_test.cpp), never to standard output.
command -v script >/dev/null || fail "script (bsdutils) is missing"
code=0; script -qec "'$xm' '$song' --wav -" /dev/null >"$work/tty" || code=$?
[ "$code" = 2 ] && grep -q 'standard output is a terminal' "$work/tty" || fail "--wav - onto a terminal: exit $code, $(cat "$work/tty")"
# Standard error alone a terminal (no keys to take): the progress line there.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/play.raw" \
  script -qec "'$xm' '$song' --seconds 0.5 </dev/null 2>&1 >'$work/play.out'" /dev/null >"$work/tty"
grep -q 'order   0/41' "$work/tty" || fail "no progress line on a terminal: $(cat -v "$work/tty")"
[ ! -s "$work/play.out" ] || fail "playing wrote to standard output: $(cat -v "$work/play.out")"
rm "$work/tty" "$work/play.raw" "$work/play.out"
# Standard input a terminal too: the player with keys, its status line there as well.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/play.raw" \
  script -qec "'$xm' '$song' --seconds 0.5 2>&1 >'$work/play.out'" /dev/null >"$work/tty"
grep -q ' ord 00/41 ' "$work/tty" || fail "no status line on a terminal: $(cat -v "$work/tty")"
[ ! -s "$work/play.out" ] || fail "the player wrote to standard output: $(cat -v "$work/play.out")"
rm "$work/tty" "$work/play.raw" "$work/play.out"
echo "a terminal: --wav - refused; the progress line on standard error only"

# A full device: the reason, exit 1, early.
code=0; "$xm" "$song" --wav /dev/full 2>"$work/err" || code=$?
[ "$code" = 1 ] || fail "/dev/full: exit $code"
[ "$(cat "$work/err")" = 'qorvelint-xm: cannot write /dev/full: No space left on device' ] || fail "/dev/full: $(cat "$work/err")"
echo "/dev/full: exit 1, '$(cat "$work/err")'"

# A small file system that fills up: the reason, nothing left under the name, and what was
# there before the render untouched.
mkdir "$work/small"
if mount -t tmpfs -o size=5m tmpfs "$work/small" 2>/dev/null; then
  mounted="$work/small"
  echo "before" >"$work/small/out.wav"
  code=0; "$xm" "$song" --wav "$work/small/out.wav" 2>"$work/err" || code=$?
  [ "$code" = 1 ] || fail "a full tmpfs: exit $code"
  [ "$(cat "$work/err")" = "qorvelint-xm: cannot write $work/small/out.wav: No space left on device" ] ||
    fail "tmpfs: $(cat "$work/err")"
  [ "$(cat "$work/small/out.wav")" = before ] || fail "the file under the name was changed"
  rm "$work/small/out.wav"
  code=0; "$xm" "$song" --wav "$work/small/new.wav" 2>"$work/err" || code=$?
  [ "$code" = 1 ] || fail "a full tmpfs: exit $code"
  only "$work/small"
  # The stems fill it too (14 float stems of 20 s: 99 MB): the first failed write stops the
  # render, with the reason; no stem is left, whole or in part.
  code=0; "$xm" "$song" --stems "$work/small/stems" --seconds 20 2>"$work/err" || code=$?
  [ "$code" = 1 ] || fail "stems on a full tmpfs: exit $code"
  grep -q "cannot write $work/small/stems/.*: No space left on device" "$work/err" || fail "stems: $(cat "$work/err")"
  only "$work/small/stems"
  rmdir "$work/small/stems"
  umount "$work/small"; mounted=""
  echo "a 5 MB tmpfs: exit 1, '$(cat "$work/err")', nothing left"
else
  echo "SKIP: cannot mount a tmpfs here (not root, or no permission)"
fi

# Too long for a WAV: refused before any work, nothing written.
code=0; "$xm" "$song" --wav "$work/huge.wav" --rate 192000 --seconds 5593 2>"$work/err" || code=$?
[ "$code" = 1 ] || fail "a WAV over 4 GiB: exit $code"
grep -q 'more than a WAV file can hold (4 GiB)' "$work/err" || fail "over 4 GiB: $(cat "$work/err")"
only "$work" err file.wav pipe.wav said small song.xm stdout.wav xmp.wav
echo "over 4 GiB: exit 1 at once, '$(cat "$work/err")'"

# A song whose pattern loops never let it go: rows 1-3 of its one pattern repeat for ever
# from the third pass through row 1 on, which starts in the state the second did: after
# rows 0, 1, 2, 1, 2, 3, six rows of 6 ticks of 882 frames, 31752 frames (0.72 s).
"$xm" "$corpus/behaviour/openmpt_PatLoop-Infinite.xm" --wav "$work/endless.wav" 2>"$work/err" >/dev/null
[ "$(soxi -s "$work/endless.wav")" = 31752 ] || fail "the endless song: $(soxi -s "$work/endless.wav") frames"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'never ends' "$work/err" || fail "the endless song: '$(cat "$work/err")'"
info=$("$xm" --info "$corpus/behaviour/openmpt_PatLoop-Infinite.xm")
grep -q '^duration: *0:00.72 (0.72 s)' <<<"$info" ||
  fail "--info's duration of the endless song"
rm "$work/endless.wav"
echo "the endless song: 31752 frames, '$(cat "$work/err")'"

# The scan that finds the end first leaves the song as loaded: E5y sets a sample's finetune
# for good, and the render after the scan must still equal one that needs no scan.
"$xm" "$corpus/behaviour/openmpt_finetune.xm" --wav "$work/scanned.wav" >/dev/null
"$xm" "$corpus/behaviour/openmpt_finetune.xm" --wav "$work/direct.wav" --seconds 6 >/dev/null
cmp "$work/scanned.wav" "$work/direct.wav" || fail "the render after the scan differs"
rm "$work/scanned.wav" "$work/direct.wav"

# Signals: a long render and a play are stopped by the program itself (the exit status is
# its own, not a death by the signal), 130 for SIGINT, 143 for SIGTERM, and a render leaves
# nothing. Python tells an exit from a death.
stop_with() {
  python3 - "$@" <<'EOF'
import glob, os, signal, subprocess, sys, time
sig, wait_for, *command = sys.argv[1:]
p = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
deadline = time.time() + 30
while time.time() < deadline and not glob.glob(wait_for):
    time.sleep(0.05)
time.sleep(0.3)
p.send_signal(getattr(signal, sig))
err = p.communicate(timeout=30)[1].decode()
print(p.returncode, err.strip().replace("\n", " | "))
EOF
}
mkdir "$work/sig"
for sig in SIGINT:130 SIGTERM:143; do
  result=$(stop_with "${sig%:*}" "$work/sig/.out.wav.*" "$xm" "$song" --wav "$work/sig/out.wav" --rate 192000 --seconds 5000)
  [ "${result%% *}" = "${sig#*:}" ] || fail "render, ${sig%:*}: $result"
  only "$work/sig"
  echo "render stopped by ${sig%:*}: exit ${result}; nothing left"
done
raw="$work/sig/play.raw"
result=$(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" stop_with SIGTERM "$raw" "$xm" "$song")
[ "${result%% *}" = 143 ] || fail "play, SIGTERM: $result"
echo "play stopped by SIGTERM: exit 143"

# Formats: s24 and f32 are the s16 render with more bits (sox reads them: at most one 16-bit
# step apart, and the 24-bit file uses its low byte); f32 keeps what s16 clips: +12 dB puts
# the song's peak of -2.68 dBFS at +9.32 dB in f32 (ffmpeg reads floats unclipped) and at
# full scale in s16.
for f in s16 s24 f32; do "$xm" "$song" --wav "$work/$f.wav" --format "$f" --seconds 20 >/dev/null; done
cmp -i 44 -n $((20 * 44100 * 4)) "$work/s16.wav" "$work/file.wav" || fail "--format s16 is not the default"
for f in s24 f32; do
  diff=$(sox -m -v 1 "$work/s16.wav" -v -1 "$work/$f.wav" -n stats 2>&1 | awk '/^Max level/ {print $3}')
  python3 -c "import sys; sys.exit(0 if float('$diff') <= 1.01 / 32768 else 1)" || fail "$f against s16: $diff"
done
# (Read whole before searching: grep -q leaving early would end the writer by SIGPIPE, a
# failed pipeline under pipefail.)
s24info=$(soxi "$work/s24.wav")
s24stats=$(sox "$work/s24.wav" -n stats 2>&1)
grep -q 'Precision *: 24-bit' <<<"$s24info" || fail "s24 is not 24-bit"
grep -q 'Bit-depth *24/24' <<<"$s24stats" || fail "s24 holds only 16 bits"
peak() { ffmpeg -hide_banner -nostats -i "$1" -af astats=measure_perchannel=none -f null - 2>&1 | awk '/Peak level dB/ {print $NF}'; }
"$xm" "$song" --wav "$work/loud.wav" --format f32 --gain 12 --seconds 20 >/dev/null
"$xm" "$song" --wav "$work/loud16.wav" --gain 12 --seconds 20 >/dev/null
python3 - "$(peak "$work/f32.wav")" "$(peak "$work/loud.wav")" "$(peak "$work/loud16.wav")" <<'EOF' || fail "gain"
import sys
plain, loud, clipped = map(float, sys.argv[1:])
print(f"peaks: f32 {plain} dB, f32 +12 dB {loud} dB, s16 +12 dB {clipped} dB")
sys.exit(0 if abs(plain + 2.68) < 0.01 and abs(loud - plain - 12) < 0.01 and abs(clipped) < 0.01 else 1)
EOF
rm "$work"/s16.wav "$work"/s24.wav "$work"/f32.wav "$work"/loud*.wav

# Loops and fade: two passes of the song (it restarts at order 0: twice xmp's one), then
# 5 s more, falling linearly to silence: every sample of the fade, as sox reads it, is the
# same sample of three passes times 1 - t / 5 (to within the rounding of each to 16 bits).
"$xm" "$song" --wav "$work/faded.wav" --loops 2 --fade 5 >/dev/null
"$xm" "$song" --wav "$work/three.wav" --loops 3 >/dev/null
[ "$(soxi -s "$work/faded.wav")" = $((2 * pass + 5 * 44100)) ] || fail "--loops 2 --fade 5: $(soxi -s "$work/faded.wav") frames"
[ "$(soxi -s "$work/three.wav")" = $((3 * pass)) ] || fail "--loops 3: $(soxi -s "$work/three.wav") frames"
sox "$work/faded.wav" -t raw "$work/faded.raw" trim "$((2 * pass - 44100))s"
sox "$work/three.wav" -t raw "$work/three.raw" trim "$((2 * pass - 44100))s" "$((44100 + 5 * 44100))s"
python3 - "$work/faded.raw" "$work/three.raw" <<'EOF' || fail "the fade's envelope"
import array, sys
faded, full = (array.array("h", open(path, "rb").read()) for path in sys.argv[1:])
assert len(faded) == len(full) == 2 * 6 * 44100, (len(faded), len(full))
worst = 0.0
for i in range(len(faded)):
    t = i // 2 - 44100  # frames into the fade; the second before it is not faded
    gain = 1.0 if t < 0 else 1 - t / (5 * 44100)
    worst = max(worst, abs(faded[i] - full[i] * gain))
print(f"the fade against three passes times the ramp: at most {worst:.2f} apart")
sys.exit(0 if worst <= 1.01 else 1)
EOF
echo "--loops 2 --fade 5: $((2 * pass + 5 * 44100)) frames, the fade linear to silence"
