/*
 * Turns rows of ARGB pixels into a plain or coded picture and then into source text.
 * PictureEncoder is driven in order: Restart, Begin, AddRow once per row, Finish, then WriteText.
 * Begin refuses bad sizes, and the rows go to the colour counter or, when reducing, to the
 * reducer. Finish checks transparency and the key colour before Decide picks the coding. Decide
 * prices every code width that can index the palette in one pass and keeps the fewest words,
 * unless plain output is forced or the colours outgrow a palette.
 */
#include "Encoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "PictureState.h"
#include "Stretch.h"

namespace bq {

namespace {

// Counts the codes of a coding as the writer would emit them.
struct CodeCount {
  CodeChoice& choice;
  void operator()(std::uint8_t code, std::size_t times) const {
    choice.Codes += times;
    // ColorCount is the largest index code, so any code above it is a run code.
    choice.RunCodes += code > choice.ColorCount ? times : 0;
  }
};

// The most colours with which coded data of `pixels` pixels fits even without any run.
int ColorsThatFit(std::size_t pixels) {
  // Tries the widest codes first and returns 2^bits for the first width whose data, rounded up to
  // 16-bit words, fits. The result is 0 when even 1 bit per pixel is too long.
  for (int bits = 8; bits >= 1; --bits) {
    if ((pixels * static_cast<std::size_t>(bits) + 15) / 16 <= kMaxDataWords) return 1 << bits;
  }
  return 0;
}

// ColorsThatFit where it would help: fewer colours than the picture has, at least two.
int ColorsHint(std::size_t pixels, std::size_t colors) {
  const int fit = ColorsThatFit(pixels);
  return fit >= 2 && static_cast<std::size_t>(fit) < colors ? fit : 0;
}

EncodeRefusal SizeRefusal(int width, int height) {
  // The order sets which refusal is named: a side above kMaxSide is reported before the total
  // pixel count is checked.
  if (DrawSizeOf(width, height) == DrawSize::NoPixels) return EncodeRefusal::NoPixels;
  if (width > kMaxSide || height > kMaxSide) return EncodeRefusal::SideTooLarge;
  if (DrawSizeOf(width, height) == DrawSize::TooLarge) return EncodeRefusal::TooManyPixels;
  return EncodeRefusal::None;
}

}  // namespace

std::vector<CodeChoice> CodingCosts(std::span<const std::uint8_t> indexes, int colors) {
  std::vector<CodeChoice> costs;
  // Out-of-range colour counts give an empty list, which SmallestCoding rejects.
  if (colors < 1 || colors > static_cast<int>(kMaxPaletteColors)) return costs;
  for (int bits = 1; bits <= 8; ++bits) {
    // For example, 5 colours give widths 3 to 8, six entries, each with largest index code 4.
    if ((1 << bits) >= colors) costs.push_back(CodeChoice{bits, colors - 1, 0, 0, 0});
  }
  // One pass over the stretches of equal indexes, every width at once.
  std::vector<StretchCoder> coders;
  for (const CodeChoice& c : costs) coders.emplace_back(c.CodeBits, c.ColorCount);
  for (std::size_t i = 0; i < indexes.size();) {
    // StretchEnd ends the stretch of equal indexes starting at i. Each coder turns the stretch
    // into codes, and CodeCount adds them to the cost at the same position.
    const std::size_t end = StretchEnd(indexes, i);
    for (std::size_t k = 0; k < costs.size(); ++k) coders[k].Code(indexes[i], end - i, CodeCount{costs[k]});
    i = end;
  }
  for (CodeChoice& c : costs) c.Words = (c.Codes * static_cast<std::size_t>(c.CodeBits) + 15) / 16;
  return costs;
}

CodeChoice SmallestCoding(std::span<const std::uint8_t> indexes, int colors) {
  return SmallestCoding(CodingCosts(indexes, colors));
}

CodeChoice SmallestCoding(std::span<const CodeChoice> costs) {
  if (costs.empty()) throw std::invalid_argument("colours must be 1 to 256");
  CodeChoice best = costs.front();
  for (const CodeChoice& c : costs) {
    // The strict comparison keeps the earlier entry on a tie. CodingCosts lists widths in
    // ascending order, so the narrowest wins.
    if (c.Words < best.Words) best = c;
  }
  return best;
}

PictureEncoder::PictureEncoder(EncodeOptions options) { Restart(std::move(options)); }

void PictureEncoder::Restart(EncodeOptions options) {
  if (options.Colors != 0 && (options.Colors < 2 || options.Colors > 256)) {
    throw std::invalid_argument("colours must be 2 to 256");
  }
  options_ = std::move(options);
  key_ = options_.Key.value_or(0);
  width_ = 0;
  height_ = 0;
  rows_ = 0;
  refusal_ = EncodeRefusal::None;
  // Colours 0 means no reduction, so the rows go to the counter.
  reducing_ = options_.Colors != 0;
  begun_ = false;
  finished_ = false;
  // Clearing both codings makes WriteText throw until the next Finish decides one.
  plain_.reset();
  coded_.reset();
}

bool PictureEncoder::Begin(int width, int height) {
  if (begun_) throw std::logic_error("a picture is begun only once");
  // Set before the size check, so a second Begin throws even after a refused size.
  begun_ = true;
  width_ = width;
  height_ = height;
  refusal_ = SizeRefusal(width, height);
  if (refusal_ != EncodeRefusal::None) return false;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (reducing_) {
    reducer_.Start(key_, options_.Colors, options_.Dither, width, pixels);
  } else {
    counter_.Start(key_, pixels);
  }
  return true;
}

void PictureEncoder::AddRow(std::span<const std::uint32_t> argb) {
  // Rows of a refused picture are ignored, so a caller may still feed them.
  if (refusal_ != EncodeRefusal::None) return;
  if (argb.size() != static_cast<std::size_t>(width_) || rows_ >= height_) {
    throw std::invalid_argument("a row of another width, or more rows than the picture's height");
  }
  ++rows_;
  if (reducing_) {
    reducer_.AddRow(argb);
  } else {
    counter_.AddRow(argb);
  }
}

Encoded PictureEncoder::Finish() {
  if (!begun_ || finished_) throw std::logic_error("a picture is finished once, after Begin");
  // The row count is checked only for accepted pictures; a refused one may have no rows.
  if (refusal_ == EncodeRefusal::None && rows_ != height_) throw std::invalid_argument("fewer rows than the picture's height");
  finished_ = true;
  Encoded result;
  result.Width = width_;
  result.Height = height_;
  result.Refusal = refusal_;
  if (result.Refusal != EncodeRefusal::None) return result;
  result.Transparent = reducing_ ? reducer_.Transparent() : counter_.Transparent();
  if (result.Transparent > 0 && !options_.Key) {
    result.Refusal = EncodeRefusal::TransparentWithoutKey;
    return result;
  }
  // Reduction runs after the transparency check and before the key pixels are counted, so
  // KeyPixels counts the reduced colours.
  if (reducing_) reducer_.Reduce();
  if (options_.Key) {
    result.KeyPixels = reducing_ ? reducer_.OpaqueKeyPixels() : counter_.OpaqueKeyPixels();
    // Key 0 marks nothing: transparent pixels would be shown as opaque black.
    if (key_ == 0 && result.Transparent > 0) {
      result.Refusal = EncodeRefusal::KeyZero;
      return result;
    }
    if (key_ != 0 && result.KeyPixels > 0) {
      result.Refusal = EncodeRefusal::KeyInPicture;
      return result;
    }
  }
  Decide(result, reducing_ ? reducer_.Take() : counter_.Take());
  return result;
}

// The coding of the pixels taken: the smallest (or the one asked for) within the limits.
void PictureEncoder::Decide(Encoded& result, TakenPixels taken) {
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  result.Colors = taken.Palette.size();
  result.PlainWords = pixels;
  // WordsKept means the colours outgrew a palette, leaving words instead of indexes.
  const bool fitsPalette = !taken.WordsKept;
  if (options_.Use == Coding::Coded && !fitsPalette) {
    result.Refusal = EncodeRefusal::TooManyColorsForCoded;
    return;
  }
  CodeChoice coded;
  if (fitsPalette) {
    // The coding is priced even when plain output will be written, so a plain refusal can still
    // tell whether coded data would fit.
    result.Tried = CodingCosts(taken.Indexes, static_cast<int>(taken.Palette.size()));
    coded = SmallestCoding(result.Tried);
  }
  const auto width = static_cast<std::uint16_t>(width_);
  const auto height = static_cast<std::uint16_t>(height_);

  result.Plain = options_.Use == Coding::Plain || !fitsPalette;
  if (result.Plain) {
    if (pixels > kMaxDataWords) {
      result.Refusal = EncodeRefusal::PlainTooLong;
      // These hints let the refusal message suggest fewer colours or coded output.
      result.ColorsThatFit = ColorsHint(pixels, taken.Palette.size());
      result.CodedFits = fitsPalette && coded.Words <= kMaxDataWords;
      return;
    }
    if (fitsPalette) {  // the words of forced plain output, from their indexes
      // Forced plain output from a picture that fits a palette has only indexes, so the words are
      // rebuilt from them.
      taken.Words.reserve(pixels);
      for (const std::uint8_t index : taken.Indexes) taken.Words.push_back(taken.Palette[index]);
    }
    plain_ = PlainPicture{key_, width, height, std::move(taken.Words)};
    return;
  }
  result.Choice = coded;
  if (coded.Words > kMaxDataWords) {
    result.Refusal = EncodeRefusal::CodedTooLong;
    result.ColorsThatFit = ColorsHint(pixels, taken.Palette.size());
    return;
  }
  coded_ = CodedPicture{key_, width, height, coded.CodeBits, coded.ColorCount, std::move(taken.Palette),
                        std::move(taken.Indexes)};
}

void PictureEncoder::WriteText(const TextOut& out) const {
  if (plain_) {
    WritePlainSource(*plain_, options_.Layout, out);
  } else if (coded_) {
    WriteCodedSource(*coded_, options_.Layout, out);
  } else {
    throw std::logic_error("no coding decided");
  }
}

Encoded EncodePicture(PictureEncoder& encoder, const ArgbView& picture, const EncodeOptions& options) {
  encoder.Restart(options);
  // A refused size skips the rows, and Finish then returns the refusal.
  if (encoder.Begin(picture.Width, picture.Height)) {
    const auto width = static_cast<std::size_t>(picture.Width);
    // The check comes after Begin, so a throw here leaves the encoder begun until the next
    // Restart.
    if (picture.Pixels.size() != width * static_cast<std::size_t>(picture.Height)) {
      throw std::invalid_argument("pixel count does not match width x height");
    }
    for (std::size_t start = 0; start < picture.Pixels.size(); start += width) {
      encoder.AddRow(picture.Pixels.subspan(start, width));
    }
  }
  Encoded result = encoder.Finish();
  if (result.Refusal == EncodeRefusal::None) {
    encoder.WriteText([&result](std::string_view piece) { result.Text.append(piece); });
  }
  return result;
}

Encoded EncodePicture(const ArgbView& picture, const EncodeOptions& options) {
  // The constructor already applies the options; EncodePicture restarts with the same ones.
  PictureEncoder encoder(options);
  return EncodePicture(encoder, picture, options);
}

}  // namespace bq
