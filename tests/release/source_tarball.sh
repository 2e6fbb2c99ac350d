#!/usr/bin/env bash
# The source tarball as someone who downloads it gets it: unpacked where there is no .git
# (a folder of its own under /tmp), it passes the house-style check and builds with the
# README's build script, and the programs it builds answer --version with the release's
# version. The tarball holds exactly the tracked files of HEAD (no build folders, no dist/).
# Usage: tests/release/source_tarball.sh qorvelint-VERSION.tar.gz
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tarball="$(realpath "$1")"
fail() { echo "FAIL: source tarball: $*" >&2; exit 1; }

version="$("$root/scripts/lib/version" "$root")"
tmp="$(mktemp -d /tmp/qorvelint-source.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
tar -xzf "$tarball" -C "$tmp"
src="$tmp/qorvelint-$version"
[ -d "$src" ] || fail "no folder qorvelint-$version in the tarball"
[ ! -e "$src/.git" ] || fail "the tarball holds .git"
(cd "$src" && git rev-parse --is-inside-work-tree >/dev/null 2>&1) && fail "the unpacked tree is inside a git work tree"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  diff <(git -C "$root" ls-files | sort) <(cd "$src" && find . \( -type f -o -type l \) -printf '%P\n' | sort) >"$tmp/files.diff" ||
    fail "the tarball's files are not HEAD's tracked files: $(head -n 5 "$tmp/files.diff")"
fi
echo "source tarball: $(find "$src" -type f | wc -l) files in qorvelint-$version/, no .git"

(cd "$src" && scripts/format --check) || fail "scripts/format --check fails without .git"
(cd "$src" && scripts/build) || fail "scripts/build fails in the unpacked tarball"
for p in qorvelint qorvelint-xm qorvelint-capture; do
  got="$("$src/build/bin/$p" --version | head -n 1)"
  [ "$got" = "$p $version" ] || fail "$p --version says '$got'"
done
echo "source tarball: scripts/format --check and scripts/build pass without .git; the three programs answer --version $version"
