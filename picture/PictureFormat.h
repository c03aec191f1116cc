#pragma once
// The file format, drawn once, and the facts about it that the reader, the writer, the
// damage check, the drawing and the command line share.
//
// A picture is a C array of 16-bit words; the reader starts at the first "{":
//
//   // 3 x 2 Pixel, geschrieben von ...          an optional first comment line
//   const unsigned short bild[] = {0x0402, // Format ...   the format word after the brace
//   0x0000, // Schlüsselfarbe                   the key colour (0: none)
//   3, // Breite
//   2, // Höhe
//   // Palette                                  coded only: a line that is skipped,
//   3, // Einträge                              the palette count,
//   0x001F,                                     one colour word per line,
//   ...
//   // Palettenende                             and the end-of-palette line
//   0x1021, 0x0003,                             pixel data words
//   };
//
// Every header value and palette entry stands first on a line of its own; the reader
// takes at most 255 characters of a line.
//
// The pixel data gives one colour per pixel, rows top to bottom, columns left to right.
//
// Plain data (format word 0): one colour word per pixel, two bytes each, low byte first.
//
// Coded data: the format word holds the bits per code (CodeBits) in its high byte and the
// largest index code (ColorCount) in its low byte. The data words' bytes, low byte first,
// are one bit stream, least significant bit first; each code is the next CodeBits bits,
// its first bit the code's lowest. For a code k:
//
//   k <= ColorCount   an index: one pixel of Palette[k]; k becomes LastIndex
//   k >  ColorCount   a run: k - ColorCount + 1 pixels of Palette[LastIndex]
//
//   CodeBits 4, ColorCount 10, bytes $23 $0C  ->  codes 3, 2, 12, 0
//   ->  Palette[3], Palette[2], Palette[2] x 3 (run 12), Palette[0]
//
// A run carries on across the end of a row. LastIndex is 0 at the start of every pass,
// so a run before any index repeats Palette[0]. Codes are never wider than 8 bits: a
// header asking for more gets 8-bit codes. Past the end of the stored data every byte
// reads 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bq {

// The most pixel data the reader stores: 2,097,152 bytes, 1,048,576 words. Data beyond
// it reads as 0.
inline constexpr std::uint32_t kPixelByteLimit = 2'097'152;
inline constexpr std::size_t kMaxDataWords = kPixelByteLimit / 2;
// The store holds one further word: the reader keeps the word it meets at the limit.
inline constexpr std::size_t kPixelBytesCapacity = kPixelByteLimit + 2;

// Width and height are header words.
inline constexpr int kMaxSide = 65535;

// The largest picture that is drawn or rendered: 4096 x 4096 pixels, a 64 MB bitmap.
// A header may state up to 65535 x 65535; such a picture is refused, not drawn. Another
// tool's picture with more pixels is refused before anything is allocated for it.
inline constexpr std::uint64_t kMaxDrawPixels = 16'777'216;

// What the end-of-palette line must hold.
inline constexpr std::string_view kPaletteEndMark = "Palettenende";

// The parameters of coded data as the format word gives them: the high byte is the bits
// per code, the low byte the largest index code; the mask takes a code's bits, its shift
// count taken modulo 32 as a 32-bit shift would.
struct CodeParameters {
  std::int32_t CodeBits = 0;
  std::uint32_t CodeMask = 0;
  std::int32_t ColorCount = 0;
};

constexpr CodeParameters CodeParametersOf(std::uint16_t format) {
  const std::int32_t bits = format >> 8;
  return {.CodeBits = bits,
          .CodeMask = (1u << (static_cast<std::uint32_t>(bits) % 32u)) - 1u,
          .ColorCount = format & 0xFF};
}

// The format word of coded data: bits per code (1 to 8) in the high byte, the largest
// index code (below 2^bits) in the low byte.
constexpr std::uint16_t CodedFormat(int codeBits, int colorCount) {
  return static_cast<std::uint16_t>((static_cast<unsigned>(codeBits) & 0xFFu) << 8 |
                                    (static_cast<unsigned>(colorCount) & 0xFFu));
}

// Whether a picture of this size can be drawn: not without pixels, not beyond
// kMaxDrawPixels. Any int64 sizes, a negative one counting as no pixels.
enum class DrawSize : std::uint8_t { Fits, NoPixels, TooLarge };

constexpr DrawSize DrawSizeOf(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return DrawSize::NoPixels;
  if (width > kMaxSide || height > kMaxSide) return DrawSize::TooLarge;
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxDrawPixels ? DrawSize::TooLarge
                                                                                                   : DrawSize::Fits;
}

// "W x H", as every message gives a picture's size.
std::string SizeText(std::int64_t width, std::int64_t height);

// "Bild ohne Pixel: W x H" or "Bild zu groß zum Darstellen: W x H" as DrawSizeOf finds,
// "" for a size that fits; and each of the two on its own.
std::string DrawSizeMessage(std::int64_t width, std::int64_t height);
std::string NoPixelsMessage(std::int64_t width, std::int64_t height);
std::string TooLargeToDrawMessage(std::int64_t width, std::int64_t height);

}  // namespace bq
