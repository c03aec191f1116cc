#!/usr/bin/env bash
# Time and size of `bildquelle-cli render` to PNG against ffmpeg turning the same pixels,
# already binary RGB565, into a PNG. Both are whole commands, each run 7 times; the
# median counts.
#
#   bench/png_speed.sh [BUILD_DIR]    (default: build; needs bildquelle-cli and
#                                      bq_make_examples built there, and ffmpeg)
#   bench/png_speed.sh --install ...  installs ffmpeg first if it is missing (as root)
#
# The pictures are 1024 x 1024 plain files (8 MB of C text each): the project's gradient
# from bq_make_examples --large, and three of ffmpeg's test sources (testsrc2: bars and
# text, mandelbrot: a busy picture close to a photo, cellauto: black and white noise).
# Exits non-zero when our PNG takes longer or is larger than ffmpeg's for any of them.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" = "--install" ]; then
  shift
  if ! command -v ffmpeg >/dev/null; then
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ffmpeg || exit 1
  fi
fi
build=$(cd "${1:-$root/build}" && pwd)
cli=$build/cli/bildquelle-cli
make_examples=$build/tools/bq_make_examples
runs=7

[ -x "$cli" ] || { echo "no bildquelle-cli at $cli" >&2; exit 1; }
[ -x "$make_examples" ] || { echo "no bq_make_examples at $make_examples" >&2; exit 1; }
if ! command -v ffmpeg >/dev/null; then
  echo "ffmpeg is missing (Debian package ffmpeg): run with --install, or install it" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bq-png.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The colour words of a plain picture (after its four header words) as little-endian bytes.
c_to_raw() {
  LC_ALL=C awk '
    BEGIN { digits = "0123456789abcdef" }
    !started { if (index($0, "{") == 0) next; started = 1; $0 = substr($0, index($0, "{") + 1) }
    {
      sub(/\/\/.*/, "")
      n = split($0, items, /[ ,\t\r};]+/)
      for (i = 1; i <= n; i++) {
        item = tolower(items[i])
        if (item == "" || ++seen <= 4) continue
        v = 0
        for (k = 3; k <= length(item); k++) v = v * 16 + index(digits, substr(item, k, 1)) - 1
        printf "%c%c", v % 256, int(v / 256)
      }
    }' "$1" >"$2"
}

# Binary RGB565 words (red in the low bits) as a plain C-source picture.
raw_to_c() {
  {
    printf 'const unsigned short bild[] = { 0x0000,\n0x0000,\n1024,\n1024,\n'
    od -An -v -tx2 -w16 "$1" | sed -e 's/ \([0-9a-f]\{4\}\)/0x\1, /g' -e 's/, $/,/'
    printf '};\n'
  } >"$2"
}

# The median wall time of `runs` runs of the command, in seconds.
median_time() {
  local times=() start
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    times+=("$(awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { printf "%.6f", a - b }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

"$make_examples" --large "$work" >/dev/null || exit 1
mv "$work/large_plain.c" "$work/gradient.c"
c_to_raw "$work/gradient.c" "$work/gradient.raw"
for source in testsrc2 mandelbrot cellauto; do
  ffmpeg -loglevel error -f lavfi -i "$source=s=1024x1024$([ "$source" = cellauto ] && echo :seed=1)" -frames:v 1 -pix_fmt bgr565le \
    -f rawvideo "$work/$source.raw" || exit 1
  raw_to_c "$work/$source.raw" "$work/$source.c"
done

status=0
printf '%-11s %9s %9s %6s %10s %10s %6s\n' picture ours_s ffmpeg_s time ours_B ffmpeg_B size
for picture in gradient testsrc2 mandelbrot cellauto; do
  ours=$(median_time "$cli" render "$work/$picture.c" "$work/ours.png")
  theirs=$(median_time ffmpeg -loglevel error -y -f rawvideo -pixel_format bgr565le -video_size 1024x1024 \
    -i "$work/$picture.raw" -frames:v 1 "$work/ffmpeg.png")
  ours_size=$(stat -c %s "$work/ours.png")
  theirs_size=$(stat -c %s "$work/ffmpeg.png")
  awk -v p="$picture" -v o="$ours" -v t="$theirs" -v os="$ours_size" -v ts="$theirs_size" \
    'BEGIN { printf "%-11s %9.3f %9.3f %6.2f %10d %10d %6.2f\n", p, o, t, o / t, os, ts, os / ts }'
  if awk -v o="$ours" -v t="$theirs" 'BEGIN { exit !(o > t) }' || [ "$ours_size" -gt "$theirs_size" ]; then
    status=1
  fi
done
exit "$status"
