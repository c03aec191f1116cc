#!/usr/bin/env python3
"""Writes lcd-image-converter outputs for the tests, step by step as the tool's own code does.

The tool (github.com/riuson/lcd-image-converter, rev. e3ba1ed) has no Debian package, so its
C++ pipeline for one image is followed here:
  classes/parser/convert/converterhelper.cpp  pixelsData (grey: qGray; inverse: invertPixels
                                              of the colours, not alpha), processPixels (the
                                              preset's matrix), packDataRow (toBigEndian),
                                              compressData, dataToString, previewDataToString
  classes/parser/convert/bitstream.cpp        the bits of each pixel, most significant first,
                                              into blocks; each row starts a new block
  classes/settings/presets/preset.cpp         initMono, initGrayscale, initColor (the matrix)
  classes/compression/rlecompressor.cpp       runs of equal blocks (at least 2): count, block;
                                              other blocks: -count, blocks
  resources/image.tmpl                        the text around the data

Usage: tools/lcd_image_converter_fixtures.py SOURCES_DIR OUT_DIR
(SOURCES_DIR holds t5x3.png, t5x3a.png, r16x2.png; ImageMagick's `convert` reads them.)
Prints each fixture's stored pixel values (the matrix's output before packing) for the tests.
"""
import os
import subprocess
import sys


def read_png(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True).stdout
    width, height = map(int, size.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    pixels = [raw[i:i + 4] for i in range(0, len(raw), 4)]
    # QRgb: 0xAARRGGBB
    return width, height, [p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2] for p in pixels]


def q_gray(v):
    return (((v >> 16) & 0xFF) * 11 + ((v >> 8) & 0xFF) * 16 + (v & 0xFF) * 5) // 32


class Preset:
    def __init__(self, name, conversion, ops, mask_used, mask_fill, block_bits):
        self.name, self.conversion, self.ops = name, conversion, ops
        self.mask_used, self.mask_fill, self.block_bits = mask_used, mask_fill, block_bits
        self.bpp = bin(mask_used).count("1")


def grayscale(bits):  # Preset::initGrayscale
    used = ((0xFF << bits) >> 8) & 0xFF
    return Preset("Grayscale %d" % bits, "Grayscale", [(0xFF000000, 0), ((0xFF00 >> bits) & 0xFF, 8 - bits)],
                  used, 0xFFFF, 16)


def colour(a, r, g, b):  # Preset::initColor
    bits = a + r + g + b
    ops = []
    if a:
        ops.append((((0xFF00 >> a) & 0xFF) << 24, 32 - bits))
    ops.append((((0xFF00 >> r) & 0xFF) << 16, 24 - r - g - b))
    ops.append((((0xFF00 >> g) & 0xFF) << 8, 16 - g - b))
    ops.append(((0xFF00 >> b) & 0xFF, 8 - b))
    used = ((0xFFFFFFFF << bits) >> 32) & 0xFFFFFFFF
    name = "Color " + ("A%d" % a if a else "") + "R%dG%dB%d" % (r, g, b)
    return Preset(name, "Color", ops, used, 0xFFFFFFFF, 32)


def matrix(preset, value):  # processPixels, all shifts to the right
    new = 0
    for mask, shift in preset.ops:
        new |= (value & mask) >> shift
    return new


