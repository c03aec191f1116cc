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

constexpr std::size_t kMaxPaletteColors = 256;
// Counts the codes of a coding as the writer would emit them.
struct CodeCount {
  CodeChoice& choice;
  void operator()(std::uint8_t code, std::size_t times) const {
    choice.Codes += times;
    choice.RunCodes += code > choice.ColorCount ? times : 0;
  }
};

// The most colours with which coded data of `pixels` pixels fits even without any run.
int ColorsThatFit(std::size_t pixels) {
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
  if (DrawSizeOf(width, height) == DrawSize::NoPixels) return EncodeRefusal::NoPixels;
  if (width > kMaxSide || height > kMaxSide) return EncodeRefusal::SideTooLarge;
  if (DrawSizeOf(width, height) == DrawSize::TooLarge) return EncodeRefusal::TooManyPixels;
  return EncodeRefusal::None;
}

struct RowCounts {
  std::size_t transparent = 0;
  std::size_t keyed = 0;  // words that are the key, transparent pixels' too
};

// The colour words of a row into `words`: the key for a transparent pixel, else its colour
// rounded.
RowCounts RoundRow(std::span<const std::uint32_t> argb, Color16 key, std::vector<Color16>& words) {
  words.resize(argb.size());
  RowCounts counts;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const bool isTransparent = IsTransparent(argb[i]);
    const Color16 word = isTransparent ? key : kRoundTo16(Argb{argb[i]});
    counts.transparent += isTransparent ? 1u : 0u;
    counts.keyed += word == key ? 1u : 0u;
    words[i] = word;
  }
  return counts;
}

}  // namespace

std::vector<CodeChoice> CodingCosts(std::span<const std::uint8_t> indexes, int colors) {
  std::vector<CodeChoice> costs;
  if (colors < 1 || colors > static_cast<int>(kMaxPaletteColors)) return costs;
  for (int bits = 1; bits <= 8; ++bits) {
    if ((1 << bits) >= colors) costs.push_back(CodeChoice{bits, colors - 1, 0, 0, 0});
  }
  // One pass over the stretches of equal indexes, every width at once.
  std::vector<StretchCoder> coders;
  for (const CodeChoice& c : costs) coders.emplace_back(c.CodeBits, c.ColorCount);
  for (std::size_t i = 0; i < indexes.size();) {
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
    if (c.Words < best.Words) best = c;
  }
  return best;
}

PictureEncoder::PictureEncoder(EncodeOptions options) : options_(std::move(options)) {
  if (options_.Colors != 0 && (options_.Colors < 2 || options_.Colors > 256)) {
    throw std::invalid_argument("colours must be 2 to 256");
  }
  key_ = options_.Key.value_or(0);
}

bool PictureEncoder::Begin(int width, int height) {
  *this = PictureEncoder(std::move(options_));
  width_ = width;
  height_ = height;
  refusal_ = SizeRefusal(width, height);
  if (refusal_ != EncodeRefusal::None) return false;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  slot_.assign(65536, 0);
  // Room for every pixel, touched only as the rows come.
  indexes_.reserve(pixels);
  if (options_.Colors != 0) {
    highBytes_.reserve(pixels);
    counts_.assign(65536, 0);
  }
  return true;
}

void PictureEncoder::AddRow(std::span<const std::uint32_t> argb) {
  if (refusal_ != EncodeRefusal::None) return;
  if (argb.size() != static_cast<std::size_t>(width_) || rows_ >= height_) {
    throw std::invalid_argument("a row of another width, or more rows than the picture's height");
  }
  ++rows_;
  if (options_.Colors != 0) {
    KeepRowForReduction(argb);
  } else {
    const RowCounts counts = RoundRow(argb, key_, row_);
    transparent_ += counts.transparent;
    keyed_ += counts.keyed;
    TakeRow(row_);
  }
}

std::size_t PictureEncoder::NewColor(Color16 word) {
  palette_.push_back(word);
  slot_[word] = static_cast<std::uint16_t>(std::min<std::size_t>(palette_.size(), 65535));
  return palette_.size() - 1;
}

