#!/usr/bin/env bash
# On a screen set to 144 dots per inch (150 %, as many laptops ship), the settings dialog
# grows with its font and every control stays inside its client area; the show's window
# still has exactly the chosen size in the screen's pixels (800 x 600), not a size scaled
# for a program that declares no DPI awareness.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
key='HKCU\Control Panel\Desktop'
wine reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
AT_EXIT+=("wine reg delete '$key' /v LogPixels /f >/dev/null 2>&1")

start_show
read_dialog
read -r _ _ _ client < <(head -n 1 "$OUT/dialog.txt" | tr -d '\r')
IFS=x read -r cw ch <<<"$client"
[ "${cw:-0}" -gt 0 ] || fail "no client size: $(head -n 1 "$OUT/dialog.txt")"
# Each control's rectangle (left top right bottom) in the dialog's client area.
awk -v w="$cw" -v h="$ch" '$2 == "centre" {
    for (i = 1; i < NF; i++) if ($i == "rect") { l = $(i + 1); t = $(i + 2); r = $(i + 3); b = $(i + 4) }
    if (l < 0 || t < 0 || r > w || b > h) { print $1 " at " l "," t " to " r "," b " is outside " w "x" h; bad = 1 }
  } END { exit bad }' "$OUT/dialog.txt" >"$OUT/dpi-dialog-outside.txt" ||
  fail "controls outside the dialog: $(paste -sd';' "$OUT/dpi-dialog-outside.txt")"
# The font grew: at 96 dots per inch the client area is 270 x 262 (180 x 161 dialog units).
[ "$cw" -gt 300 ] || fail "the dialog is ${client} at 144 dots per inch, no larger than at 96"

answer_dialog window silent
probe window | tr -d '\r' >"$OUT/dpi-window.txt"
read -r _ _ _ size _ at _ <"$OUT/dpi-window.txt"
geometry=$(xwininfo -id "$(wait_x_window crap)" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = 800x600 ] && [ "$geometry" = 800x600 ] ||
  fail "the show's client is $size (X window $geometry), want 800x600: $(cat "$OUT/dpi-window.txt")"
keys_to crap space
wait_show 5
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after a key press"
echo "144 dpi: dialog client $client, every control inside; show client $size at $at, X window $geometry"
