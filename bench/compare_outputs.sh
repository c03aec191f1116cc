#!/usr/bin/env bash
# Runs two bildquelle-cli binaries over the same inputs and compares what they give, byte
# for byte: a change inside that must not show outside is proven here.
#
#   bench/compare_outputs.sh [NEW_CLI] [OLD_CLI]
#       (default: build/cli/bildquelle-cli against /work/baseline/bildquelle-cli;
#        needs ImageMagick's convert)
#
# Inputs: the examples, tests/fixtures (other tools' arrays in tests/fixtures/foreign and
# tests/fixtures/e2e among them) and the fuzz seeds and kept inputs (fuzz/corpus,
# fuzz/corpus-ctext, fuzz/regressions-ctext) as C source; the raw pixels of
# tests/picture/foreign/fixtures and of the pixel fuzz seeds (fuzz/corpus-pixels,
# fuzz/regressions-pixels) dumped as xxd -i does it and read with every --pixels name; and
# pictures made with ImageMagick from fixed seeds (a photo-like plasma, flat shapes, text,
# alpha, a palette PNG, grey, 16-bit, pictures too large for plain data, for coded data and
# for drawing), plus every C
# source picture rendered to PNG.
#
# Compared, with standard output, standard error and exit code each:
#   info, check --json, list --csv     for every C source, and with a few --pixels, --size,
#                                      --native options for each (raw readings of any array)
#   render                             its decoded pixels (RGBA) and size, not the PNG bytes
#   encode                             the text, with the options below, for every picture,
#                                      and all pictures in one run into a folder (-o)
# Prints one line per difference and a summary; exits 1 when anything differs. A --key
# that clashes with the picture, which encode once wrote and now refuses, is listed apart.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
new=$(realpath "${1:-$root/build/cli/bildquelle-cli}")
old=$(realpath "${2:-/work/baseline/bildquelle-cli}")
for cli in "$new" "$old"; do [ -x "$cli" ] || { echo "no bildquelle-cli at $cli" >&2; exit 2; }; done
command -v convert >/dev/null || { echo "ImageMagick's convert is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bq-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/in" "$work/new" "$work/old"

# --- the inputs -------------------------------------------------------------------------
sources=()
for f in "$root"/examples/*.c "$root"/tests/fixtures/*.c "$root"/tests/fixtures/e2e/* \
         "$root"/tests/fixtures/foreign/*/* "$root"/fuzz/corpus/* "$root"/fuzz/corpus-ctext/* \
         "$root"/fuzz/regressions-ctext/*; do
  [ -f "$f" ] && [ "${f##*/}" != README.md ] && sources+=("$f")
done
# Raw pixels as xxd dumps them: the file's suffix names its format where it has one.
mkdir -p "$work/raw"
raws=()
for f in "$root"/tests/picture/foreign/fixtures/* "$root"/fuzz/corpus-pixels/* "$root"/fuzz/regressions-pixels/*; do
  [ -f "$f" ] && [ "${f##*/}" != README.md ] || continue
  name=$(basename "$(dirname "$f")")_$(basename "$f" | tr -c 'A-Za-z0-9_\n' '_')
  (cd "$(dirname "$f")" && xxd -i "$(basename "$f")") > "$work/raw/$name.c"
  raws+=("$work/raw/$name.c")
done

pics=$work/in
convert -size 320x240 -seed 7 plasma:fractal -blur 0x2 -depth 8 "PNG24:$pics/photo.png"
convert -size 240x160 xc:'#F0F0E0' +antialias \
  -fill '#2060A0' -draw 'circle 120,80 120,20' \
  -fill '#E0A020' -draw 'rectangle 10,10 90,60' \
  -fill '#A02040' -draw 'polygon 150,10 230,40 180,120' \
  -depth 8 "PNG24:$pics/shapes.png"
convert -size 300x60 xc:white +antialias -fill black -font DejaVu-Sans -pointsize 18 \
  -annotate +8+36 'Bild aus C-Quelle 0x0402' -depth 8 "PNG24:$pics/text.png"
convert -size 300x60 xc:white -fill '#202080' -font DejaVu-Sans -pointsize 18 \
  -annotate +8+36 'Kantenglättung äöü' -depth 8 "PNG24:$pics/text_aa.png"