// The palette indexes of the row's words, or the words themselves from the first colour
// that a palette cannot hold on.
void PictureEncoder::TakeRow(std::span<const Color16> row) {
  std::size_t i = 0;
  if (!wordsKept_) {
    const std::size_t start = indexes_.size();
    indexes_.resize(start + row.size());
    for (; i < row.size(); ++i) {
      const std::size_t index = PaletteIndex(row[i]);
      if (index >= kMaxPaletteColors) break;
      indexes_[start + i] = static_cast<std::uint8_t>(index);
    }
    if (i == row.size()) return;
    indexes_.resize(start + i);
    KeepWordsFromNowOn();
  }
  words_.insert(words_.end(), row.begin() + static_cast<std::ptrdiff_t>(i), row.end());
  for (; i < row.size(); ++i) PaletteIndex(row[i]);  // the colours are still counted
}

// The words of the pixels so far, from their indexes, which are no longer kept.
void PictureEncoder::KeepWordsFromNowOn() {
  wordsKept_ = true;
  words_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (const std::uint8_t index : indexes_) words_.push_back(palette_[index]);
  std::vector<std::uint8_t>().swap(indexes_);
}

// Reducing needs all colours counted before the first is mapped: the words are kept, and
// once a pixel is transparent, which of them are, for those keep the key.
void PictureEncoder::KeepRowForReduction(std::span<const std::uint32_t> argb) {
  const std::size_t before = indexes_.size();
  indexes_.resize(before + argb.size());
  highBytes_.resize(before + argb.size());
  // Plain pointers and a copy of the key: stores through byte pointers could change
  // anything as far as the compiler knows, so members would be read again each pixel.
  std::uint8_t* const low = indexes_.data() + before;
  std::uint8_t* const high = highBytes_.data() + before;
  std::uint32_t* const counts = counts_.data();
  const std::uint32_t* const pixels = argb.data();
  const Color16 key = key_;
  std::size_t transparent = 0;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t pixel = pixels[i];
    const bool isTransparent = IsTransparent(pixel);
    const Color16 word = isTransparent ? key : kRoundTo16(Argb{pixel});
    low[i] = static_cast<std::uint8_t>(word & 0xFFu);
    high[i] = static_cast<std::uint8_t>(word >> 8);
    counts[word] += isTransparent ? 0u : 1u;
    transparent += isTransparent ? 1u : 0u;
  }
  transparent_ += transparent;
  if (transparent_ == 0) return;
  if (keep_.capacity() == 0) keep_.reserve(indexes_.capacity());
  keep_.resize(before, 0);  // the pixels before the first transparent one
  for (const std::uint32_t pixel : argb) keep_.push_back(IsTransparent(pixel) ? 1 : 0);
}

// The kept words mapped to the reduced colours, and their palette indexes written over
// them: there are at most 256 colours now. The key colour, where there are transparent
// pixels, is one of the colours asked for.
void PictureEncoder::Reduce() {
  const std::vector<Color16> colours = MedianCut(counts_, options_.Colors - (transparent_ > 0 ? 1 : 0));
  const auto wordAt = [this](std::size_t i) { return static_cast<Color16>(indexes_[i] | highBytes_[i] << 8); };
  const std::size_t pixels = indexes_.size();
  if (colours.empty()) {  // every pixel is transparent
    for (std::size_t i = 0; i < pixels; ++i) indexes_[i] = static_cast<std::uint8_t>(PaletteIndex(wordAt(i)));
  } else if (options_.Dither) {
    NearestColor nearest(colours);
    std::vector<Color16> words(pixels);
    for (std::size_t i = 0; i < pixels; ++i) words[i] = wordAt(i);
    DitherToPalette(words, keep_, width_, nearest);
    for (std::size_t i = 0; i < pixels; ++i) indexes_[i] = static_cast<std::uint8_t>(PaletteIndex(words[i]));
  } else {
    // Without dithering a pixel's index depends on its word alone: each word's index is
    // found once, at its first pixel, so that the palette is in order of first appearance.
    NearestColor nearest(colours);
    std::vector<std::int16_t> indexOf(65536, -1);
    const auto indexOfOpaque = [&](Color16 word) {
      std::int16_t& index = indexOf[word];
      if (index < 0) index = static_cast<std::int16_t>(PaletteIndex(nearest.Of(word)));
      return static_cast<std::uint8_t>(index);
    };
    if (keep_.empty()) {
      for (std::size_t i = 0; i < pixels; ++i) indexes_[i] = indexOfOpaque(wordAt(i));
    } else {
      for (std::size_t i = 0; i < pixels; ++i) {
        indexes_[i] = keep_[i] != 0 ? static_cast<std::uint8_t>(PaletteIndex(key_)) : indexOfOpaque(wordAt(i));
      }
    }
  }
  std::vector<std::uint8_t>().swap(highBytes_);
}

