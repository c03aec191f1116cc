#!/usr/bin/env bash
# End-to-end run of the real viewer in a real X window (Xvfb), driven only through the
# X server as a user drives it: the load button, the file dialog, a zoom drag with the
# left button, the list button, a click on a list row; then a start with a file on the
# command line, a rewrite of that file, Ctrl+O, and the window and status panels as a
# screen reader reads them over the accessibility bus; other tools' arrays, the controls
# that correct a reading and the check's sign; last a start at scale factor 1.5.
# Screenshots are checked against the picture that bildquelle-cli renders from the same
# file.
#
#   tests/e2e/run_e2e.sh PATH/TO/bildquelle PATH/TO/bildquelle-cli [EXAMPLES_DIR]
#
# Needs Xvfb, xdotool, ImageMagick, dbus-daemon, at-spi2-core and python3-gi with the
# Atspi typelib, and fails when one is missing. On a failure the
# screenshots stay in the scratch folder that the output names.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
viewer=${1:?usage: run_e2e.sh BILDQUELLE BILDQUELLE_CLI [EXAMPLES_DIR]}
cli=${2:?usage: run_e2e.sh BILDQUELLE BILDQUELLE_CLI [EXAMPLES_DIR]}
examples=$(cd "${3:-$here/../../examples}" && pwd)

BQ_WORK=$(mktemp -d "${TMPDIR:-/tmp}/bq-e2e.XXXXXX")
# shellcheck source=tests/e2e/x11_driver.sh
source "$here/x11_driver.sh"

finish() {
  local status=$?
  bq_cleanup
  if [ "$status" -eq 0 ]; then
    rm -rf "$BQ_WORK"
  else
    echo "Screenshots and logs kept in $BQ_WORK" >&2
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

[ -x "$viewer" ] || bq_fail "no viewer program at $viewer"
[ -x "$cli" ] || bq_fail "no bildquelle-cli at $cli"
bq_require_tools

shot=0
# Takes a screenshot of the main window into a numbered file, named in SHOT.
screenshot() {
  shot=$((shot + 1))
  SHOT=$(printf "%s/%03d-%s.png" "$BQ_WORK" "$shot" "$1")
  bq_screenshot "$SHOT" || bq_fail "no screenshot of the window ($1)"
}

# The 24-bit colour of a 16-bit colour word (red in the low 5 bits, then 6 of green,
# 5 of blue), as RRGGBB.
word_to_hex() {
  local w=$(($1))
  printf '%02X%02X%02X' $(((w & 31) << 3)) $((((w >> 5) & 63) << 2)) $((((w >> 11) & 31) << 3))
}

# The numbers of a plain picture file in order: 4 header words, then one word a pixel.
file_words() {
  sed -e 's://.*$::' -e 's:^[^{]*{::' "$1" | grep -oE '0[xX][0-9A-Fa-f]+|[0-9]+'
}

# The title bar must read exactly the expected text.
check_title() {  # expected what
  local title hint=
  title=$(bq_title)
  [ "$title" = "$1" ] && return 0
  case "$title" in
    "$1 "*) hint=" (something is appended to the title: an application display name is added to every window title on X11)" ;;
  esac
  bq_fail "window title $2 is \"$title\", expected \"$1\"$hint"
}

# --- a load, and the picture at 1:1 -------------------------------------------------

# The picture as the CLI renders it; sets pic_w and pic_h.
render() {
  local file=$1 out=$2
  "$cli" render "$file" "$out" >/dev/null 2>&1 || bq_fail "bildquelle-cli render failed on $file"
  read -r pic_w pic_h < <(convert "$out" -format '%w %h\n' info:)
}

matches_at_top_left() {  # expected.png w h: the window's top left w x h equals it
  local now crop
  screenshot "wait"
  now=$SHOT
  crop="$BQ_WORK/crop.png"
  bq_crop "$now" "$crop" "$2" "$3" 0 0
  last_diff=$(bq_diff_count "$crop" "$1")
  last_shot=$now
  [ "$last_diff" -eq 0 ]
}