convert -size 128x96 xc:none -fill '#C03030' -draw 'circle 64,48 64,8' \
  -fill '#3030C080' -draw 'rectangle 0,0 60,40' -depth 8 "PNG32:$pics/alpha.png"
convert -size 64x64 gradient:'#FF000000-#00FF00FF' -depth 8 "PNG32:$pics/alpha_ramp.png"
convert -size 200x100 -seed 3 plasma:fractal -colors 40 -depth 8 "PNG8:$pics/palette.png"
convert -size 100x100 gradient:black-white -colorspace Gray -depth 8 "$pics/grey.png"
convert -size 90x70 -seed 5 plasma:fractal -depth 16 "PNG48:$pics/deep16.png"
convert -size 1x1 xc:'#0821FF' -depth 8 "PNG24:$pics/one.png"
convert -size 1100x1000 -seed 9 plasma:fractal -depth 8 "PNG24:$pics/large.png"
convert -size 2100x1024 -seed 4 plasma:fractal -colors 256 -depth 8 "PNG8:$pics/coded_long.png"
convert -size 4100x4100 xc:'#336699' -depth 8 "PNG24:$pics/huge.png"
convert -size 1100x1000 xc:white +antialias -fill '#A02040' -draw 'circle 550,500 550,100' -depth 8 "PNG24:$pics/flat_large.png"
# Wider than a header word can say (ImageMagick's policy refuses to make it).
python3 - "$pics/wide.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
row = b"\0" + b"\x10\x20\x30" * 65536
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 65536, 1, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(row)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
convert rose: -depth 8 "PNG24:$pics/rose.png"
convert logo: -resize 50% -depth 8 "PNG24:$pics/logo.png"
convert -size 64x48 -seed 2 plasma:fractal -depth 8 "$pics/bmp.bmp"
convert -size 64x48 -seed 2 plasma:fractal -depth 8 "$pics/ppm.ppm"

# --- running both -----------------------------------------------------------------------
differences=0
compared=0
refused_key_clashes=0

# run NAME ARGS...: runs both binaries in their own folders (so that relative outputs do
# not meet) and compares stdout, stderr and exit code; the outputs stay as NAME.* there.
# Standard input is the file $stdin (empty by default) for each of them.
stdin=/dev/null
run() {
  local name=$1
  shift
  for side in new old; do
    local cli=$new
    [ $side = old ] && cli=$old
    (cd "$work/$side" && "$cli" "$@" < "$stdin" > "$name.out" 2> "$name.err"; echo $? > "$name.rc")
  done
  if key_clash_refused "$name"; then
    refused_key_clashes=$((refused_key_clashes + 1))
    echo "refused now (a key colour that would change the picture): $*"
    return
  fi
  compare "$name" out "$*"
  compare "$name" err "$*"
  compare "$name" rc "$*"
}

# The one intended difference: encode refuses a --key that the reader would misread (0
# with transparent pixels, or the colour of opaque pixels), where the old one wrote it.
key_clash_refused() {
  local name=$1
  [ "$(cat "$work/old/$name.rc")" = 0 ] && [ "$(cat "$work/new/$name.rc")" = 1 ] &&
    grep -qE ': --key (0|0x[0-9A-F]{4}): ' "$work/new/$name.err"
}

compare() {
  local name=$1 what=$2 command=$3
  compared=$((compared + 1))
  if ! cmp -s "$work/new/$name.$what" "$work/old/$name.$what"; then
    differences=$((differences + 1))
    echo "DIFFERS ($what): $command"
  fi
}

# The pixels of a rendered picture: its size and RGBA bytes, nothing of the PNG's coding.
pixels() {
  local file=$1
  if [ -s "$file" ]; then
    identify -format '%wx%h\n' "$file" 2>/dev/null
    convert "$file" -depth 8 rgba:- 2>/dev/null | sha256sum
  else
    echo "(none)"
  fi
}

n=0
for src in "${sources[@]}"; do
  n=$((n + 1))
  run "info$n" info "$src"
  run "check$n" check --json "$src"
  run "list$n" list --csv "$src"
  run "render$n" render "$src" "r$n.png"
  for side in new old; do pixels "$work/$side/r$n.png" > "$work/$side/render$n.px"; done
  compare "render$n" px "render $src (pixels)"
  [ -s "$work/old/r$n.png" ] && cp "$work/old/r$n.png" "$pics/rendered_$n.png"
