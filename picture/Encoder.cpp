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
constexpr int kMaxSide = 65535;

const std::string kReaderLimit = "der Leser speichert höchstens 2097152 Bytes Pixeldaten (1048576 Wörter)";

// Codes for `length` more pixels of the index in force: runs of up to `longest` pixels,
// and a lone pixel left over is an index code. Without runs every pixel is an index code.
void Cover(std::size_t length, std::size_t longest, CodeChoice& choice) {
  if (longest < 2) {
    choice.Codes += length;
    return;
  }
  const std::size_t whole = length / longest;
  const std::size_t rest = length % longest;
  choice.Codes += whole + (rest > 0 ? 1 : 0);
  choice.RunCodes += whole + (rest >= 2 ? 1 : 0);
}

// The cost of one stretch of `length` pixels of `index`, following one of `lastIndex`
// (index 0 is in force when a pass starts): an index code where the index changes,
// runs for the rest. With ColorCount 0 the first pixel of a pass comes without a code.
void AddStretch(std::uint8_t index, std::size_t length, bool first, int lastIndex, CodeChoice& choice) {
  const auto longest = static_cast<std::size_t>((1 << choice.CodeBits) - choice.ColorCount);
  if (first && choice.ColorCount == 0) --length;
  if (index != lastIndex) {
    ++choice.Codes;
    --length;
  }
  Cover(length, longest, choice);
}

std::string Size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// The most colours with which coded data of `pixels` pixels fits even without any run.
int ColorsThatFit(std::size_t pixels) {
  for (int bits = 8; bits >= 1; --bits) {
    if ((pixels * static_cast<std::size_t>(bits) + 15) / 16 <= kMaxDataWords) return 1 << bits;
  }
  return 0;
}

std::string ColorsHint(std::size_t pixels, std::size_t colors) {
  const int fit = ColorsThatFit(pixels);
  if (fit < 2 || static_cast<std::size_t>(fit) >= colors) return "";
  return "; mit --colors " + std::to_string(fit) + " passen die Daten kodiert hinein";
}

// The refusal of a picture's size, or "".
std::string SizeRefusal(int width, int height) {
  if (width < 1 || height < 1) return "Bild ohne Pixel: " + Size(width, height);
  if (width > kMaxSide || height > kMaxSide) {
    return "Bild zu groß: " + Size(width, height) + " Pixel, Breite und Höhe sind höchstens 65535";
  }
  if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxDrawPixels) {
    return "Bild zu groß: " + Size(width, height) + " Pixel, der Betrachter zeigt höchstens " +
           std::to_string(kMaxDrawPixels) + " Pixel";
  }
  return "";
}

// RoundTo16 by looking up each channel's share of the word: three small tables instead of
// the arithmetic for each of a million pixels.
struct ChannelShares {
  std::array<Color16, 256> red{}, green{}, blue{};
};

constexpr ChannelShares kShares = [] {
  ChannelShares shares;
  for (std::uint32_t v = 0; v < 256; ++v) {
    shares.red[v] = RoundTo16(v << 16);
    shares.green[v] = RoundTo16(v << 8);
    shares.blue[v] = RoundTo16(v);
  }
  return shares;
}();

Color16 Rounded(std::uint32_t argb) {
  return static_cast<Color16>(kShares.red[(argb >> 16) & 0xFFu] | kShares.green[(argb >> 8) & 0xFFu] |
                              kShares.blue[argb & 0xFFu]);
}

// The colour words of a row into `words`: the key for a transparent pixel, else its colour
// rounded. Returns how many are transparent.
std::size_t RoundRow(std::span<const std::uint32_t> argb, Color16 key, std::vector<Color16>& words) {
  words.resize(argb.size());
  std::size_t transparent = 0;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const bool isTransparent = IsTransparent(argb[i]);
    transparent += isTransparent ? 1u : 0u;
    words[i] = isTransparent ? key : Rounded(argb[i]);
  }
  return transparent;
}

}  // namespace

std::vector<CodeChoice> CodingCosts(std::span<const std::uint8_t> indexes, int colors) {
  std::vector<CodeChoice> costs;
  if (colors < 1 || colors > static_cast<int>(kMaxPaletteColors)) return costs;
  for (int bits = 1; bits <= 8; ++bits) {
    if ((1 << bits) >= colors) costs.push_back(CodeChoice{bits, colors - 1, 0, 0, 0});
  }
  // One pass over the stretches of equal indexes, every width at once.
  int lastIndex = 0;
  for (std::size_t i = 0; i < indexes.size();) {
    const std::size_t end = StretchEnd(indexes, i);
    for (CodeChoice& c : costs) AddStretch(indexes[i], end - i, i == 0, lastIndex, c);
    lastIndex = indexes[i];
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
  if (width_ != 0 || height_ != 0 || !refusal_.empty()) throw std::logic_error("a picture is begun only once");
  width_ = width;
  height_ = height;
  refusal_ = SizeRefusal(width, height);
  if (!refusal_.empty()) return false;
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
  if (!refusal_.empty()) return;
  if (argb.size() != static_cast<std::size_t>(width_) || rows_ >= height_) {
    throw std::invalid_argument("a row of another width, or more rows than the picture's height");
  }
  ++rows_;
  if (options_.Colors != 0) {
    KeepRowForReduction(argb);
  } else {
    transparent_ += RoundRow(argb, key_, row_);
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
    const Color16 word = isTransparent ? key : Rounded(pixel);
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

Encoded PictureEncoder::Finish() {
  Encoded result;
  plain_.reset();
  coded_.reset();
  result.Refusal = refusal_;
  if (!result.Refusal.empty()) return result;
  if (rows_ != height_) throw std::invalid_argument("fewer rows than the picture's height");
  if (transparent_ > 0 && !options_.Key) {
    result.Refusal = "Das Bild hat " + std::to_string(transparent_) +
                     " durchsichtige Pixel; mit --key FARBWORT bekommen sie dieses Farbwort";
    return result;
  }
  if (options_.Colors != 0) Reduce();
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
    result.Refusal = "Zu viele Farben für --coded: " + std::to_string(palette_.size()) +
                     " Farbwörter, eine Palette hat höchstens 256; --colors 256 verringert sie";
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
      std::string hint = ColorsHint(pixels, palette_.size());
      if (fitsPalette && coded.Words <= kMaxDataWords) hint = "; kodiert (ohne --plain) passen sie hinein";
      result.Refusal = "Unkodierte Pixeldaten zu lang: " + std::to_string(pixels) + " Wörter, " + kReaderLimit + hint;
      return;
    }
    if (!wordsKept_) KeepWordsFromNowOn();
    plain_ = PlainPicture{key_, width, height, std::move(words_)};
    return;
  }
  if (coded.Words > kMaxDataWords) {
    result.Refusal = "Kodierte Pixeldaten zu lang: " + std::to_string(coded.Words) + " Wörter, " + kReaderLimit +
                     ColorsHint(pixels, palette_.size());
    return;
  }
  result.Choice = coded;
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
  if (result.Refusal.empty()) {
    encoder.WriteText([&result](std::string_view piece) { result.Text.append(piece); });
  }
  return result;
}

}  // namespace bq