load_and_check() {
  local file=$examples/$1 name=${1%.c}
  local expected=$BQ_WORK/$name.png
  render "$file" "$expected"
  bq_note "load $file (${pic_w} x ${pic_h})"
  bq_load "$file"

  check_title "$file" "after loading"

  bq_poll 10 matches_at_top_left "$expected" "$pic_w" "$pic_h" ||
    bq_fail "$name: the top left ${pic_w} x ${pic_h} of the" \
      "picture area differs from the CLI's render in $last_diff pixels ($last_shot)"
  # Beyond the picture the area is cleared: right of it and below it the same colour
  # as far away in the picture area.
  local far beside below
  read -r far beside below < <(bq_pixel_hex "$last_shot" $((BQ_IMAGE_W - 20)) $((BQ_IMAGE_H - 20)) \
    $((pic_w + 2)) 1 1 $((pic_h + 2)))
  if [ "$beside" != "$far" ] || [ "$below" != "$far" ]; then
    bq_fail "$name: the area around the picture is not cleared (right $beside, below $below," \
      "far $far; $last_shot)"
  fi
  last_name=$name
  last_expected=$expected
}

# The first pixels of the first rows of a plain picture, read from the file itself, at
# the same places on screen.
check_known_pixels() {
  local file=$examples/$1 shot=$2
  local -a words
  mapfile -t words < <(file_words "$file")
  [ "$((words[0]))" -eq 0 ] || bq_fail "$1 is not a plain picture"
  local width=$((words[2])) x y i
  local -a points=() wants=() gots=()
  for y in 0 1 2; do
    for x in 0 1 2 3 7; do
      points+=("$x" "$y")
      wants+=("$(word_to_hex "${words[4 + y * width + x]}")")
    done
  done
  read -r -a gots < <(bq_pixel_hex "$shot" "${points[@]}")
  for i in "${!wants[@]}"; do
    [ "${gots[i]:-}" = "${wants[i]}" ] || bq_fail "$1: pixel ${points[2 * i]}:${points[2 * i + 1]}" \
      "on screen is ${gots[i]:-nothing}, the file says ${wants[i]} ($shot)"
  done
}

# --- start ---------------------------------------------------------------------------

bq_start_xvfb
bq_start_viewer "$viewer"
bq_wait_main_window
check_title "$BQ_START_TITLE" "at start"
# Nothing but the main window may be on screen (no error box at start).
others=$(bq_visible_windows | grep -vx "$BQ_WINDOW" | while read -r id; do
  printf '"%s" ' "$(xdotool getwindowname "$id")"
done)
[ -z "$others" ] || bq_fail "other windows on screen at start: $others"

screenshot "start"
start_shot=$SHOT
list_lines=$(bq_text_lines "$start_shot" 80 $((BQ_LIST_H - 4)) $((BQ_LIST_LEFT + 2)) $((BQ_LIST_TOP + 2)))
[ "$list_lines" -eq 0 ] || bq_fail "the pixel list shows $list_lines lines before any listing ($start_shot)"

# --- three loads in a row ----------------------------------------------------------------

load_and_check coded_1bit.c
load_and_check plain_gradient.c
check_known_pixels plain_gradient.c "$last_shot"
load_and_check coded_runs.c
loaded_shot=$last_shot

# --- zoom by a left-button drag ---------------------------------------------------------

# Drag from inside the picture to three times its size: the picture must fill that
# rectangle, each pixel a 3 x 3 block.
factor=3
while [ $((pic_w * factor)) -gt "$BQ_IMAGE_W" ] || [ $((pic_h * factor)) -gt "$BQ_IMAGE_H" ]; do
  factor=$((factor - 1))
