#include "Reduce.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "EncoderColors.h"

namespace bq::foreign {

namespace {

constexpr std::uint32_t kTransparentEntry = 0;

// The colours met so far and their indexes, for at most 256 of them: open addressing over
// four times as many slots, so that a lookup ends after a probe or two.
class ExactColours {
 public:
  static constexpr std::size_t kMost = 256;

  // The colour's index, added when new; -1 once more than `most` colours were met.
  std::int32_t IndexOf(std::uint32_t argb, std::size_t most, std::vector<std::uint32_t>& palette) {
    std::size_t slot = (argb * 2654435761u) >> (32 - kSlotBits);
    while (used_[slot] && colours_[slot] != argb) slot = (slot + 1) & (kSlots - 1);
    if (used_[slot]) return indexes_[slot];
    if (palette.size() >= most) return -1;
    used_[slot] = true;
    colours_[slot] = argb;
    indexes_[slot] = static_cast<std::int16_t>(palette.size());
    palette.push_back(argb);
    return indexes_[slot];
  }

 private:
  static constexpr std::uint32_t kSlotBits = 10;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static_assert(kSlots >= 4 * kMost);
  std::array<bool, kSlots> used_{};
  std::array<std::uint32_t, kSlots> colours_{};
  std::array<std::int16_t, kSlots> indexes_{};
};

// A colour word as an opaque pixel, each channel spread over the whole range (31 is 255),
// so that white stays white in a palette of 8-bit channels.
std::uint32_t WordToArgb(Color16 word) {
  const std::uint32_t r = word & 0x1Fu, g = word >> 5 & 0x3Fu, b = word >> 11 & 0x1Fu;
  return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

std::array<std::int32_t, 3> ChannelsOf(std::uint32_t argb) {
  return {static_cast<std::int32_t>(argb >> 16 & 0xFF), static_cast<std::int32_t>(argb >> 8 & 0xFF),
          static_cast<std::int32_t>(argb & 0xFF)};
}

std::uint32_t Clamped(const std::array<std::int32_t, 3>& c) {
  const auto channel = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

// How far apart neighbouring palette colours lie, for the Bayer pattern to spread a pixel
// over: the mean, over the colours, of the largest channel difference to the nearest other.
std::int32_t PaletteStep(std::span<const std::uint32_t> colours) {
  if (colours.size() < 2) return 0;
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    std::int32_t nearest = 256;
    for (std::size_t j = 0; j < colours.size(); ++j) {
      if (i == j) continue;
      const auto a = ChannelsOf(colours[i]), b = ChannelsOf(colours[j]);
      std::int32_t apart = 0;
      for (std::size_t c = 0; c < 3; ++c) apart = std::max(apart, std::abs(a[c] - b[c]));
      nearest = std::min(nearest, apart);
    }
    sum += nearest;
  }
  return static_cast<std::int32_t>(sum / static_cast<std::int64_t>(colours.size()));
}

}  // namespace

const Reduced& ColourReduction::ToPalette(const ArgbPixels& picture, std::size_t colours, Dither dither) {
  colours = std::clamp<std::size_t>(colours, 2, ExactColours::kMost);
  reduced_.indexes.resize(std::size_t{picture.width} * picture.height);
  if (!TakeExactColours(picture, colours)) {
    MedianCutPalette(picture, colours);
    MapToPalette(picture, dither);
  }
  return reduced_;
}

// The picture's own colours as the palette, when there are no more than `colours`.
bool ColourReduction::TakeExactColours(const ArgbPixels& picture, std::size_t colours) {
  ExactColours exact;
  reduced_.palette.clear();
  for (std::size_t i = 0; i < reduced_.indexes.size(); ++i) {
    const std::int32_t index = exact.IndexOf(picture.argb[i], colours, reduced_.palette);
    if (index < 0) return false;
    reduced_.indexes[i] = static_cast<std::uint8_t>(index);
  }
  return true;
}

// The native encoder's median cut over the opaque pixels' colour words; the transparent
// entry, where there are transparent pixels, is one of the colours.
void ColourReduction::MedianCutPalette(const ArgbPixels& picture, std::size_t colours) {
  if (!counts_.Made()) {
    counts_.Make();
    indexOfWord_.Make();
  }
  counts_.Forget();
  indexOfWord_.Forget();
  bool anyTransparent = false;
  {
    WordTable<std::uint32_t, 0>::Counting counts(counts_);
    for (const std::uint32_t argb : picture.argb) {
      if (IsTransparent(argb)) {
        anyTransparent = true;
      } else {
        counts.Increment(kRoundTo16(Argb{argb}));
      }
    }
  }
  const int most = static_cast<int>(colours) - (anyTransparent ? 1 : 0);
  words_.clear();
  if (!counts_.Written().empty()) words_ = MedianCut(counts_.Entries(), counts_.Written(), most);
  reduced_.palette.clear();
  for (const Color16 word : words_) {
    indexOfWord_.Set(word, static_cast<std::int16_t>(reduced_.palette.size()));
    reduced_.palette.push_back(WordToArgb(word));
  }
  if (!words_.empty()) nearest_.SetPalette(words_);
  if (anyTransparent) reduced_.palette.push_back(kTransparentEntry);
}

std::uint8_t ColourReduction::IndexOfWord(Color16 word) {
  return static_cast<std::uint8_t>(indexOfWord_[nearest_(word)]);
}

// Each pixel to its palette entry: the nearest to its colour word, after the error its
// neighbours handed on or the Bayer threshold was added. Transparent pixels take the
// transparent entry and neither take nor hand on any error.
void ColourReduction::MapToPalette(const ArgbPixels& picture, Dither dither) {
  const std::uint8_t transparentIndex = static_cast<std::uint8_t>(reduced_.palette.size() - 1);
  errors_.Start(dither, picture.width, 3);
  const bool diffusing = errors_.Diffusing();
  const std::int32_t step = dither == Dither::Bayer ? PaletteStep({reduced_.palette.data(), words_.size()}) : 0;
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x, ++i) {
      const std::uint32_t argb = picture.argb[i];
      if (IsTransparent(argb)) {
        reduced_.indexes[i] = transparentIndex;
        // The error handed here is dropped, or the row that next takes these cells would get it.
        for (std::size_t c = 0; diffusing && c < 3; ++c) errors_.Take(x, y, c);
        continue;
      }
      std::array<std::int32_t, 3> wanted = ChannelsOf(argb);
      for (std::size_t c = 0; c < 3; ++c) {
        if (diffusing) {
          wanted[c] += errors_.Take(x, y, c);
        } else if (step != 0) {
          wanted[c] += BayerOffset(BayerThreshold(x, y), step);
        }
      }
      const std::uint32_t clamped = Clamped(wanted);
      const std::uint8_t index = IndexOfWord(kRoundTo16(Argb{clamped}));
      reduced_.indexes[i] = index;
      if (!diffusing) continue;
      const std::array<std::int32_t, 3> from = ChannelsOf(clamped), got = ChannelsOf(reduced_.palette[index]);
      for (std::size_t c = 0; c < 3; ++c) errors_.Hand(x, y, c, from[c] - got[c]);
    }
  }
}

