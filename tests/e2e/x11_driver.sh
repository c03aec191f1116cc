# shellcheck shell=bash disable=SC2034  # the layout variables are read by the scripts that source this
# Drives the real viewer the way a user does, through an X server of its own: mouse and
# keys with xdotool, screenshots with ImageMagick. Sourced by tests/e2e/run_e2e.sh and
# bench/measure_memory.sh; the caller sets BQ_WORK to an empty scratch directory first.
#
# Without a window manager the window has no frame, so window coordinates are the
# client area's. The layout below is the window's fixed layout: status bar 30 high at
# the bottom, the bottom panel 126 high above it, the pixel list group 117 wide at the
# right edge above the panel, the picture area in the rest from the top left corner.

BQ_START_TITLE="Bild aus C-Quelle darstellen"
BQ_XVFB_PID=
BQ_DISPLAY=
BQ_BUS_PID=
BQ_VIEWER_PID=
BQ_WINDOW=

bq_fail() {
  echo "FAIL: $*" >&2
  if [ -f "$BQ_WORK/viewer.log" ] && [ -s "$BQ_WORK/viewer.log" ]; then
    echo "--- viewer output:" >&2
    tail -n 20 "$BQ_WORK/viewer.log" >&2
  fi
  if [ -n "$BQ_XVFB_PID" ]; then
    kill -0 "$BQ_XVFB_PID" 2>/dev/null || echo "--- Xvfb ($BQ_DISPLAY) has ended" >&2
    if [ -s "$BQ_WORK/xvfb.log" ]; then
      echo "--- Xvfb output:" >&2
      tail -n 10 "$BQ_WORK/xvfb.log" >&2
    fi
  fi
  exit 1
}

bq_note() { echo "-- $*"; }

bq_require_tools() {
  local tool missing=()
  for tool in Xvfb xdpyinfo xdotool import convert compare setsid; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if [ "${#missing[@]}" -ne 0 ]; then
    bq_fail "missing tools: ${missing[*]} (./test installs them: xvfb, x11-utils, xdotool, imagemagick)"
  fi
}

# Runs a check again and again until it succeeds; returns 1 when the given seconds have
# passed without success, so the caller can say what it saw last.
bq_poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    if [ -n "$BQ_VIEWER_PID" ] && ! kill -0 "$BQ_VIEWER_PID" 2>/dev/null; then
      bq_fail "the viewer ended while waiting for: $*"
    fi
    sleep 0.1
  done
}

# The same, failing after the given seconds.
bq_wait_for() {
  local seconds=$1 what=$2
  shift 2
  bq_poll "$seconds" "$@" || bq_fail "timed out after ${seconds} s waiting for $what"
}

bq_xvfb_running() {
  kill -0 "$BQ_XVFB_PID" 2>/dev/null || bq_fail "Xvfb has ended"
}

# Xvfb writes its display number, then a line end, once it listens.
bq_display_reported() {
  bq_xvfb_running
  grep -qx '[0-9][0-9]*' "$BQ_WORK/display"
}

# True when the server on BQ_DISPLAY accepts a connection and has the screen size we gave
# ours: the clients must not meet another server (nor none) there.
bq_display_answers() {  # WIDTHxHEIGHT
  local info
  bq_xvfb_running
  info=$(xdpyinfo -display "$BQ_DISPLAY" 2>/dev/null) || return 1
  grep -q "^ *dimensions: *$1 pixels" <<<"$info"
}

# Starts Xvfb on a display it picks itself (-displayfd), so runs side by side never meet,
# and returns once it accepts connections. -noreset: by default the server resets when its
# last client leaves, and a viewer that starts during that reset cannot connect; the tests
# start the viewer again after one has ended. BQ_SCREEN may give another screen size than
# 1280x1024. DISPLAY is exported for xdotool and ImageMagick; bq_start_viewer hands
# BQ_DISPLAY to the viewer by name.
bq_start_xvfb() {
  local screen=${BQ_SCREEN:-1280x1024}
  : >"$BQ_WORK/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset \
    3>"$BQ_WORK/display" >"$BQ_WORK/xvfb.log" 2>&1 &
  BQ_XVFB_PID=$!
  bq_wait_for 20 "Xvfb to report its display" bq_display_reported
  BQ_DISPLAY=":$(head -n 1 "$BQ_WORK/display")"
  bq_wait_for 20 "Xvfb on $BQ_DISPLAY to accept a connection" bq_display_answers "$screen"
  DISPLAY=$BQ_DISPLAY
  export DISPLAY
  bq_note "Xvfb on display $DISPLAY"
}

