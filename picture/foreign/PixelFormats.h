#pragma once
// Every pixel format a foreign array can hold, as one row of a table, and the one loop
// that reads any row into $AARRGGBB pixels.
//
// A row reads the bytes in blocks: blockBytes bytes make one value (little- or big-endian),
// which holds one pixel or, below a byte, several (the first in the highest or the lowest
// bits). A pixel's value holds its channels at bit positions. Rows of the picture are
// padded to whole blocks. A byte swap or a swap of red and blue is another row (Twin).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Foreign.h"
#include "PictureFormat.h"  // kMaxDrawPixels: the most pixels a foreign picture may have too

namespace bq::foreign {

enum class PixelKind : std::uint8_t {
  Rgb,        // red, green, blue (and alpha) channels
  Gray,       // the red channel holds the level
  Indexed,    // the value is an index into the description's palette
  AlphaOnly,  // the red channel holds the alpha of a black pixel
  Pages,      // one byte per column of an 8-row page, bit 0 on top (1 bit per pixel)
  Panel,      // the value names a colour of the format's own set (an e-paper panel's)
};

struct Channel {
  std::uint8_t shift = 0;  // lowest bit in the pixel's value
  std::uint8_t bits = 0;   // 0: the format has no such channel
  friend bool operator==(Channel, Channel) = default;
};

struct PixelFormat {
  std::string_view name;
  PixelKind kind = PixelKind::Rgb;
  std::uint8_t bitsPerPixel = 8;  // 1, 2, 4, 8, 16, 24, 32
  std::uint8_t blockBytes = 1;    // bytes read as one value
  bool bigEndian = false;         // the block's first byte is its most significant
  bool msbFirst = true;           // several pixels per block: the first in the highest bits
  bool inverted = false;          // the levels count down: 1 = black in a 1-bit format; in a
                                  // colour format each colour channel (not alpha)
  bool premultiplied = false;     // the colour channels are stored multiplied by the alpha
  Channel red, green, blue, alpha;
  // The colours a Panel format's values name, $AARRGGBB; a value beyond them shows black.
  const std::uint32_t* colours = nullptr;
  std::uint8_t colourCount = 0;

  bool HasAlpha() const { return alpha.bits != 0 || kind == PixelKind::AlphaOnly; }
  // Pixels of a width that neither fills whole bytes nor packs into one (13 bits): they
  // follow each other in one stream of bits, most significant first, across byte borders.
  bool BitStream() const { return bitsPerPixel != 0 && bitsPerPixel % 8 != 0 && 8 % bitsPerPixel != 0; }
  std::uint32_t PixelsPerBlock() const;
  // Hexadecimal digits of a pixel's stored value.
  std::uint32_t StoredDigits() const;
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// The whole table, `--pixels` names first.
std::span<const PixelFormat> PixelFormats();
// The rows `--pixels` takes.
std::span<const PixelFormat> RawPixelFormats();
// A row of the table, or one of lcd-image-converter's formats by its name (below).
std::optional<PixelFormat> FindPixelFormat(std::string_view name);

// lcd-image-converter's formats beyond the table, named by their channels' bits from the
// most significant down: "lcd-r4g5b4" (13 bits), "lcd-a8r8g8b8", "lcd-gray3"; "-inv" at the
// end when the picture was inverted before it was converted. The value's bytes are read
// most significant first (the layout turns its blocks round before). The row's name is a
// view of `name`: keep that text while the row is used.
std::optional<PixelFormat> LcdPixelFormat(std::string_view name);

// The same format with the bytes of each block swapped, or red and blue swapped; the
// table's name where the twin is a row of it, else the row's own name.
PixelFormat Twin(const PixelFormat& format, bool swapBytes, bool swapRedBlue);

// The same format with the pixels of each byte in the other order (monob and monob-lsb);
// the table's row where there is one. A format of a pixel or more a block is its own.
PixelFormat MirroredBits(const PixelFormat& format);

// A channel of `bits` bits widened to 8: 5- and 6-bit channels shifted left (low bits 0,
// as the native colour word is widened), fewer bits spread over 0..255 so that the
// highest level is 255.
constexpr std::uint32_t Widen(std::uint32_t value, std::uint32_t bits) {
  if (bits >= 8) return value >> (bits - 8);
  if (bits == 5 || bits == 6) return value << (8 - bits);
  if (bits == 0) return 0;
  const std::uint32_t top = (1u << bits) - 1;
  return value * 255u / top;
}

// Bytes of a row of `width` pixels of `bits` each, padded to whole bytes; no overflow for
// any 32-bit width.
constexpr std::uint64_t PackedRowBytes(std::uint32_t width, std::uint32_t bits) {
  return (std::uint64_t{width} * bits + 7) / 8;
}

// Bytes one row of `width` pixels takes: padded to whole blocks, then to whole units of
// rowAlignBytes; or `stride` when it is not 0. 0 when the row would not fit 32 bits.
std::uint64_t RowBytes(const PixelFormat& format, std::uint32_t width, std::uint32_t stride,
                       std::uint32_t rowAlignBytes);

// Bytes a whole picture takes (all planes): rows of pages for the page format, an alpha
// plane of one byte per pixel after the colours when the description has one.
std::uint64_t PictureBytes(const PixelFormat& format, const Description& d);

// Bytes of one row of the alpha plane: the width, or the stride scaled down to one byte per
// pixel.
std::uint64_t AlphaRowBytes(const PixelFormat& format, const Description& d);

// The colour a value of the format shows, without a palette (an index shows black).
std::uint32_t ColourOfValue(const PixelFormat& format, std::uint32_t value);

// The colours of up to `count` values of a format of one pixel a block, one block after
// another (the entries of a palette), as many whole blocks as `bytes` holds, into
// `colours` (resized to them).
void DecodeColours(std::span<const std::uint8_t> bytes, const PixelFormat& format, std::size_t count,
                   std::vector<std::uint32_t>& colours);

// Reads the pixels of `bytes` as `format` with the description's size, stride, palette and
// alpha plane into `out` (its buffers reused). Bytes beyond the end read as 0. Pixel data
// is taken as already decompressed.
void DecodePixels(std::span<const std::uint8_t> bytes, const PixelFormat& format, const Description& d,
                  DecodedPicture& out);

// The same reading a pixel at a time, without the loops made for whole rows of one format;
// the tests and the fuzz target hold DecodePixels against it.
void DecodePixelsOneByOne(std::span<const std::uint8_t> bytes, const PixelFormat& format, const Description& d,
                          DecodedPicture& out);

}  // namespace bq::foreign
