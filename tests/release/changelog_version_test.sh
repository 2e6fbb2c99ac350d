#!/usr/bin/env bash
# changelog_version_test.sh VERSION: the Debian package's version (debian/changelog, read by
# dpkg-parsechangelog) must be VERSION, project()'s, so the two cannot drift apart.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
want="${1:?usage: changelog_version_test.sh VERSION}"
got=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
echo "debian/changelog: $got; project(): $want"
[ "$got" = "$want" ] || { echo "FAIL: debian/changelog's version $got is not project()'s $want" >&2; exit 1; }