# Starts a D-Bus session bus of its own, on which the accessibility bus is started on
# demand, so that the viewer's accessible objects can be read as a screen reader reads them.
bq_start_session_bus() {
  command -v dbus-daemon >/dev/null 2>&1 || bq_fail "missing dbus-daemon (./test installs dbus-daemon)"
  dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
    4>"$BQ_WORK/bus.address" 5>"$BQ_WORK/bus.pid" 2>"$BQ_WORK/bus.log" ||
    bq_fail "dbus-daemon did not start: $(cat "$BQ_WORK/bus.log")"
  BQ_BUS_PID=$(head -n 1 "$BQ_WORK/bus.pid")
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$BQ_WORK/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# Starts the viewer (or a wrapper command around it) in a session of its own, so that
# the cleanup ends it together with any wrapper. Home and run-time folders are scratch
# folders: the file dialog may write its settings there.
bq_start_viewer() {
  mkdir -p "$BQ_WORK/home" "$BQ_WORK/runtime"
  chmod 700 "$BQ_WORK/runtime"
  env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_AUTO_SCREEN_SCALE_FACTOR \
    -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
    QT_QPA_PLATFORM=xcb DISPLAY="$BQ_DISPLAY" HOME="$BQ_WORK/home" XDG_CONFIG_HOME="$BQ_WORK/home/.config" \
    XDG_RUNTIME_DIR="$BQ_WORK/runtime" \
    setsid "$@" </dev/null >"$BQ_WORK/viewer.log" 2>&1 &
  BQ_VIEWER_PID=$!
}

# Ends the viewer (and any wrapper around it).
bq_stop_viewer() {
  if [ -n "$BQ_VIEWER_PID" ] && kill -0 "$BQ_VIEWER_PID" 2>/dev/null; then
    kill -- "-$BQ_VIEWER_PID" 2>/dev/null || kill "$BQ_VIEWER_PID" 2>/dev/null
    wait "$BQ_VIEWER_PID" 2>/dev/null
  fi
  BQ_VIEWER_PID=
}

bq_cleanup() {
  bq_stop_viewer
  if [ -n "$BQ_BUS_PID" ] && kill -0 "$BQ_BUS_PID" 2>/dev/null; then
    kill "$BQ_BUS_PID" 2>/dev/null
  fi
  if [ -n "$BQ_XVFB_PID" ] && kill -0 "$BQ_XVFB_PID" 2>/dev/null; then
    kill "$BQ_XVFB_PID" 2>/dev/null
    wait "$BQ_XVFB_PID" 2>/dev/null
  fi
  return 0
}

# The viewer's top-level windows that are on screen, one id a line.
bq_visible_windows() {
  xdotool search --onlyvisible --class '^bildquelle$' 2>/dev/null || true
}

bq_find_main_window() {
  BQ_WINDOW=$(xdotool search --onlyvisible --name "^${BQ_START_TITLE}" 2>/dev/null | head -n 1)
  [ -n "$BQ_WINDOW" ]
}

bq_title() { xdotool getwindowname "$BQ_WINDOW" 2>/dev/null; }

# Waits for the main window and reads its size into BQ_W and BQ_H.
bq_wait_main_window() {
  bq_wait_for 30 "the main window \"$BQ_START_TITLE\"" bq_find_main_window
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$BQ_WINDOW")"
  BQ_W=$WIDTH
  BQ_H=$HEIGHT
  # Places of the controls in window coordinates.
  BQ_IMAGE_W=$((BQ_W - 117))
  BQ_IMAGE_H=$((BQ_H - 156))
  BQ_BUTTON_Y=$((BQ_H - 156 + 93 + 13))
  BQ_LOAD_X=$((7 + 45))
  BQ_LIST_X=$((111 + 45))
  BQ_LIST_LEFT=$((BQ_W - 117 + 2))
  BQ_LIST_TOP=15
  BQ_LIST_H=$((BQ_H - 156 - 17))
  BQ_STATUS_TOP=$((BQ_H - 30))
  bq_note "main window $BQ_WINDOW, ${BQ_W} x ${BQ_H}"
}

bq_click() {  # x y in window coordinates
  xdotool mousemove --window "$BQ_WINDOW" "$1" "$2" click 1
}

bq_screenshot() {  # file: the main window as it is on screen
  import -window "$BQ_WINDOW" "$1" 2>/dev/null
}

bq_dialog_open() {
  BQ_DIALOG=$(bq_visible_windows | grep -vx "$BQ_WINDOW" | head -n 1)
  [ -n "$BQ_DIALOG" ]
}

bq_dialog_closed() { ! bq_dialog_open; }

# Loads a file as a user does: the load button, the path typed into the file dialog's
# name field, Return. Waits until the dialog is gone and the title has changed.
bq_load() {
  bq_click "$BQ_LOAD_X" "$BQ_BUTTON_Y"
  bq_answer_dialog "$1" "a click on \"C Quelle laden\""
}

# The same through the keyboard: Ctrl+O in the main window.
bq_load_by_keys() {
  xdotool windowfocus --sync "$BQ_WINDOW" 2>/dev/null || xdotool windowfocus "$BQ_WINDOW"
  xdotool key --clearmodifiers ctrl+o
  bq_answer_dialog "$1" "Ctrl+O"
}

# Waits for the file dialog, types the path (absolute, or relative to the folder the
# dialog opened in) into its name field and presses Return. On a loaded machine the keys
# can reach the dialog before its name field takes them (it stays empty), and a completion
# popup may take the first Return: while the dialog stays open, Return once more, then the
# whole name again.
bq_answer_dialog() {
  local path=$1 opened_by=$2 before attempt
  before=$(bq_title)
  bq_wait_for 20 "the file dialog after $opened_by" bq_dialog_open
  for attempt in 1 2 3; do
    bq_type_into_dialog "$path"
    bq_poll 5 bq_dialog_closed && break
    xdotool key Return
    bq_poll 5 bq_dialog_closed && break
    bq_dialog_open || break
  done
  if ! bq_poll 20 bq_dialog_closed; then
    # What the dialog shows then (the typed name, a completion list, a message) tells why.
    import -window root "$BQ_WORK/dialog-still-open.png" 2>/dev/null
    bq_fail "timed out after 20 s waiting for the file dialog to close after typing $path" \
      "(the screen: $BQ_WORK/dialog-still-open.png)"
  fi
  BQ_BEFORE_TITLE=$before
  bq_wait_for 20 "the window title to change after loading $path" bq_title_changed
}

# The name field has the focus when the dialog opens; clear it, then type.
bq_type_into_dialog() {  # path
  xdotool windowfocus --sync "$BQ_DIALOG" 2>/dev/null || xdotool windowfocus "$BQ_DIALOG"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 5 "$1"
  xdotool key Return
}

bq_title_changed() { [ "$(bq_title)" != "$BQ_BEFORE_TITLE" ]; }

# Presses the left button at one point, moves in a few steps to another, releases.
bq_drag() {  # x0 y0 x1 y1
  local x0=$1 y0=$2 x1=$3 y1=$4 step
  xdotool mousemove --window "$BQ_WINDOW" "$x0" "$y0"
  xdotool mousedown 1
  for step in 1 2 3 4; do
    sleep 0.05
    xdotool mousemove --window "$BQ_WINDOW" \
      $((x0 + (x1 - x0) * step / 4)) $((y0 + (y1 - y0) * step / 4))
  done
  sleep 0.05
  xdotool mouseup 1
}

# Number of differing pixels between two pictures of the same size.
bq_diff_count() {  # a b [fuzz%]
  local out
  out=$(compare -metric AE -fuzz "${3:-0}%" "$1" "$2" null: 2>&1) || true
  printf '%.0f\n' "$out" 2>/dev/null || bq_fail "compare failed on $1 and $2: $out"
}

bq_crop() {  # in out w h x y
  convert "$1" -crop "${3}x${4}+${5}+${6}" +repage "$2"
}

bq_pixel_hex() {  # file x y [x y ...]: RRGGBB of each point, separated by blanks
  local file=$1 format=
  shift
  while [ $# -ge 2 ]; do
    format+="%[hex:p{$1,$2}] "
    shift 2
  done
  convert "$file" -depth 8 -format "${format% }" info:
}

# Lines of text in an area of a screenshot: bands of pixel rows that have pixels far
# from the area's most common grey (its background).
bq_text_lines() {  # file w h x y
  convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -colorspace gray -depth 8 \
    -compress none pgm:- | awk '
      { for (i = 1; i <= NF; ++i) tok[n++] = $i }
      END {
        w = tok[1]; h = tok[2]; k = 4
        for (y = 0; y < h; ++y) for (x = 0; x < w; ++x) { v[y, x] = tok[k]; count[tok[k]]++; k++ }
        for (g in count) if (count[g] > best) { best = count[g]; bg = g + 0 }
        lines = 0; inLine = 0
        for (y = 0; y < h; ++y) {
          ink = 0
          for (x = 0; x < w; ++x) { d = v[y, x] - bg; if (d > 64 || d < -64) { ink = 1; break } }
          if (ink && !inLine) lines++
          inLine = ink
        }
        print lines
      }'
}