def pack_row(preset, values, block_bits, big_endian):  # BitStream::next, packDataRow
    bits = []
    for v in values:
        for i in range(31, -1, -1):
            if preset.mask_used & (1 << i):
                bits.append((v >> i) & 1)
    blocks = []
    at = 0
    while at < len(bits):
        block = 0
        for i in range(block_bits - 1, -1, -1):
            block <<= 1
            if preset.mask_fill & (1 << i) and at < len(bits):
                block |= bits[at]
                at += 1
        if big_endian:
            block = int.from_bytes(block.to_bytes(block_bits // 8, "little"), "big")
        blocks.append(block)
    return blocks


def rle(blocks, block_bits):  # RleCompressor::compress with minimumOfEquals 2
    runs = []
    for v in blocks:
        if runs and runs[-1][-1] == v:
            runs[-1].append(v)
        else:
            runs.append([v])
    combined, temp = [], []
    for run in runs:
        if len(run) >= 2:
            combined.append(temp)
            combined.append(list(run))
            temp = []
        else:
            temp.extend(run)
    combined.append(temp)
    limit = (1 << (block_bits - 1)) - 1
    out = []
    for seq in combined:
        if not seq:
            continue
        equal = all(v == seq[0] for v in seq)
        for shift in range(0, len(seq), limit):
            part = seq[shift:shift + limit]
            if equal:
                out += [len(part), part[0]]
            else:
                out += [(-len(part)) & 0xFFFFFFFF] + part
    return [v & ((1 << block_bits) - 1) for v in out]


PREVIEW_LEVELS = ["∙", "░", "▒", "▓", "█"]


def write(out_dir, file_name, name, source, preset, block_bits=None, big_endian=False, run_length=False,
          inverse=False):
    width, height, pixels = source
    block_bits = block_bits or preset.block_bits
    prepared = []
    for v in pixels:
        if inverse:
            v ^= 0x00FFFFFF
        if preset.conversion == "Grayscale":
            g = q_gray(v)
            v = (v & 0xFF000000) | g << 16 | g << 8 | g
        prepared.append(v)
    values = [matrix(preset, v) & preset.mask_used for v in prepared]
    blocks = []
    for y in range(height):
        blocks += pack_row(preset, values[y * width:(y + 1) * width], block_bits, big_endian)
    if run_length:
        blocks = rle(blocks, block_bits)
    digits = block_bits // 4
    data = ", ".join("0x%0*x" % (digits, b) for b in blocks)
    preview = "\n    ".join(
        "// " + "".join(PREVIEW_LEVELS[min(q_gray(v) // 51, 4)] for v in prepared[y * width:(y + 1) * width])
        for y in range(height))
    text = f"""
/*******************************************************************************
* generated by lcd-image-converter rev.e3ba1ed from 2025-01-31 18:27:03 +0500
* image
* filename: unsaved
* name: {name}
*
* preset name: {preset.name}
* data block size: {block_bits} bit(s), uint{block_bits}_t
* RLE compression enabled: {"yes" if run_length else "no"}
* conversion type: {preset.conversion}, not_used not_used
* split to rows: yes
* bits per pixel: {preset.bpp}
*
* preprocess:
*  main scan direction: top_to_bottom
*  line scan direction: forward
*  inverse: {"yes" if inverse else "no"}
*******************************************************************************/

/*
 typedef struct {{
     const uint{block_bits}_t *data;
     uint16_t width;
     uint16_t height;
     uint8_t dataSize;
     }} tImage;
*/
#include <stdint.h>



static const uint{block_bits}_t image_data_{name}[{len(blocks)}] = {{
    {preview}
    {data}
}};
const tImage {name} = {{ image_data_{name}, {width}, {height},
    {block_bits} }};
"""
    with open(os.path.join(out_dir, file_name), "w", encoding="utf-8") as f:
        f.write(text)
    print(file_name, ", ".join("0x%x" % v for v in values))


def main():
    sources, out = sys.argv[1], sys.argv[2]
    t5x3 = read_png(os.path.join(sources, "t5x3.png"))
    t5x3a = read_png(os.path.join(sources, "t5x3a.png"))
    r16x2 = read_png(os.path.join(sources, "r16x2.png"))
    write(out, "t5x3_r4g5b4.c", "t5x3", t5x3, colour(0, 4, 5, 4))
    write(out, "t5x3_r4g5b4_16be.c", "t5x3", t5x3, colour(0, 4, 5, 4), block_bits=16, big_endian=True)
    write(out, "t5x3_r4g5b4_8.c", "t5x3", t5x3, colour(0, 4, 5, 4), block_bits=8)
    write(out, "t5x3_565_inv.c", "t5x3", t5x3, colour(0, 5, 6, 5), inverse=True)
    write(out, "t5x3_888_8.c", "t5x3", t5x3, colour(0, 8, 8, 8), block_bits=8)
    write(out, "t5x3a_argb_16be.c", "t5x3a", t5x3a, colour(8, 8, 8, 8), block_bits=16, big_endian=True)
    write(out, "t5x3_g4_inv.c", "t5x3", t5x3, grayscale(4), inverse=True)
    write(out, "t5x3_g3.c", "t5x3", t5x3, grayscale(3))
    write(out, "r16x2_565_rle.c", "r16x2", r16x2, colour(0, 5, 6, 5), block_bits=16, run_length=True)
    write(out, "r16x2_888_rle.c", "r16x2", r16x2, colour(0, 8, 8, 8), run_length=True)
    write(out, "r16x2_g8_rle_8.c", "r16x2", r16x2, grayscale(8), block_bits=8, run_length=True)


if __name__ == "__main__":
    main()
