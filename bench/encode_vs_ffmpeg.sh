#!/usr/bin/env bash
# encode of a 1024 x 1024 photo beside the usual way without this project: ffmpeg turning
# the same PNG into raw RGB565 words, piped through xxd -i into a C array.
#
#   bench/encode_vs_ffmpeg.sh [BUILD_DIR] [RUNS]     (default: build, 11 runs; needs
#                                                     bildquelle-cli built there, ffmpeg,
#                                                     xxd and ImageMagick's convert;
#                                                     BQ_CLI=PATH times another binary)
#
# Both as whole commands, alternately RUNS times each; prints the medians of wall time
# and of processor time (user + system of all processes, getrusage) and how many times
# faster encode is. Exits 1 when encode is less than 4 times faster by processor time,
# which the other work on a shared machine disturbs far less than wall time (encode's
# wall time also holds the wait for its output to reach the disk, which the pipe of
# ffmpeg and xxd never waits for).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-11}
cli=${BQ_CLI:-$build/cli/bildquelle-cli}
[ -x "$cli" ] || { echo "no bildquelle-cli at $cli" >&2; exit 2; }
for tool in ffmpeg xxd convert python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bq-ffmpeg.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# The photo of encode_bench.sh: a plasma fractal, smoothed, thousands of colours.
photo=$work/photo.png
convert -size 1024x1024 -seed 11 plasma:fractal -blur 0x4 -depth 8 "PNG24:$photo"

encode="'$cli' encode --force '$photo' '$work/encode.c'"
ffmpeg="ffmpeg -v error -i '$photo' -f rawvideo -pix_fmt rgb565le - | xxd -i > '$work/ffmpeg.c'"
bq_time_pair "$runs" "$work/encode.t" "$encode" "$work/ffmpeg.t" "$ffmpeg"
read -r enc_wall enc_cpu < <(bq_medians "$work/encode.t")
read -r ff_wall ff_cpu < <(bq_medians "$work/ffmpeg.t")
echo "1024 x 1024 photo, median of $runs runs (milliseconds):"
printf '%-28s %10s %10s %10s\n' command wall cpu output
printf '%-28s %10s %10s %10s\n' "bildquelle-cli encode" "$enc_wall" "$enc_cpu" "$(du -k "$work/encode.c" | cut -f1) KB"
printf '%-28s %10s %10s %10s\n' "ffmpeg rgb565le | xxd -i" "$ff_wall" "$ff_cpu" "$(du -k "$work/ffmpeg.c" | cut -f1) KB"
awk -v e="$enc_wall" -v f="$ff_wall" -v ec="$enc_cpu" -v fc="$ff_cpu" \
  'BEGIN { printf "encode is %.1f times faster (wall), %.1f times (cpu)\n", f / e, fc / ec; exit !(fc >= 4 * ec) }'
