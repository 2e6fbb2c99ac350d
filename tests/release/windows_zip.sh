#!/usr/bin/env bash
# The Windows zip as a Windows user gets it: unpacked into a new folder whose path has spaces
# and letters outside any single-byte code page, and run from there under Wine:
# qorvelint-xm.exe --version and --info on a corpus song (the same description as the Linux
# player's), the read-me in Notepad's line ends, and the show's dialog and its first frames
# (the last loading frame against the golden frame, the mirror floor at 20 s), a key ending it
# with 0.
# Usage: tests/release/windows_zip.sh qorvelint-VERSION-windows-x64.zip
# (needs scripts/build-windows's build-windows/bin for the probe, and build/bin for the
# Linux qorvelint-xm and qv-catch-frame).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zip="$(realpath "$1")"
export QV_SOURCE_DIR="$root" QV_BIN_DIR="${QV_BIN_DIR:-$root/build/bin}"
export QV_WINDOWS_BIN="${QV_WINDOWS_BIN:-$root/build-windows/bin}"
export QV_WINE_DIR="$QV_WINDOWS_BIN/../wine-release"
# shellcheck source=../windows/lib.sh
. "$root/tests/windows/lib.sh"

version="$("$root/scripts/lib/version" "$root")"
tmp="$(mktemp -d /tmp/qorvelint-windows-zip.XXXXXX)"
AT_EXIT+=("rm -rf '$tmp'")
place="$tmp/Mina program/Démo ünïcode 日本"
mkdir -p "$place"
unzip -q "$zip" -d "$place"
dir="$place/qorvelint-$version-windows-x64"
[ -d "$dir" ] || fail "the zip has no folder qorvelint-$version-windows-x64"
listing="$(cd "$dir" && find . -type f | sort | tr '\n' ' ')"
[ "$listing" = "./LICENSE.txt ./README.txt ./THIRD-PARTY.txt ./qorvelint-xm.exe ./qorvelint.exe " ] ||
  fail "the zip holds: $listing"
for text in README.txt LICENSE.txt THIRD-PARTY.txt; do
  lf=$(tr -cd '\n' <"$dir/$text" | wc -c)
  crlf=$(grep -c $'\r$' "$dir/$text" || true)
  { [ "$lf" -gt 0 ] && [ "$lf" = "$crlf" ]; } || fail "$text: $crlf of $lf lines end in CR LF"
done
grep -q "qorvelint $version for Windows" "$dir/README.txt" || fail "README.txt does not name the version"
echo "windows zip: $listing in \"$dir\"; the texts in CR LF"

start_x 1024x768x24
xm_exe() { wine "$dir/qorvelint-xm.exe" "$@"; }
got="$(xm_exe --version | tr -d '\r' | head -n 1)"
[ "$got" = "qorvelint-xm $version" ] || fail "qorvelint-xm.exe --version says '$got'"
song="$root/tests/corpus/xm/songs/$(cd "$root/tests/corpus/xm/songs" && find . -name '*.xm' | sort | head -n 1)"
cp "$song" "$place/låt.xm"
xm_exe --info "$place/låt.xm" | tr -d '\r' | grep -v '^file:' >"$tmp/info-windows.txt" ||
  fail "qorvelint-xm.exe --info cannot read $place/låt.xm"
"$QV_BIN_DIR/qorvelint-xm" --info "$song" | grep -v '^file:' >"$tmp/info-linux.txt"
diff "$tmp/info-linux.txt" "$tmp/info-windows.txt" || fail "--info differs from the Linux player's"
echo "windows zip: '$got'; --info on $(basename "$song") (as låt.xm) as the Linux player says"

# The show from the unpacked folder: 320 x 240 in a window, silent.
left=$(((1024 - 320) / 2)) top=$(((768 - 240) / 2))
start_show "$dir/qorvelint.exe"
answer_dialog window silent item 1
catch_loading release-loading-15 $((left + 272)) $((top + 206)) "255 255 255" $((left + 32)) $((top + 206)) "255 0 0" ||
  fail "never caught the last loading frame"
convert "$OUT/release-loading-15.png" -crop "320x240+$left+$top" +repage "$OUT/release-loading-15-window.png"
bad=$(compare -metric AE -fuzz 0.8% "$OUT/release-loading-15-window.png" "$root/tests/golden/loading_15.png" \
  "$OUT/release-loading-15-diff.png" 2>&1 || true)
[ "${bad%% *}" = 0 ] || fail "the last loading frame differs from the golden frame in $bad pixels"
# Show time 20 s: the mirror floor fills the window.
sleep 21
screenshot release-show-20s
lit=$(convert "$OUT/release-show-20s.png" -crop "320x240+$left+$top" -threshold 25% -format '%[fx:int(100*mean)]' info:)
[ "$lit" -gt 10 ] || fail "at 20 s only $lit% of the window is lit"
keys_to crap space
wait_show 5
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after a key press"
echo "windows zip: the show from the unpacked folder: the dialog, the last loading frame as the golden frame," \
  "$lit% of the window lit at 20 s, a key ended it with 0 (screenshots in $OUT)"
