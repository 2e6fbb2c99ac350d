#!/usr/bin/env bash
# The settings dialog under Wine: the template the executable carries, the dialog as it
# opens (caption, the eleven resolutions with "800 x 600" selected, both boxes checked), and
# Escape ending the program with 0 before any show window exists.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24

probe template "$WIN/qorvelint.exe" | tr -d '\r' >"$OUT/dialog-template.txt"
grep -v '^#' "$(dirname "$0")/dialog_template.expected" | diff - "$OUT/dialog-template.txt" ||
  fail "the dialog template in qorvelint.exe differs from the one expected (above)"

rm -f "$OUT/dialog-saw-crap"
start_show
# Watch for a show window the whole time the program runs.
( while kill -0 "$SHOW_PID" 2>/dev/null; do [ -n "$(x_window crap)" ] && touch "$OUT/dialog-saw-crap"; sleep 0.1; done ) &
watcher=$!
read_dialog
wait_x_window Qorvelint >/dev/null
sleep 0.5
screenshot dialog
cp "$OUT/dialog.png" "$WIN/../dialog.png"
tr -d '\r' <"$OUT/dialog.txt" >"$OUT/dialog-live.txt"
cat >"$OUT/dialog-want.txt" <<'WANT'
caption "Qorvelint"
list count=11 selected=5
item 0 "160 x 120 :)"
item 1 "320 x 240"
item 2 "400 x 300"
item 3 "512 x 384"
item 4 "640 x 480"
item 5 "800 x 600"
item 6 "1024 x 768"
item 7 "1152 x 864"
item 8 "1280 x 720"
item 9 "1280 x 1024"
item 10 "1600 x 1200 *gah*"
list text=""
ok text="&Oki"
cancel text="*puss*"
fullscreen checked=1 text="Storskärm"
sound checked=1 text="Ljud"
WANT
# Positions depend on the font Wine finds; everything else is compared.
sed -E 's/ client [0-9]+x[0-9]+//; s/ centre -?[0-9]+ -?[0-9]+//; s/ rect( -?[0-9]+){4}//' "$OUT/dialog-live.txt" |
  diff "$OUT/dialog-want.txt" - || fail "the dialog did not open with its defaults (above)"

keys_to Qorvelint Escape
wait_show
wait "$watcher" 2>/dev/null || true
[ "$SHOW_CODE" = 0 ] || fail "Escape: exit code $SHOW_CODE"
[ -e "$OUT/dialog-saw-crap" ] && fail "a show window appeared after Escape"
echo "dialog template as expected; the dialog opened with its defaults (build-windows/dialog.png); Escape ended with 0 and no window \"crap\""
