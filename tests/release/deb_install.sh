#!/usr/bin/env bash
# deb_install.sh DEB BUILD_BIN_DIR: installs the package as a user would (apt-get, as root, pulling
# what it needs), uses the three programs from their installed paths, then purges it:
# - the versions printed are the package's; the manual pages are where man finds them;
# - `qorvelint-xm --wav` of the show's song is byte for byte the normal build's (BUILD_BIN_DIR);
# - qorvelint-capture renders two seconds without a display, and ffprobe reads the video back;
# - the show, under a private Xvfb, driven through its dialog (320 x 240, window, no sound),
#   plays to its end and exits 0 by itself;
# - the desktop entry is where desktops look, its program on PATH, its icon in hicolor at
#   every size it claims (identify reads the sizes);
# - after `apt-get remove --purge`, no file the package installed is left.
# Refuses to run when qorvelint is installed already, rather than replace it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deb="$(realpath "${1:?usage: deb_install.sh DEB BUILD_BIN_DIR}")"
build_bin="$(realpath "${2:?usage: deb_install.sh DEB BUILD_BIN_DIR}")"
[ "$(id -u)" = 0 ] || { echo "deb_install: run as root (it installs and removes the package)" >&2; exit 2; }
if dpkg-query -W -f='${Status}' qorvelint 2>/dev/null | grep -q 'install ok installed'; then
  echo "deb_install: qorvelint $(dpkg-query -W -f='${Version}' qorvelint) is installed already;" \
    "remove it first (apt-get remove --purge qorvelint): this test will not replace it" >&2
  exit 2
fi
# The test's own tools (not the package's dependencies: apt-get must bring those).
"$root/scripts/lib/install-packages" xvfb xdotool x11-utils imagemagick man-db

work=$(mktemp -d)
installed=no
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
  # Leave the machine as it was, even when a check failed half-way.
  if [ "$installed" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q qorvelint >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=()
bad() { echo "FAIL: $*" >&2; failures+=("$*"); }

want_version=$(dpkg-deb -f "$deb" Version)
echo "== apt-get install $(basename "$deb") (version $want_version)"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/apt.txt" 2>&1 ||
  { cat "$work/apt.txt"; echo "deb_install: apt-get install failed" >&2; exit 1; }
grep -E '^(Setting up|The following NEW)' "$work/apt.txt" || true
dpkg -L qorvelint >"$work/list.txt"
echo "dpkg -L qorvelint: $(wc -l <"$work/list.txt") entries"
sed 's/^/  /' "$work/list.txt"

echo "== versions and manual pages"
for p in qorvelint-xm qorvelint-capture; do
  v=$("/usr/bin/$p" --version | head -n 1) || bad "$p --version exits non-zero"
  echo "$v"
  [ "$v" = "$p $want_version" ] || bad "$p --version says '$v', want '$p $want_version'"
done
for p in qorvelint qorvelint-xm qorvelint-capture; do
  page=$(man -w "$p" 2>&1) || { bad "man -w $p: $page"; continue; }
  echo "man -w $p: $page"
  [ "$page" = "/usr/share/man/man1/$p.1.gz" ] || bad "man finds $p at $page"
done

echo "== qorvelint-xm --wav, installed and built"
(cd "$work" && /usr/bin/qorvelint-xm "$root/assets/song.xm" --wav installed.wav >/dev/null) ||
  bad "installed qorvelint-xm --wav failed"
(cd "$work" && "$build_bin/qorvelint-xm" "$root/assets/song.xm" --wav built.wav >/dev/null) ||
  bad "built qorvelint-xm --wav failed"
if cmp "$work/installed.wav" "$work/built.wav"; then
  echo "equal: $(stat -c %s "$work/installed.wav") bytes, sha256 $(sha256sum <"$work/installed.wav" | cut -c1-16)"
else
  bad "the installed qorvelint-xm renders the song differently from $build_bin/qorvelint-xm"
fi

echo "== qorvelint-capture --to 2 --width 320 --height 240 (no display)"
if (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY qorvelint-capture --to 2 --width 320 --height 240 out.mp4 \
  >capture.txt 2>&1); then
  probe=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height:format=duration \
    -of compact "$work/out.mp4")
  echo "$probe"
  grep -q 'codec_type=video|width=320|height=240' <<<"$(ffprobe -v error -select_streams v:0 \
    -show_entries stream=codec_type,width,height -of compact "$work/out.mp4")" || bad "capture: no 320x240 video stream"
  grep -q 'codec_type=audio' <<<"$probe" || bad "capture: no audio stream"
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out.mp4")
  awk -v d="$duration" 'BEGIN { exit !(d >= 1.9 && d <= 2.2) }' || bad "capture lasts ${duration}s, want about 2"
