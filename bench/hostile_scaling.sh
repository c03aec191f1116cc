#!/usr/bin/env bash
# How the foreign readers' time and memory grow with hostile files. For each kind of
# hostile file (below) it writes the file at each size (MB, default "1 4 16"), runs
# `bildquelle-cli info`, `render` (to PNG) and `check` on it under /usr/bin/time -v,
# bounded by `timeout` and `ulimit -v`, and prints one row per kind: CPU seconds (user +
# system) per MB of file, and the peak resident set above the program's own (that of an
# empty file) as a multiple of the file size, each at every size. Time should stay flat
# per MB and the multiple should not grow with the size; a kind where either grows by
# more than half from one size to the next is marked "GROWS".
#
#   bench/hostile_scaling.sh [path/to/bildquelle-cli]        sizes 1 4 16 MB
#   BQ_HOSTILE_SIZES="1 4" BQ_HOSTILE_KINDS="xpm-colours" bench/hostile_scaling.sh
#
# BQ_HOSTILE_TIMEOUT (seconds a command may take, default 60) and BQ_HOSTILE_VMEM (KB of
# address space, default 4000000) bound every run. Needs python3 and GNU time.
set -euo pipefail
cli=$(realpath "${1:-build/cli/bildquelle-cli}")
sizes=${BQ_HOSTILE_SIZES:-1 4 16}
limit=${BQ_HOSTILE_TIMEOUT:-60}
vmem=${BQ_HOSTILE_VMEM:-4000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the hostile file of a kind at about the given number of bytes.
write_hostile() {  # kind bytes path
  python3 - "$@" <<'PY'
import itertools, random, struct, sys
kind, size, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rnd = random.Random(25)

def hexbytes(data, per_line=16):
    lines = []
    for i in range(0, len(data), per_line):
        lines.append("  " + ", ".join("0x%02x" % b for b in data[i:i + per_line]) + ",")
    return "\n".join(lines)

def lvgl9(name, cf, w, h, stride, data, flags="0"):
    return ("#include \"lvgl/lvgl.h\"\n"
            "static const uint8_t %s_map[] = {\n%s\n};\n"
            "const lv_image_dsc_t %s = {\n  .header = {\n    .magic = LV_IMAGE_HEADER_MAGIC,\n"
            "    .cf = %s,\n    .flags = %s,\n    .w = %d,\n    .h = %d,\n    .stride = %d,\n"
            "  },\n  .data_size = sizeof(%s_map),\n  .data = %s_map,\n};\n"
            % (name, hexbytes(data), name, cf, flags, w, h, stride, name, name))

# Each hexadecimal byte of a dump takes six characters ("0x00, "), a little more with
# the line ends: a file of `size` bytes holds about size / 6.3 bytes of data.
dump_bytes = size * 10 // 63
text = None
if kind == "ctext-string":        # one string literal as long as the file
    text = 'static const char s[] = "' + "A" * size + '";\n'
elif kind == "ctext-nesting":     # braces nested as deep as the file allows
    depth = size // 2 - 16
    text = "unsigned char a[] = " + "{" * depth + "1" + "}" * depth + ";\n"
elif kind == "ctext-parens":      # parentheses nested as deep as the file allows
    depth = size // 2 - 32
    text = "unsigned char a[" + "(" * depth + "1" + ")" * depth + "] = {1};\n"
elif kind == "ctext-conditions":  # #if nested as deep as the file allows, an array inside
    depth = size // 14
    text = "#if 1\n" * depth + "unsigned char a[] = {1, 2, 3};\n" + "#endif\n" * depth
elif kind == "ctext-elements":    # one element after another, two characters each
    text = "unsigned char a[] = {" + "0," * (size // 2) + "};\n"
elif kind == "ctext-arrays":      # array after array, each of 16 bytes
    one = "static const unsigned char a%07d[] = {1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16};\n"
    text = "".join(one % i for i in range(size // len(one % 0)))
elif kind == "ctext-defines":     # a chain of macros, each naming the one before
    lines = ["#define D0 1"]
    i = 1
    total = 0
    while total < size - 64:
        line = "#define D%d (D%d+1)" % (i, i - 1)
        lines.append(line)
        total += len(line) + 1
        i += 1
    text = "\n".join(lines) + "\nunsigned char a[D%d %% 7 + 1] = {1};\n" % (i - 1)
elif kind == "raw-random":        # a dump of random bytes: width and format guessed
    data = bytes(rnd.getrandbits(8) for _ in range(dump_bytes))
    text = "unsigned char d[] = {\n" + hexbytes(data, 12) + "\n};\n"
elif kind == "raw-zeros":         # a dump of zeros
    text = "unsigned char d[] = {\n" + hexbytes(bytes(dump_bytes), 12) + "\n};\n"
elif kind == "lvgl-rle-bomb":     # RLE blocks that each repeat 127 times, past the stated size
    w = 4096
    runs = dump_bytes // 3
    h = max(1, min(4096, runs * 127 // w))
    body = bytes([0x7F, 0x1F, 0xF8]) * runs
    data = struct.pack("<III", 1, len(body), w * h * 2) + body
    text = lvgl9("bomb", "LV_COLOR_FORMAT_RGB565", w, h, 2 * w, data, "0 | LV_IMAGE_FLAGS_COMPRESSED")
elif kind == "lvgl-lz4-bomb":     # one LZ4 match as long as the data allows, past the stated size
    w = 4096
    extension = dump_bytes - 32
    body = bytes([0x1F, 0x00, 0x01, 0x00]) + b"\xff" * extension + bytes([0x00, 0x50]) + bytes(5)
    h = max(1, min(4096, 255 * extension // (2 * w)))
    data = struct.pack("<III", 2, len(body), w * h * 2) + body
    text = lvgl9("bomb", "LV_COLOR_FORMAT_RGB565", w, h, 2 * w, data, "0 | LV_IMAGE_FLAGS_COMPRESSED")
elif kind == "lvgl-huge-header":  # a header claiming 65535 x 65535 over a little data
    text = lvgl9("huge", "LV_COLOR_FORMAT_RGB565", 65535, 65535, 131070, bytes(dump_bytes))
elif kind == "gimp-rle-bomb":     # GIMP runs of 127 pixels, one after another
    runs = size // 18
    rle = "\\377\\000\\000\\000" * runs
    text = ("/* GIMP RGB C-Source image dump 1-byte-run-length-encoded (bomb.c) */\n"
            "static const struct {\n  guint width;\n  guint height;\n  guint bytes_per_pixel;\n"
            "  guint8 rle_pixel_data[%d + 1];\n} gimp_image = {\n  4096, %d, 3,\n  \"%s\",\n};\n"
            % (runs * 4, max(1, min(4096, runs * 127 // 4096)), rle))
elif kind == "xpm-colours":       # a colour table as long as the file, four characters a key
    count = size // 19
    chars = [chr(c) for c in range(35, 127) if chr(c) not in '"\\']
    keys = ["".join(k) for k in itertools.islice(itertools.product(chars, repeat=4), count)]
    lines = ['"4 1 %d 4 ",' % count] + ['"%s c #%06X",' % (k, i & 0xFFFFFF) for i, k in enumerate(keys)]
    lines.append('"%s"' % "".join(keys[:4]))
    text = "/* XPM */\nstatic const char *x[] = {\n" + "\n".join(lines) + "\n};\n"
elif kind == "xpm-pixels":        # a wide picture, one character a pixel
    w = 4096
    h = max(1, size // (w + 4))
    row = '"' + "".join(".X"[(i // 7) % 2] for i in range(w)) + '",'
    text = ("/* XPM */\nstatic const char *x[] = {\n\"%d %d 2 1 \",\n\". c #000000\",\n\"X c #FFFFFF\",\n"
            % (w, h) + "\n".join([row] * h) + "\n};\n")
elif kind == "xbm-bits":          # an XBM as large as the file
    w = 4096
    h = max(1, min(4096, dump_bytes * 8 // w))
    text = ("#define b_width %d\n#define b_height %d\nstatic char b_bits[] = {\n" % (w, h)
            + hexbytes(bytes(rnd.getrandbits(8) for _ in range(w * h // 8)), 12) + "\n};\n")
elif kind == "imagemagick-pnm":   # a P6 inside ImageMagick's header claiming 100000 x 100000
    pnm = b"P6\n100000 100000\n255\n" + bytes(dump_bytes)
    text = "static const unsigned char\n  MagickImage[] =\n  {\n" + hexbytes(pnm, 12) + "\n  };\n"
else:
    sys.exit("unknown kind " + kind)
with open(path, "w") as f:
    f.write(text)
PY
}

kinds=${BQ_HOSTILE_KINDS:-ctext-string ctext-nesting ctext-parens ctext-elements ctext-arrays \
ctext-defines ctext-conditions raw-random raw-zeros lvgl-rle-bomb lvgl-lz4-bomb lvgl-huge-header gimp-rle-bomb \
xpm-colours xpm-pixels xbm-bits imagemagick-pnm}

# Runs one command, bounded; prints "cpu_seconds peak_kb status" (status: the exit code,
# "timeout" or "killed").
measure() {
  local out=$work/time.txt
  local status=0
  (ulimit -v "$vmem"; /usr/bin/time -v -o "$out" timeout "$limit" "$@" >/dev/null 2>&1) || status=$?
  local user sys peak
  user=$(sed -n 's/^\s*User time (seconds): //p' "$out")
  sys=$(sed -n 's/^\s*System time (seconds): //p' "$out")
  peak=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$out")
  case $status in 124) status=timeout ;; 137) status=killed ;; esac
  echo "$(echo "$user + $sys" | bc) $peak $status"
}

: >"$work/empty.c"
declare -A base
for command in info render check; do
  case $command in
    render) set -- render "$work/empty.c" "$work/out.png" ;;
    *) set -- "$command" "$work/empty.c" ;;
  esac
  read -r _ base[$command] _ < <(measure "$cli" "$@")
done
echo "peak RSS of an empty file: info ${base[info]} KB, render ${base[render]} KB, check ${base[check]} KB"
echo "columns: kind command | per size (MB): CPU s/MB, (peak RSS - empty) / file size, exit code"

for kind in $kinds; do
  for command in info render check; do
    row="$kind $command"
    previous_rate=
    previous_multiple=
    grows=
    for mb in $sizes; do
      file=$work/$kind-$mb.c
      [[ -f $file ]] || write_hostile "$kind" $((mb * 1048576)) "$file"
      bytes=$(stat -c %s "$file")
      rm -f "$work/out.png"
      case $command in
        render) set -- render "$file" "$work/out.png" ;;
        *) set -- "$command" "$file" ;;
      esac
      read -r cpu peak status < <(measure "$cli" "$@")
      rate=$(echo "scale=4; $cpu * 1048576 / $bytes" | bc)
      multiple=$(echo "scale=2; ($peak - ${base[$command]}) * 1024 / $bytes" | bc)
      row+=" | ${mb}MB: $(printf '%.3f' "$rate") s/MB $(printf '%.2f' "$multiple")x $status"
      # Growth by more than half from one size to the next. Times under 0.05 s/MB are the
      # noise of a busy machine; a multiple that rises by less than one file size is the
      # program's own memory fading beside a larger file, not growth.
      if [[ -n $previous_rate ]]; then
        if (($(echo "$rate > 0.05 && $rate > $previous_rate * 1.5" | bc))); then grows+=" time"; fi
        if (($(echo "$multiple > $previous_multiple + 1 && $multiple > $previous_multiple * 1.5" | bc))); then
          grows+=" memory"
        fi
      fi
      previous_rate=$rate
      previous_multiple=$multiple
    done
    if [[ -n $grows ]]; then row+=" | GROWS:$grows"; fi
    echo "$row"
  done
  rm -f "$work/$kind"-*.c
done