done
# Other readings of the same arrays: given formats and sizes, the native reading forced.
reading_options=(
  "--pixels rgb565be"
  "--pixels bgra --size 3"
  "--pixels monow-lsb --size 10x2"
  "--pixels rgb8"
  "--native"
)
for src in "${sources[@]}"; do
  for opts in "${reading_options[@]}"; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    run "info$n" info $opts "$src"
    # shellcheck disable=SC2086
    run "list$n" list --csv $opts "$src"
  done
done
# The raw dumps with every --pixels name, the width given and guessed.
pixel_names=(rgb565le rgb565be bgr565le bgr565be rgb24 bgr24 rgba bgra argb abgr rgb0 bgr0 0rgb 0bgr
             gray monob monow rgb8 bgr8 monob-lsb monow-lsb mono-pages)
for src in "${raws[@]}"; do
  n=$((n + 1))
  run "info$n" info "$src"
  run "check$n" check --json "$src"
  run "list$n" list --csv "$src"
  for name in "${pixel_names[@]}"; do
    for size in "" "--size 7" "--size 48x5"; do
      n=$((n + 1))
      # shellcheck disable=SC2086
      run "check$n" check --json --pixels "$name" $size "$src"
      # shellcheck disable=SC2086
      run "list$n" list --csv --pixels "$name" $size "$src"
      # shellcheck disable=SC2086
      run "render$n" render --pixels "$name" $size "$src" "r$n.png"
      for side in new old; do pixels "$work/$side/r$n.png" > "$work/$side/render$n.px"; done
      compare "render$n" px "render --pixels $name $size $src (pixels)"
    done
  done
done
run "info_all" info "${sources[@]}"
run "check_all" check "${sources[@]}"

encode_options=(
  ""
  "--plain"
  "--coded"
  "--colors 2"
  "--colors 16"
  "--colors 256"
  "--colors 16 --dither"
  "--colors 256 --dither"
  "--coded --colors 64"
  "--key 0xF81F"
  "--key 0"
  "--key 0x0821 --colors 8 --dither"
  "--line 1 --name x"
  "--verbose"
  "--verbose --colors 32"
)
m=0
for pic in "$pics"/*; do
  for opts in "${encode_options[@]}"; do
    m=$((m + 1))
    # shellcheck disable=SC2086
    run "enc$m" encode $opts "$pic" -
  done
done
# One run of encode takes all the pictures in a row (-o) with one encoder: each file it
# writes must be what the other binary writes.
batch_options=("" "--colors 16" "--colors 16 --dither" "--key 0x0821 --colors 8 --dither" "--coded --colors 64")
k=0
for opts in "${batch_options[@]}"; do
  k=$((k + 1))
  mkdir -p "$work/new/batch$k" "$work/old/batch$k"
  # shellcheck disable=SC2086
  run "batch$k" encode $opts "$pics"/* -o "batch$k"
  while read -r file; do
    compared=$((compared + 1))
    if ! cmp -s "$work/new/batch$k/$file" "$work/old/batch$k/$file"; then
      differences=$((differences + 1))
      echo "DIFFERS: encode $opts ... -o, $file"
    fi
  done < <( (ls "$work/new/batch$k"; ls "$work/old/batch$k") | sort -u)
done
# The written C sources read back.
for side in new old; do cat "$work/$side"/enc*.out > "$work/$side/all_encoded.c" 2>/dev/null; done
m=0
for pic in "$pics"/*.png; do
  m=$((m + 1))
  (cd "$work/old" && "$old" encode "$pic" "back$m.c" 2>/dev/null)
  [ -f "$work/old/back$m.c" ] || continue
  run "back_info$m" info "$work/old/back$m.c"
  run "back_check$m" check --json "$work/old/back$m.c"
done
stdin=$pics/shapes.png run "stdin" encode --colors 16 - -
run "bad_input" encode "$root/README.md" -

echo "compared $compared outputs of $((${#sources[@]})) C sources, ${#raws[@]} raw dumps and $(ls "$pics" | wc -l) pictures: $differences differ" \
  "($refused_key_clashes key colour clashes refused now)"
[ "$differences" -eq 0 ]