else
  cat "$work/capture.txt"; bad "qorvelint-capture failed"
fi

echo "== the desktop entry and its icons"
id=org.qorvelint.qorvelint
entry=/usr/share/applications/$id.desktop
if [ -f "$entry" ]; then
  exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  echo "$entry: Exec=$exec_cmd -> $(command -v "$exec_cmd" || echo 'not on PATH'), Icon=$icon"
  [ "$(command -v "$exec_cmd")" = /usr/bin/qorvelint ] || bad "the entry's Exec does not start /usr/bin/qorvelint"
  for n in 16 32 48 64 128 256; do
    png=/usr/share/icons/hicolor/${n}x$n/apps/$icon.png
    size=$(identify -format '%wx%h' "$png" 2>/dev/null) || { bad "no icon $png"; continue; }
    [ "$size" = "${n}x$n" ] || bad "$png is $size"
  done
  echo "icons: $(find /usr/share/icons/hicolor -name "$icon.png" | wc -l) sizes in hicolor"
else
  bad "no $entry"
fi

echo "== the show from /usr/bin/qorvelint under Xvfb, to its end"
export QV_BIN_DIR=/usr/bin QV_E2E_OUT="$work/e2e"
# lib.sh: start_x (a private Xvfb, XVFB_PID), wait_window, click_in, focus_key.
# shellcheck source=../e2e/lib.sh
. "$root/tests/e2e/lib.sh"
start_x 1024x768x24
xvfb_pid=$XVFB_PID
trap cleanup EXIT   # lib.sh's start_x set its own
started=$(date +%s)
/usr/bin/qorvelint >"$work/show.txt" 2>&1 &
pid=$!
if dlg=$(wait_window Qorvelint 30); then
  click_in "$dlg" 60 $((24 + 18 + 9))   # "320 x 240", the second line of the list
  click_in "$dlg" 194 117               # "Ljud" off
  click_in "$dlg" 194 96                # "Storskärm" off: a window
  focus_key "$dlg" Return
  if win=$(wait_window crap 60); then
    eval "$(xdotool getwindowgeometry --shell "$win")"
    echo "show window: ${WIDTH}x$HEIGHT"
    if [ "$WIDTH" != 320 ] || [ "$HEIGHT" != 240 ]; then bad "the show window is ${WIDTH}x$HEIGHT, want 320x240"; fi
  else
    bad "no show window"
  fi
  # 142 s of show after the loading screen; then it must end by itself.
  for _ in $(seq 1 240); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"; bad "the show was still running after 240 s"
  fi
  code=0; wait "$pid" || code=$?
  elapsed=$(($(date +%s) - started))
  echo "the show ended by itself after ${elapsed}s with exit code $code"
  [ "$code" = 0 ] || { cat "$work/show.txt"; bad "the show exited with $code"; }
  [ "$elapsed" -ge 142 ] || bad "the show ended after ${elapsed}s, before its 142 s"
else
  kill "$pid" 2>/dev/null || true
  cat "$work/show.txt"; bad "no settings dialog"
fi

echo "== apt-get remove --purge qorvelint"
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q qorvelint >"$work/apt-remove.txt" 2>&1 ||
  { cat "$work/apt-remove.txt"; bad "apt-get remove --purge failed"; }
installed=no
dpkg-query -W -f='${Status}' qorvelint 2>/dev/null | grep -q installed && bad "qorvelint is still installed"
left=0
while IFS= read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # A directory may stay if another package owns it or something else lives in it.
    if [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
      echo "left: empty directory $path, owned by no package"; left=$((left + 1))
    fi
  elif [ -e "$path" ] || [ -L "$path" ]; then
    echo "left: $path"; left=$((left + 1))
  fi
done <"$work/list.txt"
echo "after the purge: $left of the $(wc -l <"$work/list.txt") recorded paths left behind"
[ "$left" = 0 ] || bad "files of the package are left after the purge"

if [ ${#failures[@]} -gt 0 ]; then
  printf 'deb_install: %d failed: %s\n' ${#failures[@]} "${failures[*]}" >&2
  exit 1
fi
echo "deb_install: all checks passed"
