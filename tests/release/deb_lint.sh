#!/usr/bin/env bash
# deb_lint.sh DEB: the Debian package and the source tree under the ecosystem's own checkers:
# - lintian (errors and warnings fail; info and pedantic tags are printed);
# - from inside the package: desktop-file-validate on the desktop entry, appstreamcli on the
#   metainfo and on the installed tree (entry, metainfo and icons together), hardening-check on
#   the programs;
# - reuse lint on this source tree (every file's licence declared).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deb="$(realpath "${1:?usage: deb_lint.sh DEB}")"
"$root/scripts/lib/install-packages" lintian desktop-file-utils appstream reuse devscripts

failures=()
fail() { echo "FAIL: $*" >&2; failures+=("$*"); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== lintian $(lintian --version | awk '{print $2}') on $(basename "$deb")"
lintian --display-info --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
grep -E '^[EW]: ' "$work/lintian.txt" >/dev/null && fail "lintian reports errors or warnings"
grep -E '^[EW]: ' "$work/lintian.txt" >/dev/null || echo "lintian: no error, no warning"

dpkg-deb -x "$deb" "$work/root"
desktop=("$work"/root/usr/share/applications/*.desktop)
metainfo=("$work"/root/usr/share/metainfo/*.metainfo.xml)
if ! [ -f "${desktop[0]}" ] || [ ${#desktop[@]} != 1 ]; then fail "want one desktop entry in usr/share/applications"; fi
if ! [ -f "${metainfo[0]}" ] || [ ${#metainfo[@]} != 1 ]; then fail "want one metainfo file in usr/share/metainfo"; fi

echo "== desktop-file-validate ${desktop[0]#"$work/root"}"
out=$(desktop-file-validate "${desktop[0]}" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || { echo "$out"; fail "desktop-file-validate has remarks"; }

echo "== appstreamcli validate --no-net ${metainfo[0]#"$work/root"}"
appstreamcli validate --no-net --pedantic "${metainfo[0]}" | tee "$work/as.txt" || fail "appstreamcli validate failed"
grep -E '^[EW]: ' "$work/as.txt" >/dev/null && fail "appstreamcli reports errors or warnings"
echo "== appstreamcli validate-tree --no-net (entry, metainfo and icons as installed)"
appstreamcli validate-tree --no-net "$work/root" | tee "$work/astree.txt" || fail "appstreamcli validate-tree failed"
grep -E '^[EW]: ' "$work/astree.txt" >/dev/null && fail "appstreamcli validate-tree reports errors or warnings"

echo "== hardening-check"
# --nocfprotection: Debian 12's own programs (its C start files) lack the CET marking, so no
# program linked there can carry it; every other check applies.
for b in qorvelint qorvelint-xm qorvelint-capture; do
  hardening-check --nocfprotection "$work/root/usr/bin/$b" || fail "hardening-check $b"
done

echo "== reuse lint $root"
(cd "$root" && reuse lint) | tail -n 12 || fail "reuse lint: the source tree is not compliant"

if [ ${#failures[@]} -gt 0 ]; then
  printf 'deb_lint: %d failed: %s\n' ${#failures[@]} "${failures[*]}" >&2
  exit 1
fi
echo "deb_lint: all checks passed"