done
[ "$factor" -ge 2 ] || bq_fail "the picture area is too small to zoom $last_name"
zoom_w=$((pic_w * factor))
zoom_h=$((pic_h * factor))
bq_note "drag from 5:5 to ${zoom_w}:${zoom_h}"
zoomed_expected=$BQ_WORK/$last_name-zoomed.png
convert "$last_expected" -sample "${zoom_w}x${zoom_h}!" "$zoomed_expected"
bq_drag 5 5 "$zoom_w" "$zoom_h"

zoom_matches() {
  local now crop
  screenshot "zoom"
  now=$SHOT
  crop="$BQ_WORK/crop.png"
  bq_crop "$now" "$crop" "$zoom_w" "$zoom_h" 0 0
  last_diff=$(bq_diff_count "$crop" "$zoomed_expected" 3)
  last_shot=$now
  # The toolkit's scaling may round a few edge pixels differently; allow 1 %.
  [ "$last_diff" -le $((zoom_w * zoom_h / 100)) ]
}
bq_poll 10 zoom_matches ||
  bq_fail "after the drag the top left ${zoom_w} x ${zoom_h}" \
    "differs from the picture zoomed ${factor}x in $last_diff pixels ($last_shot)"
zoom_shot=$last_shot
# The known pixel at 0:0 now covers a block; its last pixel stands further right/down.
read -r first < <(bq_pixel_hex "$loaded_shot" 0 0)
corner=$(bq_pixel_hex "$zoom_shot" $((factor - 1)) $((factor - 1)))
[ "$corner" = "$first" ] || bq_fail "after the zoom pixel $((factor - 1)):$((factor - 1)) is" \
  "$corner, not the picture's first pixel $first ($zoom_shot)"

# --- the pixel list ---------------------------------------------------------------------

list_area() {  # screenshot: the list's text lines, left of a scroll bar
  bq_text_lines "$1" 80 $((BQ_LIST_H - 4)) $((BQ_LIST_LEFT + 2)) $((BQ_LIST_TOP + 2))
}
list_filled() {
  screenshot "list"
  last_shot=$SHOT
  last_lines=$(list_area "$last_shot")
  [ "$last_lines" -ge 10 ]
}
bq_note "press \"Pixels auflisten\""
bq_click "$BQ_LIST_X" "$BQ_BUTTON_Y"
bq_poll 15 list_filled ||
  bq_fail "after \"Pixels auflisten\" the list shows" \
    "$last_lines text lines, expected at least 10 ($last_shot)"
bq_note "the list shows $last_lines rows"
list_shot=$last_shot

# A click on the first row writes that row's text into the status bar's third panel.
status_w=$((BQ_W - 170))
status_crop() { bq_crop "$1" "$2" "$status_w" 24 164 $((BQ_STATUS_TOP + 3)); }
status_crop "$list_shot" "$BQ_WORK/status-before.png"
bq_click $((BQ_LIST_LEFT + 30)) $((BQ_LIST_TOP + 8))
status_changed() {
  screenshot "row"
  last_shot=$SHOT
  status_crop "$last_shot" "$BQ_WORK/status-now.png"
  [ "$(bq_diff_count "$BQ_WORK/status-before.png" "$BQ_WORK/status-now.png")" -gt 0 ]
}
bq_poll 10 status_changed ||
  bq_fail "a click on the first list row left the status text unchanged ($last_shot)"

# --- loading again: 1:1 once more, the list keeps its rows ----------------------------------

# The rows below the first: the first, clicked, row changes its highlight with the focus.
list_crop() { bq_crop "$1" "$2" 80 $((BQ_LIST_H - 20)) $((BQ_LIST_LEFT + 2)) $((BQ_LIST_TOP + 18)); }
row_shot=$last_shot
list_crop "$row_shot" "$BQ_WORK/list-before.png"
# Another picture first, so that the title changes, then the same one again.
load_and_check plain_gradient.c
load_and_check coded_runs.c
read -r beyond far < <(bq_pixel_hex "$last_shot" $((zoom_w - 2)) $((zoom_h - 2)) \
  $((BQ_IMAGE_W - 20)) $((BQ_IMAGE_H - 20)))
