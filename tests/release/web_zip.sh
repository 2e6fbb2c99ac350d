#!/usr/bin/env bash
# The web bundle as a web host gets it: unpacked into a new folder, served by a plain static
# server (Python's http.server, which knows nothing of the show), and the browser check run
# on it: the form, Enter, the loading screen and four moments against the golden frames, a
# key ending the show, and the first seconds of sound against qorvelint-xm's render.
# Usage: tests/release/web_zip.sh qorvelint-VERSION-web.zip NATIVE_BIN_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zip="$(realpath "$1")"
bin="$(realpath "$2")"
fail() { echo "FAIL: web zip: $*" >&2; exit 1; }

tmp="$(mktemp -d /tmp/qorvelint-web-zip.XXXXXX)"
server=""
cleanup() { [ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
site="$tmp/site"
mkdir "$site"
unzip -q "$zip" -d "$site"
mapfile -t folders < <(find "$site" -mindepth 1 -maxdepth 1)
{ [ "${#folders[@]}" = 1 ] && [ -d "${folders[0]}" ]; } || fail "the zip does not hold one folder"
page="${folders[0]}"
for f in index.html qorvelint.js qorvelint.wasm qorvelint-music.wasm HOSTING.txt LICENSE.txt THIRD-PARTY.txt; do
  [ -s "$page/$f" ] || fail "no $f in $(basename "$page")"
done
echo "web zip: $(basename "$page"): $(cd "$page" && find . -type f | sort | tr '\n' ' ')"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server --bind 127.0.0.1 --directory "$page" "$port" >"$tmp/server.log" 2>&1 &
server=$!
for _ in $(seq 1 50); do
  curl -sf -o /dev/null "http://127.0.0.1:$port/index.html" && break
  sleep 0.1
done
type="$(curl -sfI "http://127.0.0.1:$port/qorvelint.wasm" | tr -d '\r' | awk -F': ' 'tolower($1) == "content-type" { print $2 }')"
echo "web zip: served by python3 -m http.server on port $port; qorvelint.wasm as $type"

QV_WEB_URL="http://127.0.0.1:$port/" QV_WEB_TESTS=dialogAndShow,sound \
  node "$root/tests/web/web_test.js" "$page" "$bin"
