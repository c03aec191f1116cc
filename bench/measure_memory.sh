#!/usr/bin/env bash
# Peak memory of the real viewer with the largest pictures: for each one the viewer runs
# under /usr/bin/time -v in an X server of its own (Xvfb), loads the picture through the
# file dialog, zooms it by a left-button drag to more than twice the picture area, lists
# its pixels and is then closed. Prints the maximum resident set size of each run.
#
#   bench/measure_memory.sh [BUILD_DIR]     (default: build; needs bildquelle and
#                                             bq_make_examples built there)
#
# The pictures come from bq_make_examples --large: a plain 1024 x 1024 picture and a
# coded 2048 x 1024 picture (2,097,152 pixels, the most a picture may have). Exits
# non-zero when a run fails or a peak reaches the target of 150 MB.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
viewer=$build/viewer/bildquelle
make_examples=$build/tools/bq_make_examples
target_mb=150

BQ_WORK=$(mktemp -d "${TMPDIR:-/tmp}/bq-memory.XXXXXX")
# A screen far larger than the window: the drag may run beyond the window, the viewer
# follows the mouse wherever it goes while the button is held.
BQ_SCREEN=2600x1700
# shellcheck source=tests/e2e/x11_driver.sh
source "$root/tests/e2e/x11_driver.sh"

finish() {
  local status=$?
  bq_cleanup
  if [ "$status" -eq 0 ]; then rm -rf "$BQ_WORK"; else echo "Logs kept in $BQ_WORK" >&2; fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

[ -x "$viewer" ] || bq_fail "no viewer at $viewer (build the target bildquelle)"
[ -x "$make_examples" ] || bq_fail "no bq_make_examples at $make_examples"
[ -x /usr/bin/time ] || bq_fail "/usr/bin/time is missing (Debian package time)"
bq_require_tools

"$make_examples" --large "$BQ_WORK" >/dev/null || bq_fail "bq_make_examples --large failed"
bq_start_xvfb

list_filled() {
  bq_screenshot "$BQ_WORK/list.png" || return 1
  [ "$(bq_text_lines "$BQ_WORK/list.png" 80 $((BQ_LIST_H - 4)) \
    $((BQ_LIST_LEFT + 2)) $((BQ_LIST_TOP + 2)))" -ge 10 ]
}
viewer_ended() { ! kill -0 "$BQ_VIEWER_PID" 2>/dev/null; }

# One run of the viewer with one picture; sets PEAK_KB.
measure() {
  local file=$1 times=$BQ_WORK/time-${1##*/}.txt
  bq_start_viewer /usr/bin/time -v -o "$times" "$viewer"
  bq_wait_main_window
  bq_load "$file"
  [ "$(bq_title)" != "$BQ_START_TITLE" ] || bq_fail "the title did not change after loading $file"
  # Zoom: from inside the picture to far beyond the window, through several steps.
  bq_drag 5 5 2500 1600
  bq_click "$BQ_LIST_X" "$BQ_BUTTON_Y"
  bq_wait_for 120 "the pixel list of $file" list_filled
  # Without a window manager there is nobody to ask the window to close; the X server
  # closes the viewer's connection, and the viewer ends as on a lost display.
  xdotool windowkill "$BQ_WINDOW"
  local waited=0
  until viewer_ended || [ "$waited" -ge 100 ]; do sleep 0.1; waited=$((waited + 1)); done
  viewer_ended || kill -- "-$BQ_VIEWER_PID" 2>/dev/null
  wait "$BQ_VIEWER_PID" 2>/dev/null
  BQ_VIEWER_PID=
  PEAK_KB=$(awk -F": " "/Maximum resident set size/ { print \$2 }" "$times")
  [ -n "$PEAK_KB" ] || bq_fail "no figure from /usr/bin/time for $file: $(cat "$times")"
}

mb() { awk -v kb="$1" "BEGIN { printf \"%.1f\", kb / 1024 }"; }

worst=0
for name in large_plain.c large_coded.c; do
  measure "$BQ_WORK/$name"
  printf '%-14s peak RSS %7d kB = %6s MB\n' "$name" "$PEAK_KB" "$(mb "$PEAK_KB")"
  if [ "$PEAK_KB" -gt "$worst" ]; then worst=$PEAK_KB; fi
done
printf 'Maximum resident set size: %s MB (target: under %d MB)\n' \
  "$(mb "$worst")" "$target_mb"
[ "$worst" -lt $((target_mb * 1024)) ] || { echo "FAIL: over the target" >&2; exit 1; }
