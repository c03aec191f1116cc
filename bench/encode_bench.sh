#!/usr/bin/env bash
# The way back measured: bildquelle-cli encode against render of its result, and the
# sizes of the codings that encode chooses from.
#
#   bench/encode_bench.sh [BUILD_DIR] [RUNS]     (default: build, 7 runs; needs
#                                                 bildquelle-cli built there and
#                                                 ImageMagick's convert)
#
# Speed: for each 1024 x 1024 picture, `encode PICTURE.png OUT.c` and `render OUT.c
# BACK.png` as whole commands, alternately RUNS times each, and the median of each: wall
# time and processor time (user + system, which other work on a shared machine disturbs
# far less; taken with getrusage). The two are measured side by side for what they tell,
# without a target between them (encode's target is against ffmpeg: encode_vs_ffmpeg.sh).
#
# Sizes: pixel data words of the examples and of the pictures: the coding encode finds
# (bits per code), plain data, and fixed 8-bit codes (where a palette can hold the colours).
#
# The pictures are made with ImageMagick from fixed seeds, as 8-bit PNG:
#   photo     a plasma fractal, smoothed: thousands of colours, written plain
#   photo16   the same with --colors 16 (median cut), written coded
#   shapes    flat shapes and bands without anti-aliasing: few colours, long runs
#   text      black text on white, two colours
#   rose, wizard, logo   ImageMagick's built-in pictures (a small photo, two drawings)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
cli=$build/cli/bildquelle-cli
[ -x "$cli" ] || { echo "no bildquelle-cli at $cli" >&2; exit 2; }
command -v convert >/dev/null || { echo "ImageMagick's convert is missing" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bq-encode.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

convert -size 1024x1024 -seed 11 plasma:fractal -blur 0x4 -depth 8 "PNG24:$work/photo.png"
cp "$work/photo.png" "$work/photo16.png"
convert -size 1024x1024 xc:'#F0F0E0' +antialias \
  -fill '#2060A0' -draw 'circle 512,512 512,140' \
  -fill '#E0A020' -draw 'rectangle 60,60 420,300' \
  -fill '#A02040' -draw 'polygon 600,80 980,200 760,460' \
  -fill '#208040' -draw 'rectangle 0,860 1024,940' \
  -depth 8 "PNG24:$work/shapes.png"
convert -size 1024x1024 xc:white +antialias -fill black -font DejaVu-Sans -pointsize 22 \
  -annotate +20+40 "$(printf 'Bild aus C-Quelle darstellen %.0s' {1..3})" \
  -annotate +20+600 "$(printf 'const unsigned short bild[] = { 0x0402, %.0s' {1..2})" \
  -depth 8 "PNG24:$work/text.png"
for builtin in rose wizard logo; do convert "$builtin:" -depth 8 "PNG24:$work/$builtin.png"; done

options_for() { [ "$1" = photo16 ] && echo "--colors 16" || true; }

# Runs the command and appends "wall cpu" in milliseconds to the file (getrusage of the
# child: microseconds, where /usr/bin/time counts in steps of 10 ms).
timed() {
  local file=$1
  shift
  python3 - "$@" >> "$file" <<'PY'
import resource, subprocess, sys, time
def cpu():  # of the children so far (a launcher may have run some before this script)
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    return use.ru_utime + use.ru_stime
before, start = cpu(), time.perf_counter()
subprocess.run(sys.argv[1:], check=True)
wall = time.perf_counter() - start
print(f"{wall * 1000:.1f} {(cpu() - before) * 1000:.1f}")
PY
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Speed, 1024 x 1024 pictures, median of $runs runs (whole commands, milliseconds):"
printf '%-10s %12s %12s %12s %12s %s\n' picture "encode wall" "render wall" "encode cpu" "render cpu" "output"
for name in photo photo16 shapes text; do
  png=$work/$name.png out=$work/$name.c back=$work/$name.back.png
  : > "$work/enc.t"
  : > "$work/ren.t"
  for ((i = 0; i < runs; i++)); do
    rm -f "$out"
    # shellcheck disable=SC2046
    timed "$work/enc.t" "$cli" encode $(options_for "$name") "$png" "$out"
    timed "$work/ren.t" "$cli" render "$out" "$back"
  done
  enc_wall=$(cut -d' ' -f1 "$work/enc.t" | median)
  ren_wall=$(cut -d' ' -f1 "$work/ren.t" | median)
  enc_cpu=$(cut -d' ' -f2 "$work/enc.t" | median)
  ren_cpu=$(cut -d' ' -f2 "$work/ren.t" | median)
  printf '%-10s %12s %12s %12s %12s %s\n' "$name" "$enc_wall" "$ren_wall" "$enc_cpu" "$ren_cpu" "$(du -k "$out" | cut -f1) KB"
done

# One row of the size table from encode --verbose: colours, the coding found, plain, 8 bits.
size_row() {
  local name=$1 png=$2 shift_opts=$3 report
  # shellcheck disable=SC2086
  report=$("$cli" encode --verbose $shift_opts "$png" - 2>&1 >/dev/null)
  local size colours found plain eight
  size=$(identify -format '%wx%h' "$png")
  if [[ $report =~ unkodiert,\ ([0-9]+)\ Farben,\ ([0-9]+)\ Wörter ]]; then
    colours=${BASH_REMATCH[1]} plain=${BASH_REMATCH[2]} found="plain" eight="-"
  else
    [[ $report =~ ([0-9]+)\ Bit\ je\ Code,\ ([0-9]+)\ Farben ]] && bits=${BASH_REMATCH[1]} colours=${BASH_REMATCH[2]}
    [[ $report =~ ([0-9]+)\ Wörter\ \(unkodiert\ ([0-9]+) ]] && found="${BASH_REMATCH[1]} ($bits bit)" plain=${BASH_REMATCH[2]}
    [[ $report =~ 8\ Bit\ ([0-9]+)\ Wörter ]] && eight=${BASH_REMATCH[1]}
  fi
  printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$size" "$colours" "$found" "$plain" "$eight"
}

echo
echo "Sizes in pixel data words:"
echo "| picture | size | colours | smallest coding found | plain | 8-bit codes |"
echo "|---|---|---|---|---|---|"
for example in "$root"/examples/*.c; do
  base=$(basename "$example" .c)
  "$cli" render "$example" "$work/ex_$base.png"
  size_row "examples/$base.c" "$work/ex_$base.png" ""
done
for name in photo photo16 shapes text rose wizard logo; do
  size_row "$name" "$work/$name.png" "$(options_for "$name")"
done
size_row "photo --colors 256" "$work/photo.png" "--colors 256"
size_row "logo --colors 32" "$work/logo.png" "--colors 32"
