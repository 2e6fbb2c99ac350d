#!/usr/bin/env bash
# The three programs' command lines and manual pages, as a user and Debian's tools see them:
# --version names the version written in project() in CMakeLists.txt, --help lists the options
# on standard output, an unknown option is refused with 2; qorvelint without a display fails
# with 1 and points to the capture. None of these may open a display, a window or a sound
# device: each runs under strace with DISPLAY naming a display that is not there, so an attempt
# shows as a socket. Each manual page names every option its program's --help lists, carries
# the version in its .TH line, and is clean under man --warnings (as lintian runs it) and
# lexgrog.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

command -v strace >/dev/null || fail "strace is missing: run scripts/deps"
command -v lexgrog >/dev/null || fail "lexgrog (man-db) is missing: run scripts/deps"

version=$("$QV_SOURCE_DIR/scripts/lib/version" "$QV_SOURCE_DIR")
[ -n "$version" ] || fail "no project(... VERSION x.y.z ...) line in CMakeLists.txt"
work="$OUT/command-line"
rm -rf "$work"
mkdir -p "$work"

# run NAME ENV-ARGS... -- PROGRAM-ARGS...: the program under strace, in a directory of its own;
# its exit code in $code, its output in $work/out and $work/err, and what it tried to open that
# it must not (sockets: X, PulseAudio; the sound, GPU and input devices) in $work/opened.
run() {
  local name="$1"; shift
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  code=0
  env "${envs[@]}" strace -f -qq -o "$work/trace" -e trace=socket,connect,openat,open \
    timeout 20 "$BIN/$name" "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
  grep -E 'socket\(|connect\(|"/dev/(snd|dri|input)|"/tmp/\.X11-unix' "$work/trace" >"$work/opened" || true
}
nothing_opened() { [ ! -s "$work/opened" ] || fail "$1 opened: $(head -3 "$work/opened")"; }

# Nothing may be reached at this display; an attempt is a socket in the trace.
nodisplay="DISPLAY=:$((400 + RANDOM % 100))"
for name in qorvelint qorvelint-xm qorvelint-capture; do
  run "$name" "$nodisplay" -- --version
  [ "$code" = 0 ] || fail "$name --version: exit $code ($(cat "$work/err"))"
  first=$(head -n 1 "$work/out")
  [ "$first" = "$name $version" ] || fail "$name --version starts '$first', want '$name $version'"
  grep -qx 'Copyright (c) 2026 the qorvelint authors' "$work/out" || fail "$name --version: no copyright line"
  grep -q 'free software under the MIT licence' "$work/out" || fail "$name --version: no licence line"
  [ ! -s "$work/err" ] || fail "$name --version wrote to standard error: $(cat "$work/err")"
  nothing_opened "$name --version"

  run "$name" "$nodisplay" -- --help
  [ "$code" = 0 ] || fail "$name --help: exit $code"
  grep -q "^usage: $name" "$work/out" || fail "$name --help: no usage on standard output"
  [ ! -s "$work/err" ] || fail "$name --help wrote to standard error: $(cat "$work/err")"
  nothing_opened "$name --help"
  cp "$work/out" "$work/$name-help.txt"

  run "$name" "$nodisplay" -- --no-such-option
  [ "$code" = 2 ] || fail "$name --no-such-option: exit $code, want 2"
  grep -q -- '--no-such-option' "$work/err" || fail "$name: the refusal does not name the option: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$name --no-such-option wrote to standard output"
  nothing_opened "$name --no-such-option"
  echo "$name: --version '$first', --help, --no-such-option refused with 2; nothing opened"
done

# No display at all: a failure said so, not the quiet exit of a cancelled dialog.
run qorvelint -u DISPLAY -u WAYLAND_DISPLAY --
[ "$code" = 1 ] || fail "qorvelint without a display: exit $code, want 1"
grep -q 'qorvelint-capture' "$work/err" || fail "qorvelint without a display does not point to qorvelint-capture: $(cat "$work/err")"
nothing_opened "qorvelint without a display"
echo "qorvelint without a display: exit 1, '$(head -n 1 "$work/err")'"

# The manual pages.
for name in qorvelint qorvelint-xm qorvelint-capture; do
  page="$QV_SOURCE_DIR/docs/man/$name.1"
  [ -f "$page" ] || fail "no manual page $page"
  # roff writes a hyphen as \- and switches fonts with \f.; the options as a reader sees them.
  text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
  options=$(grep -oE -- '--[a-z][a-z0-9-]*' "$work/$name-help.txt" | sort -u)
  [ -n "$options" ] || fail "$name --help lists no options"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" || fail "$page does not mention $option"
  done
  th=$(grep -m1 '^\.TH' "$page")
  grep -qF "\"qorvelint $version\"" <<<"$th" || fail "$page: the .TH line ($th) does not carry version $version"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on $page:
$warnings"
  lexgrog "$page" >"$work/lexgrog.txt" || fail "lexgrog cannot read the NAME section of $page"
  grep -qF "\"$name - " "$work/lexgrog.txt" || fail "lexgrog on $page: $(cat "$work/lexgrog.txt")"
  echo "$page: $(wc -w <<<"$options") options of --help, version $version, clean under man --warnings and lexgrog"
done
