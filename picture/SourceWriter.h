#pragma once
// Writes pictures as C source, in the layout the reader takes:
//
//   const unsigned short bild[] = { 0x0402,   format word right after the brace
//   0x0000,                                   key colour
//   3,                                        width
//   2,                                        height
//   // Palette                                coded only: a line that is skipped,
//   3,                                        the palette count,
//   0x001F,                                   one colour word per line,
//   ...
//   // Palettenende                           and the end-of-palette line
//   0x1021, 0x0003,                           pixel data words, 8 a line
//   };
//
// Every header value and palette entry stands first on a line of its own.
//
// Coded pixel data is a bit stream of codes, least significant bit first, packed into
// 16-bit words low byte first. With ColorCount c a code k <= c is a palette index, a
// code k > c a run of k - c + 1 further pixels of the last index.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace bq {

struct PlainPicture {
  std::uint16_t KeyColor = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::vector<std::uint16_t> Pixels;  // one colour word per pixel, row order
};

struct CodedPicture {
  std::uint16_t KeyColor = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  int CodeBits = 4;    // 1 to 8
  int ColorCount = 0;  // largest index code, below 2^CodeBits
  std::vector<std::uint16_t> Palette;  // colour words; may hold more than ColorCount + 1
  std::vector<std::uint8_t> Indexes;   // one palette index per pixel, row order
};

// The format word of a coded picture: bits per code in the high byte, largest index low.
std::uint16_t CodedFormat(int codeBits, int colorCount);

// Turns palette indexes into index and run codes. The decoder starts each pass with
// index 0 in force, and with ColorCount 0 it yields the first pixel without a code.
// Throws std::invalid_argument for parameters or indexes the coding cannot carry.
std::vector<std::uint8_t> EncodeIndexes(std::span<const std::uint8_t> indexes, int codeBits,
                                        int colorCount);

// Packs codes of codeBits bits, least significant bit first, into 16-bit words, low
// byte first; the last word is filled up with zero bits.
std::vector<std::uint16_t> PackCodes(std::span<const std::uint8_t> codes, int codeBits);

// Write the whole file text; false when the stream reports a write error.
bool WritePlainSource(std::FILE* out, const PlainPicture& picture);
bool WriteCodedSource(std::FILE* out, const CodedPicture& picture);

// The same into a file at path; false when it cannot be created or written.
bool WritePlainFile(const std::string& path, const PlainPicture& picture);
bool WriteCodedFile(const std::string& path, const CodedPicture& picture);

}  // namespace bq
