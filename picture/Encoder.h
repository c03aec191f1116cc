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
#include "EncoderColors.h"
#include "PictureFormat.h"
#include "Quantize.h"
#include "SourceWriter.h"

namespace bq {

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

// Why nothing can be written; what a message would name is in the Encoded beside it.
enum class EncodeRefusal : std::uint8_t {
  None,
  NoPixels,               // Width or Height below 1
  SideTooLarge,           // Width or Height above kMaxSide
  TooManyPixels,          // more pixels than kMaxDrawPixels
  TransparentWithoutKey,  // Transparent pixels and no key colour given
  KeyZero,                // key colour 0, which the reader takes as none, with Transparent pixels
  KeyInPicture,           // KeyPixels opaque pixels have the key colour: they would turn transparent
  TooManyColorsForCoded,  // coded output asked for, and more Colors than a palette holds
  PlainTooLong,           // PlainWords above kMaxDataWords
  CodedTooLong,           // Choice.Words above kMaxDataWords
};

struct Encoded {
  EncodeRefusal Refusal = EncodeRefusal::None;
  int Width = 0, Height = 0;
  std::size_t Transparent = 0;  // pixels with alpha below half
  std::size_t KeyPixels = 0;    // opaque pixels whose colour word is the key colour
  // Where data is too long: the most colours with which coded data would fit even without
  // runs (0: none, or not fewer than the picture has), and whether the smallest coding
  // fits where plain data was asked for.
  int ColorsThatFit = 0;
  bool CodedFits = false;
  bool Plain = false;
  std::size_t Colors = 0;      // distinct colour words after rounding, the key and reduction
  std::size_t PlainWords = 0;  // what plain data would take: one word per pixel
  CodeChoice Choice;           // the coding written, or the smallest one found too long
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
//
// One encoder takes picture after picture (Restart between them): its tables of one
// entry per colour word are made once and cleared only where a picture wrote, which for
// a small picture is most of the work saved.
class PictureEncoder {
 public:
  // Throws std::invalid_argument for a number of colours other than 0 or 2 to 256.
  explicit PictureEncoder(EncodeOptions options);

  // Forgets the picture before, coding and text with it: the next Begin starts another
  // picture with these options. Throws as the constructor does.
  void Restart(EncodeOptions options);
  // Starts the picture with its size, once after each (Re)start. False when the size is
  // refused; Finish then gives the refusal. Throws std::logic_error when called again.
  bool Begin(int width, int height);
  // The next row of the picture: width pixels. Throws std::invalid_argument for a row of
  // another width or one more than the picture's height.
  void AddRow(std::span<const std::uint32_t> argb);
  // After the last row: the coding found, or the refusal when nothing can be written.
  // The result's Text stays empty; WriteText gives it. Throws std::logic_error before
  // Begin and when called again.
  Encoded Finish();
  // After a Finish without refusal, the file's text; throws std::logic_error otherwise.
  void WriteText(const TextOut& out) const;

 private:
  void Decide(Encoded& result, TakenPixels pixels);

  EncodeOptions options_;
  Color16 key_ = 0;
  int width_ = 0;
  int height_ = 0;
  int rows_ = 0;
  EncodeRefusal refusal_ = EncodeRefusal::None;
  // What takes the rows: without reduction the counter, with it the reducer.
  bool reducing_ = false;
  bool begun_ = false;
  bool finished_ = false;
  ColorCounter counter_;
  ColorReducer reducer_;
  std::optional<PlainPicture> plain_;  // what Finish decided to write
  std::optional<CodedPicture> coded_;
};

// A whole picture through the encoder, restarted with the options, with the text in the
// result; and the same through an encoder of its own.
Encoded EncodePicture(PictureEncoder& encoder, const ArgbView& picture, const EncodeOptions& options);
Encoded EncodePicture(const ArgbView& picture, const EncodeOptions& options);
inline Encoded EncodePicture(PictureEncoder& encoder, const ArgbPicture& picture, const EncodeOptions& options) {
  return EncodePicture(encoder, ArgbView{picture.Width, picture.Height, picture.Pixels}, options);
}
inline Encoded EncodePicture(const ArgbPicture& picture, const EncodeOptions& options) {
  return EncodePicture(ArgbView{picture.Width, picture.Height, picture.Pixels}, options);
}

}  // namespace bq