[ "$beyond" = "$far" ] || bq_fail "after loading again the zoomed picture still shows ($last_shot)"
list_crop "$last_shot" "$BQ_WORK/list-after.png"
changed=$(bq_diff_count "$BQ_WORK/list-before.png" "$BQ_WORK/list-after.png")
[ "$changed" -eq 0 ] || bq_fail "loading another picture changed the pixel list ($changed pixels; $last_shot)"

if bq_visible_windows | grep -qvx "$BQ_WINDOW"; then
  bq_fail "an unexpected window is open ($last_shot)"
fi
kill -0 "$BQ_VIEWER_PID" 2>/dev/null || bq_fail "the viewer has ended"

# --- a file on the command line, its rewrite, Ctrl+O, the accessibility bus -------------

# The status panels as bildquelle-cli's info gives them (size, colour count, the reader's
# report), one a line.
expected_panels() {
  "$cli" info "$1" | /usr/bin/python3 -c 'import json, sys
d = json.load(sys.stdin)
print(f"{d['"'"'width'"'"']} x {d['"'"'height'"'"']}")
print(f"{d['"'"'colorCount'"'"']} Colors")
print(d["report"])'
}

# True when a screen reader finds the main window, with the window role and the title,
# and the three status panels with exactly the texts the file gives.
accessible_shows() {  # file title
  local want
  want=$(printf 'window frame %s\n' "$2"; expected_panels "$1" | sed 's/^/label /')
  /usr/bin/python3 "$here/atspi_texts.py" 10 >"$BQ_WORK/atspi.txt" 2>"$BQ_WORK/atspi.log" || return 1
  [ "$(cat "$BQ_WORK/atspi.txt")" = "$want" ]
}
check_accessible() {  # file title when
  bq_poll 15 accessible_shows "$1" "$2" ||
    bq_fail "$3: over the accessibility bus the window and panels read" \
      "\"$(tr '\n' '|' <"$BQ_WORK/atspi.txt")\" ($(tr '\n' ' ' <"$BQ_WORK/atspi.log"))," \
      "expected the window \"$2\" and the panels \"$(expected_panels "$1" | tr '\n' '|')\""
}

shows_file() {  # file when: the picture at the top left is the CLI's render of the file
  local expected=$BQ_WORK/expected-$shot.png
  render "$1" "$expected"
  bq_poll 10 matches_at_top_left "$expected" "$pic_w" "$pic_h" ||
    bq_fail "$2: the top left ${pic_w} x ${pic_h} differs from the render of $1 in" \
      "$last_diff pixels ($last_shot)"
}

command -v /usr/bin/python3 >/dev/null && /usr/bin/python3 -c \
  'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  bq_fail "python3-gi with the Atspi typelib is missing (./test installs python3-gi and gir1.2-atspi-2.0)"
[ -x /usr/libexec/at-spi-bus-launcher ] || bq_fail "at-spi2-core is missing (./test installs it)"

bq_stop_viewer
watched=$BQ_WORK/bild.c
cp "$examples/coded_runs.c" "$watched"
cp "$examples/coded_1bit.c" "$BQ_WORK/coded_1bit.c"
bq_start_session_bus
bq_note "start with $watched on the command line"
bq_start_viewer env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$viewer" "$watched"
BQ_START_TITLE=$watched bq_wait_main_window
check_title "$watched" "after a start with the file on the command line"
shows_file "$watched" "started with $watched"
check_accessible "$watched" "$watched" "after the start with a file"

bq_note "rewrite $watched in place with another picture"
cat "$examples/plain_gradient.c" >"$watched"
shows_file "$examples/plain_gradient.c" "after the rewrite of $watched"
check_title "$watched" "after the rewrite"
check_accessible "$watched" "$watched" "after the rewrite"

