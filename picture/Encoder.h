#pragma once
// The way back: a picture of 8-bit colour channels and alpha written as C source that the
// reader takes without damage and that decodes to the picture's colours, rounded to
// colour words. The smallest coding wins unless the caller forces one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Convert.h"
#include "Quantize.h"
#include "SourceWriter.h"

namespace bq {

// A pixel whose alpha is below half is transparent: it takes the key colour.
constexpr bool IsTransparent(std::uint32_t argb) { return (argb >> 24) < 128; }

// The most pixel data that the reader stores: 2,097,152 bytes, 1,048,576 words.
inline constexpr std::size_t kMaxDataWords = 1'048'576;

// Pixels in row order, non-premultiplied 0xAARRGGBB; the view lets a caller hand over
// a picture it holds elsewhere without a copy.
struct ArgbView {
  int Width = 0;
  int Height = 0;
  std::span<const std::uint32_t> Pixels;
};

struct ArgbPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

enum class Coding { Smallest, Plain, Coded };

struct EncodeOptions {
  Coding Use = Coding::Smallest;
  int Colors = 0;        // 2 to 256: reduce to at most that many colours first; 0: keep all
  bool Dither = false;   // Floyd-Steinberg while reducing
  std::optional<Color16> Key;  // the colour word of transparent pixels, and the header's key
  SourceLayout Layout;
};

// One paletted coding: bits per code, the largest index code, and what it costs.
struct CodeChoice {
  int CodeBits = 0;
  int ColorCount = 0;
  std::size_t Codes = 0;
  std::size_t RunCodes = 0;
  std::size_t Words = 0;  // pixel data words
};

struct Encoded {
  std::string Refusal;  // German text when nothing can be written; then nothing else is set
  bool Plain = false;
  std::size_t Colors = 0;      // distinct colour words after rounding, the key and reduction
  std::size_t PlainWords = 0;  // what plain data would take: one word per pixel
  CodeChoice Choice;           // the coding written (paletted output only)
  std::vector<CodeChoice> Tried;  // every code width that could index the palette
  std::string Text;            // the file, from EncodePicture (PictureEncoder::WriteText streams it)
};

// The costs of every code width that can index `colors` palette entries (1 to 8 bits,
// 2^bits >= colors), with the largest index code colors - 1: a larger one only shortens
// the runs. Indexes must be below `colors`.
std::vector<CodeChoice> CodingCosts(std::span<const std::uint8_t> indexes, int colors);

// The width of fewest words among CodingCosts; of equal ones the narrowest.
CodeChoice SmallestCoding(std::span<const std::uint8_t> indexes, int colors);
CodeChoice SmallestCoding(std::span<const CodeChoice> costs);

// Takes a picture row by row and finds its coding, holding only what the coding needs:
// one palette index a pixel while the colours fit a palette, one colour word a pixel
// beyond that and while reducing; never the picture itself. The text comes afterwards,
// in blocks, so that a large file is never whole in memory either.
class PictureEncoder {
 public:
  // Throws std::invalid_argument for a number of colours other than 0 or 2 to 256.
  explicit PictureEncoder(EncodeOptions options);

  // Starts the picture with its size, once. False when the size is refused; Finish then
  // gives the refusal. Throws std::logic_error when called again.
  bool Begin(int width, int height);
  // The next row of the picture: width pixels. Throws std::invalid_argument for a row of
  // another width or one more than the picture's height.
  void AddRow(std::span<const std::uint32_t> argb);
  // After the last row: the coding found, or the refusal when nothing can be written.
  // The result's Text stays empty; WriteText gives it.
  Encoded Finish();
  // After a Finish without refusal, the file's text; throws std::logic_error otherwise.
  void WriteText(const TextOut& out) const;

 private:
  std::size_t PaletteIndex(Color16 word) {
    const std::uint16_t slot = slot_[word];
    return slot != 0 ? slot - 1u : NewColor(word);
  }
  std::size_t NewColor(Color16 word);
  void TakeRow(std::span<const Color16> row);
  void KeepRowForReduction(std::span<const std::uint32_t> argb);
  void KeepWordsFromNowOn();
  void Reduce();
  void Decide(Encoded& result);

  EncodeOptions options_;
  Color16 key_ = 0;
  int width_ = 0;
  int height_ = 0;
  int rows_ = 0;
  std::string refusal_;
  std::size_t transparent_ = 0;
  // Per colour word: its palette index + 1, or 0 for a word not seen yet. Only indexes
  // below 256 are ever used as such; beyond 65534 colours the slot stays at 65535.
  std::vector<std::uint16_t> slot_;
  std::vector<Color16> palette_;        // every colour word, in order of first appearance
  std::vector<std::uint8_t> indexes_;   // while the palette has at most 256 colours
  bool wordsKept_ = false;              // beyond that: the words
  std::vector<Color16> words_;
  // While reducing, the words are kept split into bytes: the low ones in indexes_, which
  // take the pixels' indexes in their place once the colours are known, the high ones here.
  std::vector<std::uint8_t> highBytes_;
  std::vector<std::uint8_t> keep_;      // while reducing, once a pixel is transparent
  std::vector<std::uint32_t> counts_;   // while reducing: pixels per opaque colour word
  std::vector<Color16> row_;            // the words of the row being taken
  std::optional<PlainPicture> plain_;   // what Finish decided to write
  std::optional<CodedPicture> coded_;
};

// A whole picture through a PictureEncoder, with the text in the result.
Encoded EncodePicture(const ArgbView& picture, const EncodeOptions& options);
inline Encoded EncodePicture(const ArgbPicture& picture, const EncodeOptions& options) {
  return EncodePicture(ArgbView{picture.Width, picture.Height, picture.Pixels}, options);
}

}  // namespace bq
