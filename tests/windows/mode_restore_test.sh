#!/usr/bin/env bash
# Full screen at 640 x 480 on a screen that has that mode: the display is switched to it, and
# a fatal error puts the desktop's mode (1024 x 768) back before its box shows, so the box
# is read on the desktop as it was and the desktop stays so after the exit with 1. Both
# fatal errors a user can meet after the switch: no sound device, and a damaged song (the
# song built into a copy of the executable, its first bytes overwritten). The ordinary ends
# (a key, Alt+F4) restore it as well.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x_modes
first=$(x_mode)
[ "$first" = 1024x768 ] || fail "the screen starts at $first, want 1024x768"
xrandr | grep -q '^ *640x480 ' || fail "the screen offers no 640x480 mode: $(xrandr)"

damaged="$OUT/qorvelint-damaged-song.exe"
cp "$WIN/qorvelint.exe" "$damaged"
offset=$(grep -obUa 'Extended Module: qorvelint' "$damaged" | head -n 1 | cut -d: -f1)
[ -n "$offset" ] || fail "the song is not in $WIN/qorvelint.exe"
printf 'Damaged!' | dd of="$damaged" bs=1 seek="$offset" conv=notrunc status=none

no_sound="mscoree,mshtml=;winepulse.drv,winealsa.drv,wineoss.drv=d"
# name | executable | Wine's DLL overrides | the box's second line
cases=(
  "no sound device|$WIN/qorvelint.exe|$no_sound|Couldn't initialize soundcard."
  "damaged song|$damaged|$WINEDLLOVERRIDES|Couldn't load module."
)
for c in "${cases[@]}"; do
  IFS='|' read -r name exe overrides message <<<"$c"
  sound_to "$OUT/mode-restore.raw"
  WINEDLLOVERRIDES="$overrides" start_show "$exe"
  answer_dialog item 4
  # The switch happened: frozen on the loading screen (its first progress square red, at
  # x -0.8, y -0.72 of 640 x 480), the screen is 640 x 480 (the size of its screenshot, taken
  # while the show stood still).
  catch_loading "mode-restore-loading-${name// /-}" 64 413 "255 0 0" || fail "$name: never saw the loading screen"
  switched=$(identify -format '%wx%h' "$OUT/mode-restore-loading-${name// /-}.png")
  [ "$switched" = 640x480 ] || fail "$name: the screen is at $switched during the show, want 640x480"
  probe box ERROR | tr -d '\r' >"$OUT/mode-restore-box.txt" || fail "$name: no message box captioned ERROR"
  sed -n 3p "$OUT/mode-restore-box.txt" | grep -qxF "$message" || fail "$name: the box says: $(cat "$OUT/mode-restore-box.txt")"
  during=$(x_mode)
  screenshot "mode-restore-box-${name// /-}"
  keys_to ERROR Return
  wait_show 10
  [ "$SHOW_CODE" = 1 ] || fail "$name: exit code $SHOW_CODE after the box, want 1"
  after=$(x_mode)
  [ "$during" = "$first" ] || fail "$name: the screen is at $during while the box shows, want $first"
  [ "$after" = "$first" ] || fail "$name: the screen is at $after after the exit, want $first"
  echo "$name: $first, full screen at $switched, box \"$message\" at $during, after exit $after"
  # The next case starts from the desktop's mode even when this one failed to restore it.
  xrandr -s "$first"
done

# The ordinary ways out put the desktop's mode back too: a key, and Alt+F4.
for end in space alt+F4; do
  start_show
  answer_dialog silent item 4
  catch_loading "mode-restore-loading-$end" 64 413 "255 0 0" || fail "$end: never saw the loading screen"
  switched=$(identify -format '%wx%h' "$OUT/mode-restore-loading-$end.png")
  [ "$switched" = 640x480 ] || fail "$end: the screen is at $switched during the show, want 640x480"
  keys_to crap "$end"
  wait_show 10
  [ "$SHOW_CODE" = 0 ] || fail "$end: exit code $SHOW_CODE, want 0"
  after=$(x_mode)
  [ "$after" = "$first" ] || fail "$end: the screen is at $after after the exit, want $first"
  echo "$end: full screen at $switched, after exit $after"
  xrandr -s "$first"
done