# The dialog opens in the folder of the last loaded file: a bare name is enough.
bq_note "Ctrl+O, then only the name coded_1bit.c"
bq_load_by_keys coded_1bit.c
check_title "$BQ_WORK/coded_1bit.c" "after Ctrl+O"
shows_file "$BQ_WORK/coded_1bit.c" "after Ctrl+O"

# --- other tools' arrays, the controls, and the check's sign -----------------------------

fixtures=$(cd "$here/../fixtures/e2e" && pwd)
lvgl=$BQ_WORK/lvgl9_t5x3a_argb8888.c
raw=$BQ_WORK/raw_testsrc_64x48_bgr565le.c
damaged=$BQ_WORK/e2e_damaged.c
# The recognised layout with alpha is the generator's own output among the foreign fixtures.
cp "$here/../fixtures/foreign/lvgl-v9/t5x3a_ARGB8888.c" "$lvgl"
cp "$fixtures/raw_testsrc_64x48_bgr565le.c" "$fixtures/e2e_damaged.c" "$BQ_WORK/"

# The foreign picture as bildquelle-cli reads it with the given options, over the light
# grey of the checkerboard (the pictures here lie inside its first square); sets pic_w, pic_h.
render_over_grey() {  # file out [options...]
  local file=$1 out=$2
  shift 2
  "$cli" render "$@" "$file" "$out.rgba.png" >/dev/null 2>&1 || bq_fail "bildquelle-cli render $* failed on $file"
  read -r pic_w pic_h < <(convert "$out.rgba.png" -format '%w %h\n' info:)
  convert -size "${pic_w}x${pic_h}" xc:'#999999' "$out.rgba.png" -compose over -composite -alpha off "$out"
}
# The report of bildquelle-cli info with the given options.
info_field() {  # field file [options...]
  local field=$1
  shift
  "$cli" info "$@" | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)[sys.argv[1]])' "$field"
}
shows_over_grey() {  # expected.png what: the top left equals it (blending may round by one)
  local expected=$1
  matches_fuzzy() {
    screenshot "foreign"
    bq_crop "$SHOT" "$BQ_WORK/crop.png" "$pic_w" "$pic_h" 0 0
    last_shot=$SHOT
    last_diff=$(bq_diff_count "$BQ_WORK/crop.png" "$expected" 1)
    [ "$last_diff" -eq 0 ]
  }
  bq_poll 10 matches_fuzzy || bq_fail "$2: the top left ${pic_w} x ${pic_h} differs from the CLI's render" \
    "in $last_diff pixels ($last_shot)"
}
# The accessibility bus must show each of the given lines.
accessible_has() {  # line...
  /usr/bin/python3 "$here/atspi_texts.py" 10 --controls >"$BQ_WORK/atspi.txt" 2>"$BQ_WORK/atspi.log" || return 1
  local line
  for line in "$@"; do grep -Fxq -- "$line" "$BQ_WORK/atspi.txt" || return 1; done
}
check_accessible_has() {  # when line...
  local when=$1
  shift
  bq_poll 15 accessible_has "$@" ||
    bq_fail "$when: over the accessibility bus \"$(tr '\n' '|' <"$BQ_WORK/atspi.txt")\" lacks one of" \
      "\"$(printf '%s|' "$@")\""
}
# Lines of text in the row right of "Bild Stretch" and at the right end of the status bar.
controls_lines() { bq_text_lines "$1" 560 24 324 $((BQ_H - 156 + 94)); }
sign_lines() { bq_text_lines "$1" 110 24 $((BQ_W - 112)) $((BQ_STATUS_TOP + 3)); }

