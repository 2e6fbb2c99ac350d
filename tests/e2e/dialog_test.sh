#!/usr/bin/env bash
# The settings dialog in a real X server: every control where the dialog template puts it,
# the defaults ("800 x 600" selected, both boxes checked) as FLTK holds them and as they
# look on the screen, and Escape ending everything with 0.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x

QV_DIALOG_GEOMETRY=1 "$BIN/qorvelint" >"$OUT/dialog-widgets.txt" & pid=$!
dlg=$(wait_window Qorvelint)
screenshot dialog
eval "$(xdotool getwindowgeometry --shell "$dlg")"
[ "$WIDTH" = 273 ] && [ "$HEIGHT" = 263 ] || fail "dialog is ${WIDTH}x${HEIGHT}, want 273x263"

# The template in dialog units, in its (tab) order, turned into pixels with the 6 x 13 base
# units of MS Sans Serif 8: x and widths times 6/4, y and heights times 13/8, halves away
# from zero as MulDiv rounds. The dialog, 182 x 162, is 273 x 263.
#   &Oki          124,16  51x14 -> 186,26   77x23  (76.5 -> 77, 22.75 -> 23)
#   Upplösningk:    4,4   42x8  ->   6,7    63x13  (6.5 -> 7)
#   Storskärm     125,56  47x10 -> 188,91   71x16  (187.5 -> 188, 70.5 -> 71, 16.25 -> 16)
#   Ljud          125,69  29x10 -> 188,112  44x16  (112.125 -> 112, 43.5 -> 44)
#   list            4,15 116x141 ->  6,24  174x229  (24.375 -> 24, 229.125 -> 229)
#   *puss*        125,36  50x14 -> 188,59   75x23  (58.5 -> 59)
want='window 273 263 "Qorvelint"
186 26 77 23 "&Oki"
6 7 63 13 "Upplösningk:"
188 91 71 16 "Storskärm" checked
188 112 44 16 "Ljud" checked
6 24 174 229 "" selected "800 x 600"
188 59 75 23 "*puss*"'
got=$(cat "$OUT/dialog-widgets.txt")
[ "$got" = "$want" ] || fail "the dialog's widgets (x y w h label state):
$got
want:
$want"

# The same on the screen. The selected entry's band, in the selection colour, lies inside the
# list and is its sixth line (index 5); the check marks, drawn in that colour too, fill both
# boxes and leave "Ljud" when it is clicked.
selection='#000080'
convert "$OUT/dialog.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$OUT/dialog-only.png"
band=$(convert "$OUT/dialog-only.png" -crop 174x229+6+24 +repage -alpha off \
  -fill black +opaque "$selection" -fill white -opaque "$selection" -format '%@' info:)
IFS='x+' read -r bw bh _ by <<<"$band"
[ "$bw" -ge 166 ] && [ "$bh" -ge 8 ] || fail "no selection band across the list (found $band)"
[ $((by / bh)) = 5 ] || fail "the selection band is at line $((by / bh)) of the list ($band), want 5"
marks() {  # FILE X Y: pixels of the selection colour in the 16 x 16 square at the box's left
  convert "$1" -crop "16x16+$2+$3" +repage -alpha off -fill black +opaque "$selection" \
    -fill white -opaque "$selection" -format '%[fx:round(mean*w*h)]' info:
}
fs=$(marks "$OUT/dialog-only.png" 188 91) snd=$(marks "$OUT/dialog-only.png" 188 112)
click_in "$dlg" 194 117
sleep 0.3
screenshot dialog-sound-unchecked
convert "$OUT/dialog-sound-unchecked.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$OUT/dialog-only-2.png"
fs2=$(marks "$OUT/dialog-only-2.png" 188 91) snd2=$(marks "$OUT/dialog-only-2.png" 188 112)
[ "$snd2" = 0 ] && [ "$fs" -ge 8 ] && [ "$snd" -ge 8 ] && [ "$fs2" = "$fs" ] ||
  fail "check marks (pixels): Storskärm $fs, Ljud $snd at the start; $fs2 and $snd2 after clicking Ljud"

focus_key "$dlg" Escape
code=0; wait $pid || code=$?
[ "$code" = 0 ] || fail "Escape: exit code $code"
xwininfo -root -tree | grep -q '"crap":' && fail "a show window appeared after Escape"
echo "dialog widgets as the template puts them; 800 x 600 selected (band $band), marks $fs and $snd ($OUT/dialog.png); Escape ended with 0 and no show window"
