#!/usr/bin/env bash
# What --supersample costs: qorvelint-capture --bench at 1280 x 720 for K = 1, 2 and 4, one
# after the other, over the same stretch of the mirror floor, and a table of the frames written:
# render only and capture (frames a second), and of a captured frame the averaging pass and the
# read-back (ms, and CPU ms: the process's, every thread) with their share of the render-only
# frame. The shares in CPU time hold up best on a machine busy with other work.
# Usage: tests/bench/capture_cost.sh [BIN_DIR]   (default build/bin)
# QV_COST_FPS (default 5), QV_COST_FROM and QV_COST_TO (default 14 and 16 s): every frame before
# the stretch is drawn in both passes, so a low rate keeps K = 4 to minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${1:-$root/build/bin}"
cap="$bin/qorvelint-capture"
[ -x "$cap" ] || { echo "capture_cost: no $cap (build first, or give the directory)" >&2; exit 2; }
fps="${QV_COST_FPS:-5}"
from="${QV_COST_FROM:-14}"
to="${QV_COST_TO:-16}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "capture_cost: 1280 x 720, $fps frames a second, $from to $to s; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores" >&2
printf '%-3s %12s %12s %8s %22s %22s %10s %10s\n' K "render fps" "capture fps" ratio "filter ms (CPU ms)" \
  "read-back ms (CPU ms)" "share" "CPU share"
for k in 1 2 4; do
  "$cap" --bench --no-audio --width 1280 --height 720 --fps "$fps" --from "$from" --to "$to" --supersample "$k" \
    "$work/k$k.mp4" 2>"$work/k$k.log" || { echo "capture --supersample $k failed:" >&2; tail -c 500 "$work/k$k.log" >&2; exit 1; }
  written=$(grep "frames written: render only" "$work/k$k.log")
  pass=$(grep "of a captured frame" "$work/k$k.log")
  # "render only R frames a second (...), capture C (...); capture / render only: X"
  r=$(sed -n 's/.*render only \([0-9.]*\) frames a second.*/\1/p' <<<"$written")
  c=$(sed -n 's/.*, capture \([0-9.]*\) (.*/\1/p' <<<"$written")
  x=$(sed -n 's/.*capture \/ render only: \([0-9.]*\).*/\1/p' <<<"$written")
  # "X ms (CPU Y ms) averaging ..., Z ms (CPU W ms) reading it back: together P% ... (CPU Q%)"
  read -r fm fc rm rc p q < <(sed -n 's/.*frame: \([0-9.]*\) ms (CPU \([0-9.]*\) ms) averaging.*, \([0-9.]*\) ms (CPU \([0-9.]*\) ms) reading.*together \([0-9.]*\)% .*(CPU \([0-9.]*\)%).*/\1 \2 \3 \4 \5 \6/p' <<<"$pass")
  printf '%-3s %12s %12s %8s %22s %22s %9s%% %9s%%\n' "$k" "$r" "$c" "$x" "$fm ($fc)" "$rm ($rc)" "$p" "$q"
done
