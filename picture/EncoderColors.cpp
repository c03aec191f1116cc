#include "EncoderColors.h"

#include <algorithm>
#include <utility>

#include "Quantize.h"

namespace bq {

namespace {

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

void FirstSeenPalette::Clear() {
  if (!slots_.Made()) slots_.Make();
  slots_.Forget();
}

std::vector<Color16> FirstSeenPalette::TakeWords() {
  std::vector<Color16> words(Words().begin(), Words().end());
  slots_.Forget();
  return words;
}

std::size_t FirstSeenPalette::Add(Color16 word) {
  const std::size_t index = Size();
  slots_.Set(word, static_cast<std::uint16_t>(std::min<std::size_t>(index + 1, 65535)));
  return index;
}

void ColorCounter::Start(Color16 key, std::size_t pixels) {
  key_ = key;
  pixels_ = pixels;
  transparent_ = 0;
  keyed_ = 0;
  palette_.Clear();
  wordsKept_ = false;
  indexes_.clear();
  words_.clear();
  indexes_.reserve(pixels);  // room for every pixel, touched only as the rows come
}

void ColorCounter::AddRow(std::span<const std::uint32_t> argb) {
  const RowCounts counts = RoundRow(argb, key_, row_);
  transparent_ += counts.transparent;
  keyed_ += counts.keyed;
  TakeRow(row_);
}

// The palette indexes of the row's words, or the words themselves from the first colour
// that a palette cannot hold on.
void ColorCounter::TakeRow(std::span<const Color16> row) {
  std::size_t i = 0;
  if (!wordsKept_) {
    const std::size_t start = indexes_.size();
    indexes_.resize(start + row.size());
    for (; i < row.size(); ++i) {
      const std::size_t index = palette_.IndexOf(row[i]);
      if (index >= kMaxPaletteColors) break;
      indexes_[start + i] = static_cast<std::uint8_t>(index);
    }
    if (i == row.size()) return;
    indexes_.resize(start + i);
    KeepWordsFromNowOn();
  }
  words_.insert(words_.end(), row.begin() + static_cast<std::ptrdiff_t>(i), row.end());
  for (; i < row.size(); ++i) palette_.IndexOf(row[i]);  // the colours are still counted
}

// The words of the pixels so far, from their indexes, which are no longer kept.
void ColorCounter::KeepWordsFromNowOn() {
  wordsKept_ = true;
  words_.reserve(pixels_);
  for (const std::uint8_t index : indexes_) words_.push_back(palette_.Words()[index]);
  std::vector<std::uint8_t>().swap(indexes_);
}

TakenPixels ColorCounter::Take() {
  return TakenPixels{palette_.TakeWords(), wordsKept_, std::move(indexes_), std::move(words_)};
}

void ColorReducer::Start(Color16 key, int colors, bool dither, int width, std::size_t pixels) {
  key_ = key;
  colors_ = colors;
  dither_ = dither;
  width_ = width;
  transparent_ = 0;
  palette_.Clear();
  if (!counts_.Made()) {
    counts_.Make();
    indexOfWord_.Make();
  }
  counts_.Forget();
  indexOfWord_.Forget();
  indexes_.clear();
  highBytes_.clear();
  keep_.clear();
  indexes_.reserve(pixels);
  highBytes_.reserve(pixels);
}

// Reducing needs all colours counted before the first is mapped: the words are kept, and
// once a pixel is transparent, which of them are, for those keep the key.
void ColorReducer::AddRow(std::span<const std::uint32_t> argb) {
  const std::size_t before = indexes_.size();
  indexes_.resize(before + argb.size());
  highBytes_.resize(before + argb.size());
  // Plain pointers, a copy of the key and a Counting: stores through byte pointers could
  // change anything as far as the compiler knows, so members would be read again each pixel.
  std::uint8_t* const low = indexes_.data() + before;
  std::uint8_t* const high = highBytes_.data() + before;
  WordTable<std::uint32_t, 0>::Counting counts(counts_);
  const std::uint32_t* const pixels = argb.data();
  const Color16 key = key_;
  std::size_t transparent = 0;
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t pixel = pixels[i];
    const bool isTransparent = IsTransparent(pixel);
    const Color16 word = isTransparent ? key : kRoundTo16(Argb{pixel});
    low[i] = static_cast<std::uint8_t>(word & 0xFFu);
    high[i] = static_cast<std::uint8_t>(word >> 8);
    if (!isTransparent) counts.Increment(word);
    transparent += isTransparent ? 1u : 0u;
  }
  transparent_ += transparent;
  if (transparent_ == 0) return;
  if (keep_.capacity() < indexes_.capacity()) keep_.reserve(indexes_.capacity());
  keep_.resize(before, 0);  // the pixels before the first transparent one
  for (const std::uint32_t pixel : argb) keep_.push_back(IsTransparent(pixel) ? 1 : 0);
}

// The kept words mapped to the reduced colours, and their palette indexes written over
// them: there are at most 256 colours now. The key colour, where there are transparent
// pixels, is one of the colours asked for.
void ColorReducer::Reduce() {
  const std::vector<Color16> colours =
      MedianCut(counts_.Entries(), counts_.Written(), colors_ - (transparent_ > 0 ? 1 : 0));
  const auto wordAt = [this](std::size_t i) { return static_cast<Color16>(indexes_[i] | highBytes_[i] << 8); };
  const auto indexOf = [this](Color16 word) { return static_cast<std::uint8_t>(palette_.IndexOf(word)); };
  const std::size_t pixels = indexes_.size();
  if (colours.empty()) {  // every pixel is transparent
    for (std::size_t i = 0; i < pixels; ++i) indexes_[i] = indexOf(wordAt(i));
  } else if (dither_) {
    nearest_.SetPalette(colours);
    std::vector<Color16> words(pixels);
    for (std::size_t i = 0; i < pixels; ++i) words[i] = wordAt(i);
    DitherToPalette(words, keep_, width_, nearest_);
    for (std::size_t i = 0; i < pixels; ++i) indexes_[i] = indexOf(words[i]);
  } else {
    // Without dithering a pixel's index depends on its word alone: each word's index is
    // found once, at its first pixel, so that the palette is in order of first appearance.
    // Only opaque pixels ask, whose words are all counted.
    nearest_.SetPalette(colours);
    const auto indexOfOpaque = [this](Color16 word) {
      std::int16_t index = indexOfWord_[word];
      if (index < 0) {
        index = static_cast<std::int16_t>(palette_.IndexOf(nearest_.Of(word)));
        indexOfWord_.Set(word, index);
      }
      return static_cast<std::uint8_t>(index);
    };
    if (keep_.empty()) {
      for (std::size_t i = 0; i < pixels; ++i) indexes_[i] = indexOfOpaque(wordAt(i));
    } else {
      for (std::size_t i = 0; i < pixels; ++i) indexes_[i] = keep_[i] != 0 ? indexOf(key_) : indexOfOpaque(wordAt(i));
    }
  }
  std::vector<std::uint8_t>().swap(highBytes_);
}

std::size_t ColorReducer::OpaqueKeyPixels() const {
  const std::int32_t keyIndex = palette_.Find(key_);
  if (keyIndex < 0) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    count += indexes_[i] == keyIndex && (keep_.empty() || keep_[i] == 0) ? 1u : 0u;
  }
  return count;
}

TakenPixels ColorReducer::Take() { return TakenPixels{palette_.TakeWords(), false, std::move(indexes_), {}}; }

}  // namespace bq
