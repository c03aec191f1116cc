#pragma once
// Writes pictures as C source in the layout PictureFormat.h draws, which the reader
// takes without damage: no line is longer than the 255 characters the reader takes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PictureFormat.h"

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

inline constexpr int kDefaultWordsPerLine = 16;
// "0xHHHH," and a blank between words: 32 words fill 255 characters.
inline constexpr int kMaxWordsPerLine = 32;
// Keeps the brace line, with the array's declaration and the format word, within the
// 255 characters of a line that the reader takes.
inline constexpr std::size_t kMaxNameLength = 200;

struct SourceLayout {
  std::string Name = "bild";               // the array's name, a valid C identifier
  int WordsPerLine = kDefaultWordsPerLine;  // 1 to kMaxWordsPerLine
  std::string Origin;                       // said in the first comment line, if not empty
};

// True for a C identifier of at most kMaxNameLength characters that is no keyword.
bool IsCIdentifier(std::string_view name);

// A valid array name made from any text (a file name without its extension): characters
// that an identifier cannot hold become "_", a leading digit gets "bild_" before it, a
// keyword "_" after it; an empty text gives "bild".
std::string MakeCIdentifier(std::string_view text);

// Turns palette indexes into index and run codes. The decoder starts each pass with
// index 0 in force, and with ColorCount 0 it yields the first pixel without a code.
// Throws std::invalid_argument for parameters or indexes the coding cannot carry.
std::vector<std::uint8_t> EncodeIndexes(std::span<const std::uint8_t> indexes, int codeBits,
                                        int colorCount);

// Packs codes of codeBits bits, least significant bit first, into 16-bit words, low
// byte first; the last word is filled up with zero bits.
std::vector<std::uint16_t> PackCodes(std::span<const std::uint8_t> codes, int codeBits);

// Takes a file's text in pieces, in order; a file of millions of pixels never needs to
// be whole in memory.
using TextOut = std::function<void(std::string_view)>;

// The file's text, handed to `out` in pieces of some kilobytes. Throws
// std::invalid_argument, before any text, for a picture or layout that the file cannot
// carry (pixel count not width x height, a bad name or line length).
void WritePlainSource(const PlainPicture& picture, const SourceLayout& layout, const TextOut& out);
void WriteCodedSource(const CodedPicture& picture, const SourceLayout& layout, const TextOut& out);

// The whole file text.
std::string PlainSource(const PlainPicture& picture, const SourceLayout& layout = {});
std::string CodedSource(const CodedPicture& picture, const SourceLayout& layout = {});

}  // namespace bq