const Reduced& ColourReduction::ToLevels(const ArgbPixels& picture, std::uint32_t bits, LevelsOf of, Dither dither) {
  PixelFormat grey;
  grey.name = "grey";
  grey.kind = PixelKind::Gray;
  grey.bitsPerPixel = static_cast<std::uint8_t>(bits);
  grey.red = Channel{0, static_cast<std::uint8_t>(bits)};
  ArgbPixels source = picture;
  if (of == LevelsOf::Alpha) {
    // The alpha as a grey, whose grey level is the alpha itself.
    levelSource_.resize(picture.argb.size());
    for (std::size_t i = 0; i < levelSource_.size(); ++i)
      levelSource_[i] = 0xFF000000u | (picture.argb[i] >> 24) * 0x010101u;
    source.argb = levelSource_;
  }
  levels_.Write(source, grey, dither);
  const std::uint32_t top = (1u << bits) - 1;
  reduced_.palette.resize(std::size_t{top} + 1);
  for (std::uint32_t level = 0; level <= top; ++level) {
    const std::uint32_t widened = Widen(level, bits);
    reduced_.palette[level] = of == LevelsOf::Alpha ? widened << 24 : 0xFF000000u | widened * 0x010101u;
  }
  const std::span<const std::uint32_t> shown = levels_.Shown();
  reduced_.indexes.resize(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The shown grey back to its level: the widened levels lie more than one apart.
    reduced_.indexes[i] = static_cast<std::uint8_t>(((shown[i] & 0xFFu) * top + 127) / 255);
  }
  return reduced_;
}

}  // namespace bq::foreign