bq_stop_viewer
bq_note "start with $lvgl"
bq_start_viewer env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$viewer" "$lvgl"
BQ_START_TITLE=$lvgl bq_wait_main_window
[ "$(info_field alpha "$lvgl")" = "True" ] || bq_fail "bildquelle-cli reads no alpha in $lvgl"
render_over_grey "$lvgl" "$BQ_WORK/lvgl.png"
shows_over_grey "$BQ_WORK/lvgl.png" "$lvgl"
check_accessible_has "$lvgl" "window frame $lvgl" "label ${pic_w} x ${pic_h}" \
  "label $(info_field report "$lvgl")" \
  "label Pixelformat:" "combo box $(info_field pixels "$lvgl")" "spin button Breite" \
  "check box Bytes tauschen" "check box Rot/Blau tauschen"
grep -q '^label [0-9]* Probleme\?$' "$BQ_WORK/atspi.txt" && bq_fail "a sign for $lvgl, which has no problems"
[ "$(controls_lines "$last_shot")" -ge 1 ] || bq_fail "no controls beside \"Bild Stretch\" for $lvgl ($last_shot)"
[ "$(sign_lines "$last_shot")" -eq 0 ] || bq_fail "a sign in the status bar for $lvgl ($last_shot)"

bq_note "Ctrl+O, $raw: a raw array whose red and blue the guess takes the wrong way round"
bq_load_by_keys "$raw"
render_over_grey "$raw" "$BQ_WORK/raw-guessed.png"
shows_over_grey "$BQ_WORK/raw-guessed.png" "$raw as guessed"
check_accessible_has "$raw as guessed" "label $(info_field report "$raw")" "combo box $(info_field pixels "$raw")"
bq_note "Alt+U: \"Rot/Blau tauschen\""
xdotool windowfocus --sync "$BQ_WINDOW" 2>/dev/null || xdotool windowfocus "$BQ_WINDOW"
xdotool key --clearmodifiers alt+u
render_over_grey "$raw" "$BQ_WORK/raw-corrected.png" --pixels bgr565le
shows_over_grey "$BQ_WORK/raw-corrected.png" "$raw after \"Rot/Blau tauschen\""
check_accessible_has "$raw corrected" "label Rohdaten bgr565le, 64 x 48 angegeben im Kommentar"

bq_note "load $damaged, a native file with two problems"
bq_load "$damaged"
shows_file "$damaged" "$damaged"
check_accessible_has "$damaged" "label 2 Probleme" \
  "description $("$cli" check "$damaged" | sed -E 's/^[^:]*:([0-9]+): /Zeile \1: /' | paste -sd'|' | sed 's/|/ | /g')" \
  "label $(expected_panels "$damaged" | tail -n 1)"
[ "$(sign_lines "$last_shot")" -ge 1 ] || bq_fail "no sign in the status bar for $damaged ($last_shot)"
[ "$(controls_lines "$last_shot")" -eq 0 ] || bq_fail "controls beside \"Bild Stretch\" for the native $damaged ($last_shot)"
if grep -Fxq "check box Bytes tauschen" "$BQ_WORK/atspi.txt"; then
  bq_fail "the foreign controls are announced for the native $damaged"
fi

# --- scale factor 1.5: the whole window on the screen -------------------------------------

bq_stop_viewer
bq_note "start at QT_SCALE_FACTOR=1.5"
bq_start_viewer env QT_SCALE_FACTOR=1.5 "$viewer"
bq_wait_main_window
eval "$(xdotool getwindowgeometry --shell "$BQ_WINDOW" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
screen=${BQ_SCREEN:-1280x1024}
if [ $((X + WIDTH)) -gt "${screen%x*}" ] || [ $((Y + HEIGHT)) -gt "${screen#*x}" ]; then
  bq_fail "at scale factor 1.5 the window ${WIDTH} x ${HEIGHT} at ${X},${Y} leaves the ${screen} screen"
fi

echo "PASS: loads, picture at the top left, title, zoom drag and pixel list in a real window;" \
  "start with a file, rewrite, Ctrl+O and the panels over the accessibility bus; another tool's" \
  "array with alpha, a wrong guess corrected by a control, a damaged file's sign; scale 1.5"
