#!/usr/bin/env bash
# Runs `encode` of two bildquelle-cli binaries over many kinds of pictures and options and
# compares the outputs byte for byte: the C text, the exit code and the messages.
#
#   bench/compare_encode.sh OLD_CLI NEW_CLI [PICTURE...]
#
# Made here with ImageMagick: PNGs of every colour type and bit depth, interlaced, palette
# with tRNS, grey with a tRNS key, 16-bit, a photo-like picture, a JPEG, and damaged
# copies (cut, a byte changed, no end chunk); pictures given on the command line join them.
# Prints each difference and exits 1 when there is one.
set -euo pipefail

old=${1:?usage: compare_encode.sh OLD_CLI NEW_CLI [PICTURE...]}
new=${2:?usage: compare_encode.sh OLD_CLI NEW_CLI [PICTURE...]}
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make() { convert "$@" 2>/dev/null; }
base=$work/base.png
make -size 61x37 plasma:fractal -seed 3 "$base"
alpha=$work/alpha.png
make "$base" \( -size 61x37 gradient:white-black \) -alpha off -compose copy_opacity -composite "$alpha"
make "$base" -type TrueColor PNG24:"$work/rgb8.png"
make "$alpha" PNG32:"$work/rgba8.png"
make "$base" -depth 16 PNG48:"$work/rgb16.png"
make "$alpha" -depth 16 PNG64:"$work/rgba16.png"
make "$base" -interlace PNG PNG24:"$work/rgb8_interlaced.png"
make "$alpha" -interlace PNG PNG32:"$work/rgba8_interlaced.png"
make "$base" -depth 16 -interlace PNG PNG48:"$work/rgb16_interlaced.png"
for depth in 1 2 4 8 16; do
  make "$base" -colorspace Gray -depth $depth PNG:"$work/grey$depth.png"
  make "$base" -colorspace Gray -depth $depth -interlace PNG PNG:"$work/grey${depth}_interlaced.png"
done
make "$base" -colorspace Gray -depth 8 -transparent 'gray(50%)' -fuzz 10% PNG:"$work/grey8_key.png"
make "$base" -colorspace Gray -threshold 50% -depth 1 -transparent black PNG:"$work/grey1_key.png"
make "$alpha" -colorspace Gray PNG:"$work/grey_alpha8.png"
make "$alpha" -colorspace Gray -depth 16 PNG:"$work/grey_alpha16.png"
for colours in 2 4 16 200; do
  make "$base" -colors $colours PNG8:"$work/palette$colours.png"
done
make "$alpha" -colors 32 PNG8:"$work/palette_trns.png"
make "$base" -fuzz 15% -transparent 'rgb(128,0,128)' PNG8:"$work/palette_key.png"
make "$base" -fuzz 15% -transparent 'rgb(128,0,128)' PNG24:"$work/rgb8_key.png"
make -size 300x200 plasma: -seed 7 -quality 90 "$work/photo.jpg"
make -size 300x200 plasma: -seed 7 "$work/photo.png"
make "$base" "$work/base.bmp"
make "$base" "$work/base.gif"
for kind in rgb8 palette16 grey4 rgba16; do
  png=$work/$kind.png
  size=$(stat -c %s "$png")
  head -c $((size / 2)) "$png" >"$work/${kind}_cut.png"
  head -c $((size - 12)) "$png" >"$work/${kind}_no_end.png"
  cp "$png" "$work/${kind}_changed.png"
  printf '\x55' | dd of="$work/${kind}_changed.png" bs=1 seek=$((size * 2 / 3)) conv=notrunc status=none
done

option_sets=("" "--plain" "--coded" "--colors 2" "--colors 16" "--colors 16 --dither" "--colors 256 --dither"
             "--key 0x1234" "--key 0x1234 --colors 8" "--coded --key 0xFFFF")
differences=0
compared=0
run() {  # binary output-prefix options... picture
  local cli=$1 out=$2
  shift 2
  local code=0
  "$cli" encode "$@" - >"$out.c" 2>"$out.err" || code=$?
  echo "$code" >"$out.code"
}
for picture in "$work"/*.png "$work"/*.jpg "$work"/*.bmp "$work"/*.gif "$@"; do
  for options in "${option_sets[@]}"; do
    # shellcheck disable=SC2086
    run "$old" "$work/old" $options "$picture"
    # shellcheck disable=SC2086
    run "$new" "$work/new" $options "$picture"
    # The same picture through standard input, against it from its file.
    # shellcheck disable=SC2086
    "$new" encode --name bild $options - - <"$picture" >"$work/stdin.c" 2>/dev/null || true
    # shellcheck disable=SC2086
    "$new" encode --name bild $options "$picture" - >"$work/file.c" 2>/dev/null || true
    compared=$((compared + 1))
    for part in c code err; do
      if ! cmp -s "$work/old.$part" "$work/new.$part"; then
        differences=$((differences + 1))
        echo "DIFFERS ($part): encode $options $(basename "$picture")"
        [[ $part == c ]] || { echo "  old: $(head -c 300 "$work/old.$part")"; echo "  new: $(head -c 300 "$work/new.$part")"; }
      fi
    done
    if [[ $(cat "$work/new.code") == 0 ]] && ! cmp -s "$work/file.c" "$work/stdin.c"; then
      differences=$((differences + 1))
      echo "DIFFERS: standard input against the file: encode $options $(basename "$picture")"
    fi
  done
done
echo "compare_encode: $compared runs, $differences differences"
((differences == 0))
