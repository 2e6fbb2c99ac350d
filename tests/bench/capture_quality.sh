#!/usr/bin/env bash
# What --supersample buys, measured against a picture made another way: at 320 x 240, five
# moments of the show captured at K = 1, 2 and 4, each against the same moment drawn at
# 2560 x 1920 with one sample a pixel and averaged 8 x 8 down by ImageMagick (64 samples a
# pixel). Prints the PSNR of each K and the gain of K = 4 over K = 1 (a true average of 16
# samples should be well over 15 dB nearer); then the shimmer, the mean absolute difference
# between consecutive frames (60 a second) where the picture barely moves, at K = 1 and K = 4.
# Usage: tests/bench/capture_quality.sh [BIN_DIR]   (default build/bin)
# QV_QUALITY_FPS (default 2) is the frame rate of the runs to the five moments: every frame
# before them is drawn too, so a low rate keeps the 2560 x 1920 run to minutes; the trails then
# differ from a 60 fps video's, the same way at every K and in the reference.
# Needs ImageMagick (compare, convert); the frames go to a temporary directory (about 1 GB).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${1:-$root/build/bin}"
cap="$bin/qorvelint-capture"
[ -x "$cap" ] || { echo "capture_quality: no $cap (build first, or give the directory)" >&2; exit 2; }
command -v compare >/dev/null || { echo "capture_quality: needs ImageMagick (apt-get install imagemagick)" >&2; exit 2; }
fps="${QV_QUALITY_FPS:-2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The mirror floor, the lattice, the tunnel, the text fall, the end scene: away from the cuts'
# white flashes (src/cues/cues.h).
moments=(20 65 82 95 126)
first=${moments[0]}
last=${moments[${#moments[@]} - 1]}
# frame_of T: the PNG of show time T in a run from $first at $fps.
frame_of() { printf '%06d.png' "$(awk -v t="$1" -v f="$first" -v r="$fps" 'BEGIN { printf "%d", (t - f) * r + 0.5 }')"; }
keep_only() { # DIR: the frames of the moments alone
  local keep=() f
  for t in "${moments[@]}"; do keep+=("$(frame_of "$t")"); done
  for f in "$1"/*.png; do
    [[ " ${keep[*]} " == *" $(basename "$f") "* ]] || rm -f "$f"
  done
}
run() { # DIR OPTIONS...
  local dir="$1"; shift
  local from=$SECONDS
  "$cap" --no-audio --fps "$fps" --from "$first" --to "$(awk -v t="$last" -v r="$fps" 'BEGIN { print t + 0.5 / r }')" \
    "$@" "$work/$dir" 2>"$work/$dir.log" || { echo "capture $* failed:" >&2; tail -c 500 "$work/$dir.log" >&2; exit 1; }
  keep_only "$work/$dir"
  echo "  $dir: $((SECONDS - from)) s" >&2
}
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }

echo "capture_quality: runs at $fps frames a second to $last s (the reference takes longest)..." >&2
run ref --width 2560 --height 1920
for k in 1 2 4; do run "k$k" --width 320 --height 240 --supersample "$k"; done

printf '\n%-22s %10s %10s %10s %14s\n' "moment (PSNR, dB)" "K = 1" "K = 2" "K = 4" "K = 4 gain"
short=0
for t in "${moments[@]}"; do
  f="$(frame_of "$t")"
  # In 16 bits: written in 8, ImageMagick's average drops the fraction (0.35 to 0.5 of a level on
  # average), an error of its own that would cap the figures near 50 dB.
  convert "$work/ref/$f" -filter box -resize 320x240 -depth 16 "$work/ref-$t.png"
  p1=$(psnr "$work/k1/$f" "$work/ref-$t.png")
  p2=$(psnr "$work/k2/$f" "$work/ref-$t.png")
  p4=$(psnr "$work/k4/$f" "$work/ref-$t.png")
  gain=$(awk -v a="$p4" -v b="$p1" 'BEGIN { printf "%.1f", a - b }')
  verdict=""
  awk -v g="$gain" 'BEGIN { exit !(g >= 15) }' || { verdict=" (< 15)"; short=1; }
  printf '%-22s %10.2f %10.2f %10.2f %14s\n' "$t s" "$p1" "$p2" "$p4" "$gain$verdict"
done

# Shimmer: half a second at 60 frames a second where the mirror floor moves least (of 14.5 to
# 28.5 s, the half second whose consecutive frames differ least at K = 1), at 160 x 120, so that
# K = 4 draws the 1,700 frames before it at 640 x 480 in about a minute.
still_from=27.8
still_to=28.3
shimmer() { # K: the mean absolute difference of consecutive frames, in 8-bit levels
  local dir="$work/still$1"
  "$cap" --no-audio --width 160 --height 120 --supersample "$1" --from "$still_from" --to "$still_to" "$dir" \
    2>"$dir.log" || { echo "capture --supersample $1 failed:" >&2; tail -c 500 "$dir.log" >&2; exit 1; }
  local prev="" sum=0 n=0 f d
  for f in "$dir"/*.png; do
    if [ -n "$prev" ]; then
      d=$(compare -metric MAE "$prev" "$f" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p' || true)
      sum=$(awk -v s="$sum" -v d="$d" 'BEGIN { print s + d * 255 }')
      n=$((n + 1))
    fi
    prev="$f"
  done
  awk -v s="$sum" -v n="$n" 'BEGIN { printf "%.3f", s / n }'
}
s1=$(shimmer 1)
s4=$(shimmer 4)
printf '\nshimmer, %s to %s s at 160 x 120: mean |frame - previous frame| %s levels at K = 1, %s at K = 4\n' \
  "$still_from" "$still_to" "$s1" "$s4"
awk -v a="$s4" -v b="$s1" 'BEGIN { exit !(a < b) }' || { echo "K = 4 shimmers no less than K = 1" >&2; short=1; }
exit "$short"
