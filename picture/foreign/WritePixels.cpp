/*
 * Brings a picture to the levels a pixel format keeps and packs those levels into bytes.
 * PixelWriter::Write first runs Reduce, which fills values_ with each pixel's value in the format
 * and shown_ with the colour that value stands for. Reduce dithers by adding Bayer offsets or by
 * taking errors that CarriedErrors passes on to later pixels. Pack then reads only values_ and
 * lays them out as pages of 8 rows, as bit-packed rows, or as whole byte blocks. Buffers are
 * reassigned, not freed, between pictures.
 */
#include "WritePixels.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace bq::foreign {

namespace {

// Mask of the low `bits` bits; 32 or more gives all ones, since shifting a 32-bit 1 by 32 is
// undefined.
constexpr std::uint32_t Top(std::uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// The level of `bits` bits whose widened value is nearest to v (0..255); of two as near
// the higher, so that 1 bit thresholds at mid-grey (128 and above is white).
std::uint32_t NearestLevel(std::int32_t v, std::uint32_t bits) {
  const auto value = static_cast<std::uint32_t>(std::clamp(v, 0, 255));
  // Eight bits or more keep every source level, shifted up: at 10 bits, 200 becomes 800.
  if (bits >= 8) return value << (bits - 8);
  const std::uint32_t top = Top(bits);
  // Five and six bits round by adding half a step before the shift: at 6 bits, 130 gives (130 + 2)
  // >> 2 = 33, capped at the top level.
  if (bits == 5 || bits == 6) return std::min(top, (value + (1u << (7 - bits))) >> (8 - bits));
  // Other depths take a proportional guess, then test its two neighbours by their widened
  // distance, so the result follows Widen rather than the rounding of this guess.
  const std::uint32_t guess = (value * top + 127) / 255;
  std::uint32_t best = guess;
  for (const std::uint32_t level : {guess == 0 ? 0 : guess - 1, std::min(top, guess + 1)}) {
    const auto distance = [value, bits](std::uint32_t l) {
      const std::uint32_t w = Widen(l, bits);
      return w > value ? w - value : value - w;
    };
    if (distance(level) < distance(best) || (distance(level) == distance(best) && level > best)) best = level;
  }
  return best;
}

// The distance between two neighbouring levels, which a threshold pattern spreads over.
std::int32_t LevelStep(std::uint32_t bits) {
  // A step of 0 makes BayerOffset add nothing, so Bayer leaves 8-bit channels undithered.
  if (bits >= 8) return 0;
  if (bits == 5 || bits == 6) return 1 << (8 - bits);
  // 1 bit gives 255, 2 bits 85, 4 bits 17.
  return static_cast<std::int32_t>(255 / Top(bits));
}

// Bayer's 8 x 8 pattern: each value 0..63 once, neighbours far apart in it.
constexpr std::array<std::uint8_t, 64> kBayer{
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// Floyd-Steinberg in sixteenths, Atkinson in eighths (a quarter of each error dropped).
constexpr std::array<Spread, 4> kFloydSteinberg{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
// Six weights of 1 over 8 parts hand on six eighths of each error.
constexpr std::array<Spread, 6> kAtkinson{{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};

// The channels a format's levels come from: red, green, blue or the grey level; then alpha.
struct Channels {
  std::array<Channel, 3> colour{};
  std::size_t count = 0;  // 3 for a colour format, 1 for grey
};

Channels ColourChannels(const PixelFormat& f) {
  // Rgb formats have three channels; Panel formats get three 1-bit channels; every other kind has
  // one grey channel taken from `red`.
  if (f.kind == PixelKind::Rgb) return Channels{{f.red, f.green, f.blue}, 3};
  // A panel's set is chosen from by all three channels, each dithered as 8 bits would be
  // spread over the set's two extremes.
  if (f.kind == PixelKind::Panel) return Channels{{Channel{0, 1}, Channel{0, 1}, Channel{0, 1}}, 3};
  return Channels{{f.red, {}, {}}, 1};
}

// The value of the colour of a panel's set nearest to the wanted one (squared distance;
// of two as near the lower value).
std::uint32_t NearestOfSet(const PixelFormat& f, const std::array<std::int32_t, 3>& wanted) {
  std::uint32_t best = 0;
  std::int64_t bestDistance = INT64_MAX;
  for (std::uint32_t v = 0; v < f.colourCount; ++v) {
    const std::uint32_t c = f.colours[v];
    std::int64_t distance = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // The wanted value is clamped first, so diffused overshoot beyond 0..255 does not skew the
      // distance; set colours are read as 0xRRGGBB.
      const std::int64_t d = std::int64_t{std::clamp(wanted[k], 0, 255)} - (c >> (16 - 8 * k) & 0xFF);
      distance += d * d;
    }
    // The strict comparison keeps the earlier, lower value on a tie.
    if (distance < bestDistance) {
      best = v;
      bestDistance = distance;
    }
  }
  return best;
}

DiffusionKernel KernelOf(Dither dither) {
  switch (dither) {
    case Dither::FloydSteinberg: return {kFloydSteinberg, 16};
    case Dither::Atkinson: return {kAtkinson, 8};
    default: return {};
  }
}

}  // namespace

void CarriedErrors::Start(Dither dither, std::uint32_t width, std::size_t channels) {
  kernel_ = KernelOf(dither);
  width_ = width;
  channels_ = channels;
  // Three rows of width + 4 cells per channel, matching At's row-modulo-3 ring and its two-cell
  // margins; nothing is allocated for None or Bayer.
  cells_.assign(Diffusing() ? 3 * (std::size_t{width} + 4) * channels : 0, 0);
}

// The pattern repeats every 8 pixels in each direction.
std::uint32_t BayerThreshold(std::uint32_t x, std::uint32_t y) { return kBayer[(y % 8) * 8 + x % 8]; }

void PixelWriter::Write(const ArgbPixels& picture, const PixelFormat& format, Dither dither) {
  // Pack reads only the values Reduce leaves, so this order is required.
  Reduce(picture, format, dither);
  Pack(format, picture.width, picture.height);
}

void PixelWriter::Reduce(const ArgbPixels& picture, const PixelFormat& format, Dither dither) {
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  values_.resize(pixels);
  shown_.resize(pixels);
  const Channels channels = ColourChannels(format);
  errors_.Start(dither, picture.width, channels.count);
  const bool diffusing = errors_.Diffusing();
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x, ++i) {
      const std::uint32_t argb = picture.argb[i];
      // Grey formats dither the single GreyLevel value held in slot 0.
      const std::array<std::int32_t, 3> source =
          channels.count == 1 ? std::array<std::int32_t, 3>{static_cast<std::int32_t>(GreyLevel(argb)), 0, 0}
                              : std::array<std::int32_t, 3>{static_cast<std::int32_t>(argb >> 16 & 0xFF),
                                                            static_cast<std::int32_t>(argb >> 8 & 0xFF),
                                                            static_cast<std::int32_t>(argb & 0xFF)};
      std::uint32_t value = 0;
      std::array<std::int32_t, 3> wanted{};
      for (std::size_t c = 0; c < channels.count; ++c) {
        wanted[c] = source[c];
        if (diffusing) {
          // Take also empties the cell so that it is ready for the row two below.
          wanted[c] += errors_.Take(x, y, c);
        } else if (dither == Dither::Bayer) {
          wanted[c] += BayerOffset(BayerThreshold(x, y), LevelStep(channels.colour[c].bits));
        }
      }
      std::array<std::uint32_t, 3> widened{};
      if (format.kind == PixelKind::Panel) {
        value = NearestOfSet(format, wanted);
        // The guard yields black when the set is empty.
        const std::uint32_t colour = value < format.colourCount ? format.colours[value] : 0u;
        widened = {colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF};
      }
      for (std::size_t c = 0; c < channels.count; ++c) {
        const Channel ch = channels.colour[c];
        if (format.kind != PixelKind::Panel) {
          const std::uint32_t level = NearestLevel(wanted[c], ch.bits);
          widened[c] = Widen(level, ch.bits);
          // An inverted format stores Top - level, but shown_ still uses the level's widened
          // colour.
          value |= ((format.inverted ? Top(ch.bits) - level : level) & Top(ch.bits)) << ch.shift;
        }
        if (!diffusing) continue;
        // The error is the clamped wanted value minus the shown one: at 1 bit, wanted 100 gives
        // level 0 and hands on 100 in kernel parts.
        errors_.Hand(x, y, c, std::clamp(wanted[c], 0, 255) - static_cast<std::int32_t>(widened[c]));
      }
      // Formats without alpha are shown as opaque.
      std::uint32_t alpha = 0xFF;
      if (format.alpha.bits != 0) {
        const std::uint32_t level = NearestLevel(static_cast<std::int32_t>(argb >> 24), format.alpha.bits);
        alpha = Widen(level, format.alpha.bits);
        value |= (level & Top(format.alpha.bits)) << format.alpha.shift;
      }
      values_[i] = value;
      shown_[i] = channels.count == 1
                      ? alpha << 24 | widened[0] << 16 | widened[0] << 8 | widened[0]
                      : alpha << 24 | widened[0] << 16 | widened[1] << 8 | widened[2];
    }
  }
}

void PixelWriter::Pack(const PixelFormat& format, std::uint32_t width, std::uint32_t height) {
  if (format.kind == PixelKind::Pages) {
    // Each byte is a column of 8 rows, the top row in bit 0; a height of 10 needs 2 pages.
    bytes_.assign(std::size_t{width} * ((std::size_t{height} + 7) / 8), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t bit = values_[std::size_t{y} * width + x] & 1u;
        bytes_[std::size_t{y / 8} * width + x] |= static_cast<std::uint8_t>(bit << (y % 8));
      }
    }
    return;
  }
  const auto rowBytes = static_cast<std::size_t>(RowBytes(format, width, 0, 1));
  bytes_.assign(rowBytes * height, 0);
  const std::uint32_t bits = format.bitsPerPixel;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bytes_.data() + std::size_t{y} * rowBytes;
    const std::uint32_t* values = values_.data() + std::size_t{y} * width;
    if (bits < 8) {
      for (std::uint32_t x = 0; x < width; ++x) {
        // The bit offset is 64-bit so that x * bits cannot overflow.
        const std::uint64_t at = std::uint64_t{x} * bits;
        const std::uint32_t inByte = static_cast<std::uint32_t>(at % 8);
        // Most significant bits first: at 2 bits, x = 1 lies at bit 2, so its shift is 8 - 2 - 2 =
        // 4.
        const std::uint32_t shift = format.msbFirst ? 8 - bits - inByte : inByte;
        row[at / 8] |= static_cast<std::uint8_t>((values[x] & Top(bits)) << shift);
      }
      continue;
    }
    const std::uint32_t blockBytes = format.blockBytes;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* block = row + std::size_t{x} * blockBytes;
      for (std::uint32_t b = 0; b < blockBytes; ++b) {
        // Big-endian blocks put the highest byte first: with 2 bytes, b = 0 takes bits 8 to 15.
        const std::uint32_t byteShift = 8 * (format.bigEndian ? blockBytes - 1 - b : b);
        block[b] = static_cast<std::uint8_t>(values[x] >> byteShift);
      }
    }
  }
}

}  // namespace bq::foreign
