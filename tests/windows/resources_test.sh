#!/usr/bin/env bash
# What each Windows executable carries besides its code, as Windows and Explorer read it:
# the application manifest (per-monitor DPI awareness, with the older dpiAware entry, the
# UTF-8 code page for narrow file names, the supported systems), the icon, made by the
# picture generator from the show's flake star (its 32 x 32 image as the system picks and
# draws it: a white star outline over a dim fill on black, not a flat colour), and the version
# resource (product "qorvelint", the version from project() in CMakeLists.txt, a description
# and a copyright line).
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
version=$("$QV_SOURCE_DIR/scripts/lib/version" "$QV_SOURCE_DIR")
[ -n "$version" ] || fail "no version in project() in CMakeLists.txt"

# The resource types Windows knows by number.
declare -A type_names=([3]=icon [5]=dialog [14]=icon-group [16]=version [24]=manifest)
# executable | resource types it must list
cases=("qorvelint|dialog icon icon-group version manifest" "qorvelint-xm|icon icon-group version manifest")
for c in "${cases[@]}"; do
  IFS='|' read -r name want <<<"$c"
  exe="$WIN/$name.exe"
  # The top level of the resource directory: one entry for each type.
  types=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/The .rsrc Resource Directory/,$p' |
    sed -nE 's/^[0-9a-f]+   Entry: ID: 0x0*([0-9a-f]+),.*/\1/p' | while read -r hex; do
      echo "${type_names[$((16#$hex))]:-type$((16#$hex))}"
    done | paste -sd' ')
  for t in $want; do
    [[ " $types " == *" $t "* ]] || fail "$name.exe has no $t resource (it has: $types)"
  done

  probe manifest "$exe" | tr -d '\r' >"$OUT/$name-manifest.xml" || fail "$name.exe: no manifest"
  xmllint --noout "$OUT/$name-manifest.xml" || fail "$name.exe: the manifest is not well-formed XML"
  for entry in '<dpiAwareness[^>]*>PerMonitorV2' '<dpiAware [^>]*>true/pm<' '<activeCodePage[^>]*>UTF-8<' \
    'supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"' 'requestedExecutionLevel level="asInvoker"'; do
    grep -qE "$entry" "$OUT/$name-manifest.xml" || fail "$name.exe: the manifest lacks $entry"
  done

  probe version "$exe" | tr -d '\r' >"$OUT/$name-version.txt" || fail "$name.exe: no version resource"
  for line in "file version $version.0" "ProductName: qorvelint" "FileVersion: $version" \
    "ProductVersion: $version" "OriginalFilename: $name.exe"; do
    grep -qxF "$line" "$OUT/$name-version.txt" || fail "$name.exe: no \"$line\" in: $(paste -sd';' "$OUT/$name-version.txt")"
  done
  grep -qE '^FileDescription: .{8,}' "$OUT/$name-version.txt" && grep -qE '^LegalCopyright: Copyright .*[0-9]{4}' \
    "$OUT/$name-version.txt" || fail "$name.exe: no description or copyright: $(paste -sd';' "$OUT/$name-version.txt")"

  probe icon "$exe" "$OUT/$name-icon.ppm" || fail "$name.exe: no icon"
  convert "$OUT/$name-icon.ppm" "$OUT/$name-icon-32.png"
  # Grey (r = g = b); black corners (the background, over the probe's mid-grey: opaque); a
  # white outline; and well spread, where a flat colour's deviation is 0.
  read -r sd corner top centre <<<"$(convert "$OUT/$name-icon-32.png" -colorspace gray -format \
    '%[fx:int(255*standard_deviation)] %[fx:int(255*p{0,0})] %[fx:int(255*maxima)] %[fx:int(255*p{16,16})]' info:)"
  [ "$sd" -ge 40 ] && [ "$corner" -le 8 ] && [ "$top" -ge 240 ] && [ "$centre" -ge 40 ] && [ "$centre" -le 120 ] ||
    fail "$name.exe: the 32x32 icon is not the star (deviation $sd, corner $corner, brightest $top, centre $centre)"
  echo "$name.exe: resources $types; manifest per-monitor DPI aware, UTF-8; version $version; 32x32 icon deviation $sd/255"
done
