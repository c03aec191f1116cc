#!/usr/bin/env bash
# encode --layout lvgl-v9 beside LVGL 9's own converter (scripts/LVGLImage.py of the LVGL
# repository) on a 720 x 477 photo, RGB565 and ARGB8888, side by side in one run.
#
#   LVGL_CONVERTER=/path/to/LVGLImage.py bench/lvgl_vs_converter.sh [BUILD_DIR] [RUNS]
#                            (default: build, 5 runs; needs bildquelle-cli built there,
#                             ImageMagick's convert, and for the converter a python3 with
#                             pypng and lz4: Debian's python3-png and python3-lz4, see
#                             BQ_BENCH_PACKAGES in tools/packages.sh; LVGL_PYTHON=PATH
#                             names that python3, /usr/bin/python3 by default)
#
# Without LVGL_CONVERTER it says so and exits 0: the converter is no part of this project.
# Both as whole commands, alternately RUNS times each; prints the medians of wall time and
# of processor time (user + system of all processes, getrusage) and how many times faster
# encode is. Exits 1 when encode is less than 10 times faster by processor time in either
# format.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
cli=${BQ_CLI:-$build/cli/bildquelle-cli}
converter=${LVGL_CONVERTER:-}
python=${LVGL_PYTHON:-/usr/bin/python3}
if [ -z "$converter" ] || [ ! -f "$converter" ]; then
  echo "LVGL_CONVERTER names no LVGLImage.py: skipped"
  exit 0
fi
[ -x "$cli" ] || { echo "no bildquelle-cli at $cli" >&2; exit 2; }
command -v convert >/dev/null || { echo "convert is missing" >&2; exit 2; }
"$python" -c 'import png, lz4.block' 2>/dev/null || { echo "$python lacks pypng or lz4 (python3-png, python3-lz4)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bq-lvgl.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# A photo-like picture: a plasma fractal, smoothed, tens of thousands of colours.
photo=$work/photo.png
convert -size 720x477 -seed 11 plasma:fractal -blur 0x2 -depth 8 "PNG24:$photo"

# Runs the shell command and appends "wall cpu" in milliseconds to the file.
timed() {
  local file=$1 command=$2
  "$python" - "$command" >>"$file" <<'PY'
import resource, subprocess, sys, time
def cpu():
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    return use.ru_utime + use.ru_stime
before, start = cpu(), time.perf_counter()
subprocess.run(["bash", "-c", sys.argv[1]], check=True)
wall = time.perf_counter() - start
print(f"{wall * 1000:.1f} {(cpu() - before) * 1000:.1f}")
PY
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "720 x 477 photo, median of $runs runs (milliseconds):"
printf '%-36s %10s %10s\n' command wall cpu
status=0
for cf in RGB565 ARGB8888; do
  encode="'$cli' encode --force --layout lvgl-v9 --pixels $cf --name photo '$photo' '$work/encode.c'"
  lvgl="'$python' '$converter' --ofmt C --cf $cf --name photo -o '$work/lvgl' '$photo' >/dev/null"
  : >"$work/encode.t"
  : >"$work/lvgl.t"
  for ((i = 0; i < runs; i++)); do
    timed "$work/encode.t" "$encode"
    timed "$work/lvgl.t" "$lvgl"
  done
  enc_wall=$(cut -d' ' -f1 "$work/encode.t" | median)
  enc_cpu=$(cut -d' ' -f2 "$work/encode.t" | median)
  lv_wall=$(cut -d' ' -f1 "$work/lvgl.t" | median)
  lv_cpu=$(cut -d' ' -f2 "$work/lvgl.t" | median)
  printf '%-36s %10s %10s\n' "bildquelle-cli encode $cf" "$enc_wall" "$enc_cpu"
  printf '%-36s %10s %10s\n' "LVGLImage.py $cf" "$lv_wall" "$lv_cpu"
  awk -v e="$enc_wall" -v l="$lv_wall" -v ec="$enc_cpu" -v lc="$lv_cpu" -v cf="$cf" \
    'BEGIN { printf "%s: encode is %.1f times faster (wall), %.1f times (cpu)\n", cf, l / e, lc / ec; exit !(lc >= 10 * ec) }' \
    || status=1
done
exit $status