// The opaque pixels whose final colour word is the key: the reader would take them as
// transparent.
std::size_t PictureEncoder::OpaqueKeyPixels() const {
  if (options_.Colors == 0) return keyed_ - transparent_;
  const std::uint16_t slot = slot_[key_];
  if (slot == 0) return 0;
  const auto keyIndex = static_cast<std::uint8_t>(slot - 1u);
  std::size_t count = 0;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    count += indexes_[i] == keyIndex && (keep_.empty() || keep_[i] == 0) ? 1u : 0u;
  }
  return count;
}

Encoded PictureEncoder::Finish() {
  Encoded result;
  plain_.reset();
  coded_.reset();
  result.Width = width_;
  result.Height = height_;
  result.Refusal = refusal_;
  if (result.Refusal != EncodeRefusal::None) return result;
  if (rows_ != height_) throw std::invalid_argument("fewer rows than the picture's height");
  result.Transparent = transparent_;
  if (transparent_ > 0 && !options_.Key) {
    result.Refusal = EncodeRefusal::TransparentWithoutKey;
    return result;
  }
  if (options_.Colors != 0) Reduce();
  if (options_.Key) {
    result.KeyPixels = OpaqueKeyPixels();
    // Key 0 marks nothing: transparent pixels would be shown as opaque black.
    if (key_ == 0 && transparent_ > 0) {
      result.Refusal = EncodeRefusal::KeyZero;
      return result;
    }
    if (key_ != 0 && result.KeyPixels > 0) {
      result.Refusal = EncodeRefusal::KeyInPicture;
      return result;
    }
  }
  Decide(result);
  return result;
}

// The coding of the pixels taken: the smallest (or the one asked for) within the limits.
void PictureEncoder::Decide(Encoded& result) {
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  result.Colors = palette_.size();
  result.PlainWords = pixels;
  const bool fitsPalette = !wordsKept_;
  if (options_.Use == Coding::Coded && !fitsPalette) {
    result.Refusal = EncodeRefusal::TooManyColorsForCoded;
    return;
  }
  CodeChoice coded;
  if (fitsPalette) {
    result.Tried = CodingCosts(indexes_, static_cast<int>(palette_.size()));
    coded = SmallestCoding(result.Tried);
  }
  const auto width = static_cast<std::uint16_t>(width_);
  const auto height = static_cast<std::uint16_t>(height_);

  result.Plain = options_.Use == Coding::Plain || !fitsPalette;
  if (result.Plain) {
    if (pixels > kMaxDataWords) {
      result.Refusal = EncodeRefusal::PlainTooLong;
      result.ColorsThatFit = ColorsHint(pixels, palette_.size());
      result.CodedFits = fitsPalette && coded.Words <= kMaxDataWords;
      return;
    }
    if (!wordsKept_) KeepWordsFromNowOn();
    plain_ = PlainPicture{key_, width, height, std::move(words_)};
    return;
  }
  result.Choice = coded;
  if (coded.Words > kMaxDataWords) {
    result.Refusal = EncodeRefusal::CodedTooLong;
    result.ColorsThatFit = ColorsHint(pixels, palette_.size());
    return;
  }
  coded_ = CodedPicture{key_, width, height, coded.CodeBits, coded.ColorCount, std::move(palette_), std::move(indexes_)};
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

Encoded EncodePicture(const ArgbView& picture, const EncodeOptions& options) {
  PictureEncoder encoder(options);
  if (encoder.Begin(picture.Width, picture.Height)) {
    const auto width = static_cast<std::size_t>(picture.Width);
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

}  // namespace bq
