#pragma once
// The layouts of other tools' C arrays: each a function from the facts of the C text to a
// description of a picture, or nothing ("not me"). A layout claims an array only when the
// file states what it needs (the size, the format) and the data agrees; what it states
// wrong or unknown it reports as findings. A file of the native format is never claimed.
//
// ---- The pixel formats the descriptions name (Description::pixels) -----------------------
//
// Over the array's bytes from dataOffset (the elements as a little-endian device holds
// them). Rows follow each other: `stride` bytes apart when it is not 0, else each row is
// padded to whole bytes and then to whole multiples of rowAlignBytes. Formats below a byte
// fill each byte from its most significant bit unless the name says "lsb". A 5- or 6-bit
// channel is widened by shifting. "word" means the bytes as a little- or big-endian number.
//
//   rgb565le        2 bytes, little-endian word: red bits 15-11, green 10-5, blue 4-0
//   rgb565be        the same word big-endian (first byte: red and the top of green)
//   bgr565le        2 bytes, little-endian word: blue bits 15-11, green 10-5, red 4-0
//   rgb24           3 bytes: R, G, B
//   bgr24           3 bytes: B, G, R
//   rgba            4 bytes: R, G, B, A
//   bgra            4 bytes: B, G, R, A
//   argb            4 bytes: A, R, G, B
//   bgr0            4 bytes: B, G, R, ignored (opaque)
//   gray            1 byte: grey level 0-255
//   gray16be        2 bytes, big-endian word: grey level 0-65535 (its high byte shown)
//   gray4           4 bits per pixel, 2 pixels per byte, first pixel in the high nibble:
//                   grey level 0-15 (x 17)
//   ya8             2 bytes: grey level, alpha
//   monob           1 bit per pixel, first pixel in bit 7: 1 = white, 0 = black
//   monow           1 bit per pixel, first pixel in bit 7: 1 = black, 0 = white
//   monow-lsb       1 bit per pixel, first pixel in bit 0: 1 = black, 0 = white
//   monob-lsb       1 bit per pixel, first pixel in bit 0: 1 = white, 0 = black
//   mono-pages      1 bit per pixel in pages of 8 rows: one byte per column of a page, bit 0
//                   the top row of the page, 1 = white; a page of width bytes (not stride)
//   pal8            1 byte: an index into `palette`
//   lvgl-i1/i2/i4/i8  indexes of 1, 2, 4 or 8 bits into `palette`, the first pixel in the
//                   most significant bits of a byte. The palette (2^bits entries) is stored
//                   before the pixels as B, G, R, A bytes per entry; dataOffset is past it.
//   lvgl-a1/a2/a4/a8  alpha only, 1, 2, 4 or 8 bits per pixel packed as lvgl-i*: 0 fully
//                   transparent, the largest value opaque; the colour is given when drawing
//                   (black when shown alone)
//   lvgl-argb8565   3 bytes: an rgb565le word (low byte, high byte), then A
//   gimp-header     4 characters per pixel, each 6 bits plus 33 ('!'), the 24 bits R, G, B
//                   from the first character's high bits on
//   xpm             no bytes: the array's strings. strings[dataOffset + y] is row y, each
//                   pixel `chars per pixel` characters naming a colour line; the palette
//                   holds the colours in colour-line order. XpmIndexes() below reads them.
//   png             the bytes are a whole PNG file (LVGL v8 CF_RAW); width and height are
//                   the stated ones
//
// Beside the format:
//   alphaPlane     after the colour rows a plane of one alpha byte per pixel; its rows are
//                  stride / 2 bytes apart when stride is set, else width bytes
//   blockBytes     2 or 4: read each block's bytes from its last to its first before the
//                  rows (the array's elements are numbers whose bits, most significant first,
//                  are the pixel stream); rowAlignBytes is then the block size
//   dataBytes      the bytes from dataOffset that belong to the picture (-1: up to the end)
//   compression    LvglRle / LvglLz4: dataOffset is 0 and the data begins with the 12-byte
//                  header (method, compressed length, raw length, little-endian 32-bit); the
//                  decompressed bytes are what the format is read over, palette first for
//                  lvgl-i* (then `palette` is empty and dataOffset 0). GimpRle: a control byte
//                  of 128 or more repeats the next pixel (control - 128) times, below 128 it
//                  counts literal pixels; runs cross row ends. LcdRle: over the array's
//                  elements, a positive one repeats the next element that many times, a
//                  negative one (two's complement of the element's width) counts literal
//                  elements; decoded before the blocks are turned round
//   lcd-r4g5b4 ... lcd-image-converter's formats beyond these, named by their channels'
//                   bits ("lcd-gray3", "lcd-a8r8g8b8", "-inv" when inverted): see
//                   PixelFormats.h; pixels of a width that neither fills nor packs into bytes
//                   form one stream of bits per row
//
//   pixels empty   the format is not known: the findings say which (UnknownFormat)
//   refusal        not empty: not decoded (too large, no pixels), the German reason
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "CText.h"
#include "Foreign.h"

namespace bq::foreign {

// Every picture the layouts find in the facts, in the order of the file's arrays; an array
// is claimed by one layout at most.
void RecogniseLayouts(const CFacts& facts, std::vector<Description>& pictures);

// The layouts one by one, each appending what it claims.
void RecogniseLvglV9(const CFacts& facts, std::vector<Description>& pictures);
// LVGL's palette: up to `entries` colours of B, G, R, A bytes each, as many whole ones as
// the bytes hold, as $AARRGGBB into `palette` (emptied first).
void DecodeLvglPalette(std::span<const std::uint8_t> bytes, std::size_t entries, std::vector<std::uint32_t>& palette);
void RecogniseLvglV8(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseGimpC(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseGimpHeader(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseXbm(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseXpm(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseLcdImageConverter(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseImage2cpp(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseTft(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseImageMagickHeader(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseRaw(const CFacts& facts, std::vector<Description>& pictures);

// The name of a layout as the CLI shows it: "lvgl-v9", "gimp-c", "xbm", "raw".
const char* LayoutName(Layout layout);

// An XPM picture's pixels as indexes into description.palette, row by row; a pixel whose
// characters name no colour line, or that its row string lacks, is kXpmNoColour. Counts
// what the strings lack, hold beyond the picture and name wrongly. A description with a
// refusal gives no indexes.
inline constexpr std::uint32_t kXpmNoColour = 0xFFFFFFFF;
struct XpmPixels {
  std::uint64_t missing = 0;  // pixels the strings lack: rows too short or missing
  std::uint64_t extra = 0;    // pixels beyond the picture: longer rows, rows after the last
  std::uint64_t unnamed = 0;  // pixels whose characters name no colour line
  std::string firstUnnamed;   // the characters of the first of them
};
XpmPixels XpmIndexes(const CArray& array, const Description& description, std::vector<std::uint32_t>& indexes);

}  // namespace bq::foreign
