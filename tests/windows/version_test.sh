#!/usr/bin/env bash
# --version and --help of the Windows executables under Wine: qorvelint-xm.exe, a console
# program, prints as on Linux; qorvelint.exe, a GUI program, writes to the standard handles it
# is given (Wine hands it the shell's), opening no dialog. The version comes from project() in
# CMakeLists.txt, not from the programs.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24

version=$("$QV_SOURCE_DIR/scripts/lib/version" "$QV_SOURCE_DIR")
[ -n "$version" ] || fail "no project(... VERSION x.y.z ...) line in CMakeLists.txt"

# run EXE ARGS...: exit code in $code, standard output and error without Windows' line ends. A
# program that showed a box or its dialog instead would wait: the timeout ends it.
run() {
  local exe="$1"; shift
  code=0
  timeout 60 wine "$WIN/$exe" "$@" >"$OUT/version-out.txt" 2>"$OUT/version-err.txt" </dev/null || code=$?
  tr -d '\r' <"$OUT/version-out.txt" >"$OUT/version-out"
  tr -d '\r' <"$OUT/version-err.txt" >"$OUT/version-err"
}

for name in qorvelint-xm qorvelint; do
  run "$name.exe" --version
  [ "$code" = 0 ] || fail "$name.exe --version: exit $code"
  first=$(head -n 1 "$OUT/version-out")
  [ "$first" = "$name $version" ] || fail "$name.exe --version starts '$first', want '$name $version'"
  grep -qx 'Copyright (c) 2026 the qorvelint authors' "$OUT/version-out" || fail "$name.exe --version: no copyright line"

  run "$name.exe" --help
  [ "$code" = 0 ] || fail "$name.exe --help: exit $code"
  grep -q "^usage: $name" "$OUT/version-out" || fail "$name.exe --help: no usage on standard output"

  run "$name.exe" --no-such-option
  [ "$code" = 2 ] || fail "$name.exe --no-such-option: exit $code, want 2"
  grep -q -- '--no-such-option' "$OUT/version-err" || fail "$name.exe: the refusal does not name the option"
  echo "$name.exe: --version '$first', --help, --no-such-option refused with 2"
done
[ -z "$(x_window Qorvelint)" ] || fail "the settings dialog opened"
