#!/bin/sh
# How often the guess of width and pixel format is right on natural pictures, in every
# pixel format ffmpeg writes of the --pixels names. Each picture is written raw by ffmpeg,
# dumped by `xxd -i` and read by bildquelle-cli without options (width and format guessed;
# the 1-bit and 8-bit colour formats only with --pixels, as the guess does not try them).
# A guess is right when its rendering equals the rendering with the true format and size
# (as PPM: the pictures are opaque, and rgba and rgb0 of them are the same pixels).
# Then pictures at the sizes of displays in the formats below a byte (below).
# Usage: bench/guess_accuracy.sh [path/to/bildquelle-cli] [path/to/a/cli/that/writes/them]
# The second program encodes the display pictures (by default the first): an older one that
# does not write the formats below a byte is measured with the pictures of a newer one.
set -eu
cli=$(realpath "${1:-build/cli/bildquelle-cli}")
writer=$(realpath "${2:-$cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

pictures="rose:64x48 rose:70x46 rose:100x75 logo:128x96 logo:160x120 wizard:60x80 wizard:120x160 \
granite:64x64 granite:128x128 netscape:216x144 netscape:100x67 logo:320x240"
guessed="rgb565le rgb565be bgr565le bgr565be rgb24 bgr24 rgba bgra argb abgr rgb0 bgr0 0rgb 0bgr gray"
given="monob monow rgb8 bgr8"

twin() {  # the name with red and blue swapped
  echo "$1" | sed -e 's/rgb/RGB/; s/bgr/rgb/; s/RGB/bgr/; s/^rgba$/bgra/' \
    -e 's/argb/ABGR/; s/abgr/argb/; s/ABGR/abgr/'
}

total=0; width=0; exact=0; swapped=0
for picture in $pictures; do
  name=${picture%%:*}; size=${picture#*:}
  convert "$name:" -resize "$size!" pic.png
  for fmt in $guessed $given; do
    ffmpeg -loglevel error -y -i pic.png -sws_flags neighbor -pix_fmt "$fmt" -f rawvideo pic.raw
    xxd -i pic.raw > pic.c
    opts=""
    case " $given " in *" $fmt "*) opts="--pixels $fmt" ;; esac
    # shellcheck disable=SC2086
    line=$("$cli" info $opts pic.c)
    w=$(echo "$line" | sed -n 's/.*"width":\([0-9]*\).*/\1/p')
    h=$(echo "$line" | sed -n 's/.*"height":\([0-9]*\).*/\1/p')
    p=$(echo "$line" | sed -n 's/.*"pixels":"\([^"]*\)".*/\1/p')
    total=$((total + 1))
    result="wrong"
    expected=$size
    case $fmt in mono*)  # 1-bit rows are padded to whole bytes: the padding is part of a row
      sw=${size%x*}; expected="$(( (sw + 7) / 8 * 8 ))x${size#*x}" ;;
    esac
    if [ "${w}x${h}" = "$expected" ] && [ "$expected" != "$size" ]; then
      width=$((width + 1)); exact=$((exact + 1)); result="right (to whole bytes)"
    elif [ "${w}x${h}" = "$size" ]; then
      width=$((width + 1))
      "$cli" render --pixels "$fmt" --size "$size" pic.c truth.ppm
      # shellcheck disable=SC2086
      "$cli" render $opts pic.c guess.ppm
      "$cli" render --pixels "$(twin "$p")" --size "$size" pic.c twin.ppm
      if cmp -s truth.ppm guess.ppm; then
        exact=$((exact + 1)); result="right"
      elif cmp -s truth.ppm twin.ppm; then
        swapped=$((swapped + 1)); result="red/blue"
      else
        result="format $p"
      fi
    else
      result="size ${w}x${h}"
    fi
    printf '%-10s %-8s %-9s %s\n' "$name" "$size" "$fmt" "$result"
  done
done
echo
echo "readings: $total"
echo "width right (1-bit formats: to whole bytes): $width ($((100 * width / total)) %)"
echo "every pixel right: $exact ($((100 * exact / total)) %)"
echo "right but red and blue swapped: $swapped ($((100 * swapped / total)) %)"

# Display pictures: natural pictures at the sizes of OLED and e-paper displays (and a
# square), in the formats below a byte that the guess proposes at those sizes alone.
# monob-dither is ffmpeg's monob (dithered); the others are written by bildquelle-cli's own
# encoder (1 bit thresholded at mid-grey, the colour sets dithered), the lines that state
# the size and format taken out, so that only the bytes remain as xxd writes them.
displays="rose:128x64 logo:128x32 wizard:64x48 granite:200x200 netscape:250x122 netscape:122x250 \
logo:296x128 wizard:400x300 rose:800x480 logo:96x96"
formats="monob-dither monob monob-lsb mono-pages gray2 gray4 epd-bwr epd-bwry epd-7color"
dtotal=0; dsize=0; dexact=0
for picture in $displays; do
  name=${picture%%:*}; size=${picture#*:}
  convert "$name:" -resize "$size!" pic.png
  for fmt in $formats; do
    pixels=$fmt
    if [ "$fmt" = monob-dither ]; then
      pixels=monob
      ffmpeg -loglevel error -y -i pic.png -pix_fmt monob -f rawvideo pic.raw
      xxd -i pic.raw > pic.c
    else
      dither=none
      case $fmt in epd-*) dither=floyd-steinberg ;; esac
      "$writer" encode --layout raw --pixels "$fmt" --dither "$dither" --name pic_raw --force pic.png full.c
      sed -e 1d -e '/_width\|_height\|_pixels/d' full.c > pic.c
    fi
    line=$("$cli" info pic.c)
    w=$(echo "$line" | sed -n 's/.*"width":\([0-9]*\).*/\1/p')
    h=$(echo "$line" | sed -n 's/.*"height":\([0-9]*\).*/\1/p')
    p=$(echo "$line" | sed -n 's/.*"pixels":"\([^"]*\)".*/\1/p')
    dtotal=$((dtotal + 1))
    result="size ${w}x${h}"
    if [ "${w}x${h}" = "$size" ]; then
      dsize=$((dsize + 1))
      "$writer" render --pixels "$pixels" --size "$size" pic.c truth.ppm
      "$cli" render pic.c guess.ppm
      if cmp -s truth.ppm guess.ppm; then
        dexact=$((dexact + 1)); result="right"
      else
        result="format $p"
      fi
    fi
    printf '%-10s %-8s %-12s %s\n' "$name" "$size" "$fmt" "$result"
  done
done
echo
echo "display readings: $dtotal"
echo "size right: $dsize ($((100 * dsize / dtotal)) %)"
echo "every pixel right: $dexact ($((100 * dexact / dtotal)) %)"
