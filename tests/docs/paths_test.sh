#!/usr/bin/env bash
# Every path the map of the code names exists: ARCHITECTURE.md and CONVENTIONS.md name files and
# folders in backquotes, from the root of the tree, and a rename that leaves them behind makes
# the map lie. Names with a placeholder (`<name>`), a brace list or a build folder in them are
# patterns or outputs, not paths; a glob must match something.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
status=0
checked=0
# A name in backquotes with a slash in it.
# shellcheck disable=SC2016 # the backquotes are the text searched for
quoted='`[^` ]*/[^` ]*`'
for doc in ARCHITECTURE.md CONVENTIONS.md; do
  [ -f "$doc" ] || continue
  while IFS= read -r path; do
    case "$path" in
      *'<'* | *'{'* | build* | */build/* | http* | ../*) continue ;;
    esac
    checked=$((checked + 1))
    if ! compgen -G "${path%/}" >/dev/null; then
      echo "$doc names $path, which is not in the tree" >&2
      status=1
    fi
  done < <(grep -o "$quoted" "$doc" | tr -d '`' | grep -E '^[A-Za-z0-9_.*/<>{},-]+$' | sort -u)
done
[ "$checked" -gt 0 ] || { echo "no path found to check" >&2; exit 1; }
[ "$status" = 0 ] && echo "$checked paths named, all in the tree"
exit "$status"
