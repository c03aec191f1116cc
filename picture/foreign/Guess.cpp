#include "Guess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace bq::foreign {

namespace {

// Pixel pairs compared per score: enough for a stable mean, few enough to try many widths.
constexpr std::uint64_t kSamples = 16384;
// More candidate widths than a natural picture's size has divisor pairs (every width around
// the square, or a length of very many divisors) are first compared on this many pixels
// each, the same ones for all, and only the most alike few are scored in full.
constexpr std::size_t kScoredInFull = 64;
constexpr std::uint64_t kShortSamples = 128;
constexpr std::size_t kFinalists = 8;
constexpr std::uint32_t kMinSide = 2;
constexpr std::uint32_t kMaxAspect = 16;
// Where the count has no divisor of a plausible shape, widths around the square are tried.
constexpr std::uint32_t kSpread = 8;
// A row folded this many times at most is unfolded, when its parts are this much more
// alike than unrelated pixels.
constexpr std::uint32_t kMaxFold = 8;
constexpr double kFoldRatio = 0.5;
// The smallest square a display picture is taken to be.
constexpr std::uint32_t kMinDisplaySide = 8;
// The likeness (neighbours across and down against unrelated pixels) a display reading
// must stay below.
constexpr double kMostDisplayLikeness = 1.0;

// In order of how common they are in firmware trees: where readings tie (red and blue
// swapped read just as smooth), the commoner wins. The display formats below a byte come
// last: a picture of whole bytes that are all alike reads as before.
constexpr const char* kByteFormats[] = {
    "rgb565le", "rgb565be",  "bgr565le",   "bgr565be", "rgb24",     "bgr24", "bgr0",      "bgra",
    "rgb0",     "rgba",      "0rgb",       "argb",     "0bgr",      "abgr",  "gray",      "monob",
    "monob-lsb", "mono-pages", "gray4",    "gray4-lsb", "gray2",    "gray2-lsb", "epd-bwr", "epd-bwry",
    "epd-7color"};
constexpr const char* kWordFormats[] = {"rgb565le", "bgr565le", "rgb565be", "bgr565be"};
constexpr const char* kLongFormats[] = {"bgr0", "bgra", "rgb0", "rgba", "0rgb", "argb", "0bgr", "abgr"};

constexpr std::uint32_t kNoPosition = 4;

// The byte of a 4-byte pixel that holds no colour (alpha or padding).
std::uint32_t SpareByte(const PixelFormat& f) {
  if (f.blockBytes != 4 || f.kind != PixelKind::Rgb) return kNoPosition;
  std::uint32_t colour = 0;
  for (const Channel c : {f.red, f.green, f.blue}) {
    const std::uint32_t byte = f.bigEndian ? 3u - c.shift / 8u : c.shift / 8u;
    colour |= 1u << byte;
  }
  for (std::uint32_t p = 0; p < 4; ++p) {
    if ((colour & (1u << p)) == 0) return p;
  }
  return kNoPosition;
}

// The one byte of every 4 that never changes, as padding or an opaque alpha does;
// kNoPosition when none or several.
std::uint32_t ConstantByte(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || bytes.size() % 4 != 0) return kNoPosition;
  std::uint32_t found = kNoPosition;
  for (std::uint32_t p = 0; p < 4; ++p) {
    bool constant = true;
    for (std::size_t i = p + 4; i < bytes.size() && constant; i += 4) constant = bytes[i] == bytes[p];
    if (!constant) continue;
    if (found != kNoPosition) return kNoPosition;
    found = p;
  }
  return found;
}

std::uint32_t Distance(std::uint32_t a, std::uint32_t b) {
  std::uint32_t sum = 0;
  for (std::uint32_t shift = 0; shift < 32; shift += 8) {
    const int da = static_cast<int>(a >> shift & 0xFFu);
    const int db = static_cast<int>(b >> shift & 0xFFu);
    sum += static_cast<std::uint32_t>(std::abs(da - db));
  }
  return sum;
}

// How a format's bytes are scored: in pixels, or for 1-bit formats in bytes (the share of
// set bits of each, as dithered pictures are alike only in that), a byte being 8 pixels
// of a row or, in pages, 8 rows of a column.
struct Units {
  std::uint32_t across = 1;  // pixels of a row per unit
  std::uint32_t down = 1;    // rows per unit
};

Units UnitsOf(const PixelFormat& f) {
  if (f.kind == PixelKind::Pages) return {1, 8};
  if (f.bitsPerPixel == 1) return {8, 1};
  return {};
}

// The sizes of the displays these formats are drawn on (OLED, e-paper), each also turned
// upright; beside them squares.
constexpr DisplaySize kDisplaySizes[] = {{128, 64},  {128, 32},  {64, 48},   {200, 200}, {250, 122},
                                         {296, 128}, {400, 300}, {800, 480}};

// Formats below a byte and pages: guessed at the sizes of displays alone, their rows
// padded to whole bytes.
bool IsDisplayFormat(const PixelFormat& f) { return f.bitsPerPixel < 8 || f.kind == PixelKind::Pages; }

bool Plausible(std::uint64_t width, std::uint64_t height) {
  return width >= kMinSide && height >= kMinSide && width <= height * kMaxAspect && height <= width * kMaxAspect;
}

bool Plausible(std::uint64_t width, std::uint64_t height, Units u) {
  return Plausible(width * u.across, height * u.down);
}

void Candidates(std::uint64_t pixels, std::uint32_t given, Units u, std::vector<std::uint32_t>& widths) {
  widths.clear();
  if (given != 0) {
    widths.push_back(given);
    return;
  }
  for (std::uint64_t w = 1; w * w <= pixels; ++w) {
    if (pixels % w != 0) continue;
    const std::uint64_t h = pixels / w;
    if (Plausible(w, h, u)) widths.push_back(static_cast<std::uint32_t>(w));
    if (h != w && Plausible(h, w, u) && h <= UINT32_MAX) widths.push_back(static_cast<std::uint32_t>(h));
  }
  if (!widths.empty()) return;
  // No divisor pair: the widths around the square whose whole rows make a plausible shape;
  // the rest of the last row is left over.
  const auto side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(pixels)));
  for (std::uint64_t w = std::max<std::uint64_t>(kMinSide, side / kSpread); w <= side * kSpread && w <= pixels; ++w) {
    if (Plausible(w, pixels / w, u)) widths.push_back(static_cast<std::uint32_t>(w));
  }
  if (widths.empty() && pixels > 0 && pixels <= UINT32_MAX) widths.push_back(static_cast<std::uint32_t>(pixels));
}

// The bytes a picture of the display format takes at this size.
std::uint64_t DisplayBytes(const PixelFormat& f, std::uint32_t width, std::uint32_t height) {
  Description d;
  d.width = width;
  d.height = height;
  return PictureBytes(f, d);
}

// The display sizes, either way up, and the square whose bytes are exactly the array's.
void DisplayCandidates(const PixelFormat& f, std::uint64_t bytes, std::vector<DisplaySize>& sizes) {
  sizes.clear();
  for (const DisplaySize s : kDisplaySizes) {
    if (DisplayBytes(f, s.width, s.height) == bytes) sizes.push_back(s);
    if (s.width != s.height && DisplayBytes(f, s.height, s.width) == bytes) sizes.push_back({s.height, s.width});
  }
  const auto side = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(bytes) * 8.0 / f.bitsPerPixel));
  for (std::uint32_t n = side > 8 ? side - 8 : 1; n <= side + 8; ++n) {
    if (n >= kMinDisplaySide && std::uint64_t{n} * n <= kMaxDrawPixels && DisplayBytes(f, n, n) == bytes) {
      sizes.push_back({n, n});
    }
  }
}

}  // namespace

bool ClearlySmoother(const DecodedPicture& other, const DecodedPicture& stated, std::uint32_t bitsPerPixel) {
  constexpr std::uint64_t kFewestPairs = 64;
  if (other.width != stated.width || other.height != stated.height || other.argb.size() != stated.argb.size() ||
      bitsPerPixel == 0) {
    return false;
  }
  const std::uint32_t width = stated.width;
  std::uint64_t otherSum = 0, statedSum = 0, pairs = 0;
  for (std::uint32_t y = 0; y < stated.height; ++y) {
    for (std::uint32_t x = 0; x + 1 < width; ++x) {
      // Pixels x and x + 1 lie in different bytes.
      if (std::uint64_t{x} * bitsPerPixel / 8 == (std::uint64_t{x} + 1) * bitsPerPixel / 8) continue;
      const std::size_t i = std::size_t{y} * width + x;
      otherSum += Distance(other.argb[i], other.argb[i + 1]);
      statedSum += Distance(stated.argb[i], stated.argb[i + 1]);
      ++pairs;
    }
  }
  return pairs >= kFewestPairs && 2 * otherSum < statedSum;
}

std::vector<PixelFormat> GuessFormats(std::uint32_t elementBytes) {
  std::span<const char* const> names = kByteFormats;
  if (elementBytes == 2) names = kWordFormats;
  if (elementBytes == 4) names = kLongFormats;
  std::vector<PixelFormat> formats;
  for (const char* name : names) formats.push_back(*FindPixelFormat(name));
  return formats;
}

// A width k times the true one reads k rows side by side; its rows are alike as rows k
// apart are, which in dithered or textured pictures can beat the true width. Such a row's
// parts are then as alike as neighbouring rows, where a true row's parts are no more alike
// than any two pixels: the smallest such part is the width.
std::uint32_t Guesser::Unfolded(std::uint32_t width, std::uint64_t pixels, const PixelFormat& f) {
  const Units u = UnitsOf(f);
  const double unrelated = MeanDistance(pixels / 3 + 1);
  for (std::uint32_t k = kMaxFold; k >= 2; --k) {
    if (width % k != 0) continue;
    const std::uint32_t part = width / k;
    if (pixels % part != 0 || !Plausible(part, pixels / part, u)) continue;
    if (MeanDistance(part) < kFoldRatio * unrelated) return part;
  }
  return width;
}

void Guesser::ShareOfSetBits(std::span<const std::uint8_t> bytes) {
  line_.argb.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto level = static_cast<std::uint32_t>(std::popcount(bytes[i])) * 31u;
    line_.argb[i] = 0xFF000000u | level << 16 | level << 8 | level;
  }
}

// Mean distance of pixel i to pixel i - back of the line, over a spread sample of i.
double Guesser::MeanDistance(std::uint64_t back) {
  const std::vector<std::uint32_t>& p = line_.argb;
  if (p.size() <= back) return 1e9;
  const std::uint64_t pairs = p.size() - back;
  const std::uint64_t step = std::max<std::uint64_t>(1, pairs / kSamples);
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
  for (std::uint64_t i = back; i < p.size(); i += step, ++count) sum += Distance(p[i], p[i - back]);
  compared_ += count;
  return static_cast<double>(sum) / static_cast<double>(count);
}

// Keeps the kFinalists candidates whose rows are most alike on a short sample, in the
// candidates' order (ties go as in a score in full). Each sampled pixel is compared with
// the pixels one candidate width above it, which lie side by side in the line.
void Guesser::Shortlist() {
  if (widths_.size() <= kScoredInFull) return;
  const std::vector<std::uint32_t>& p = line_.argb;
  const std::uint64_t widest = *std::max_element(widths_.begin(), widths_.end());
  if (widest >= p.size()) return;
  const std::uint64_t step = std::max<std::uint64_t>(1, (p.size() - widest) / kShortSamples);
  sums_.assign(widths_.size(), 0);
  std::uint64_t samples = 0;
  for (std::uint64_t i = widest; i < p.size() && samples < kShortSamples; i += step, ++samples) {
    for (std::size_t c = 0; c < widths_.size(); ++c) sums_[c] += Distance(p[i], p[i - widths_[c]]);
  }
  compared_ += samples * widths_.size();
  order_.resize(widths_.size());
  std::iota(order_.begin(), order_.end(), 0u);
  const auto moreAlike = [this](std::uint32_t a, std::uint32_t b) {
    return sums_[a] != sums_[b] ? sums_[a] < sums_[b] : a < b;
  };
  std::nth_element(order_.begin(), order_.begin() + kFinalists, order_.end(), moreAlike);
  order_.resize(kFinalists);
  std::sort(order_.begin(), order_.end());
  // order_[k] >= k: each finalist moves to the front over a candidate already passed.
  for (std::size_t k = 0; k < kFinalists; ++k) widths_[k] = widths_[order_[k]];
  widths_.resize(kFinalists);
}

double Guesser::Horizontal() { return MeanDistance(1); }

// Neighbouring pixels of a display picture of this size, to the right and below, each pair
// of a spread sample; the value of a pixel looked up where it lies, the rows padded to
// whole bytes or in pages of 8.
Guesser::Smoothness Guesser::DisplayScore(std::span<const std::uint8_t> bytes, const PixelFormat& f,
                                          DisplaySize size) {
  std::array<std::uint32_t, 16> colours{};
  const std::uint32_t values = 1u << std::min<std::uint32_t>(f.bitsPerPixel, 4);
  for (std::uint32_t v = 0; v < values; ++v) colours[v] = ColourOfValue(f, v);
  const std::uint64_t rowBytes = RowBytes(f, size.width, 0, 1);
  const std::uint32_t bits = f.bitsPerPixel;
  const auto colourAt = [&](std::uint32_t x, std::uint32_t y) {
    std::uint64_t at = 0;
    std::uint32_t value = 0;
    if (f.kind == PixelKind::Pages) {
      at = std::uint64_t{y / 8} * size.width + x;
      value = at < bytes.size() ? std::uint32_t{bytes[static_cast<std::size_t>(at)]} >> (y % 8) & 1u : 0u;
    } else {
      const std::uint64_t bit = std::uint64_t{x} * bits;
      at = y * rowBytes + bit / 8;
      const std::uint32_t byte = at < bytes.size() ? bytes[static_cast<std::size_t>(at)] : 0u;
      const auto inByte = static_cast<std::uint32_t>(bit % 8);
      value = byte >> (f.msbFirst ? 8 - bits - inByte : inByte) & (values - 1);
    }
    return colours[value & (values - 1)];
  };
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
  const std::uint64_t step = std::max<std::uint64_t>(1, pixels / kSamples);
  const std::uint64_t apart = pixels / 3 + 1;  // an unrelated pixel, as in Unfolded
  std::uint64_t across = 0, down = 0, unrelated = 0, acrossCount = 0, downCount = 0, count = 0;
  for (std::uint64_t i = 0; i < pixels; i += step, ++count) {
    const auto x = static_cast<std::uint32_t>(i % size.width);
    const auto y = static_cast<std::uint32_t>(i / size.width);
    const std::uint32_t here = colourAt(x, y);
    if (x + 1 < size.width) {
      across += Distance(here, colourAt(x + 1, y));
      ++acrossCount;
    }
    if (y + 1 < size.height) {
      down += Distance(here, colourAt(x, y + 1));
      ++downCount;
    }
    const std::uint64_t j = (i + apart) % pixels;
    unrelated += Distance(here, colourAt(static_cast<std::uint32_t>(j % size.width), static_cast<std::uint32_t>(j / size.width)));
  }
  compared_ += acrossCount + downCount + count;
  if (acrossCount == 0 || downCount == 0) return {1e9, 1e9};
  const double score = static_cast<double>(across) / static_cast<double>(acrossCount) +
                       static_cast<double>(down) / static_cast<double>(downCount);
  return {score, DisplayLikeness(score, static_cast<double>(unrelated) / static_cast<double>(count))};
}

// The smoothest display size of the format, where the array's length is one. A 1-bit
// picture is also scored by the share of set bits of neighbouring bytes, as a dithered
// one is smooth only in that: it is as alike as the more alike of the two.
std::optional<GuessedReading> Guesser::GuessDisplay(std::span<const std::uint8_t> bytes, const PixelFormat& f) {
  DisplayCandidates(f, bytes.size(), sizes_);
  if (sizes_.empty()) return std::nullopt;
  const Units u = UnitsOf(f);
  const bool oneBit = u.across != 1 || u.down != 1;
  double horizontal = 0;
  double unrelated = 0;
  if (oneBit) {
    ShareOfSetBits(bytes);
    horizontal = Horizontal();
    unrelated = MeanDistance(bytes.size() / 3 + 1);
  }
  std::optional<GuessedReading> best;
  for (const DisplaySize size : sizes_) {
    Smoothness s = DisplayScore(bytes, f, size);
    if (oneBit) {
      const std::uint64_t unitsARow = f.kind == PixelKind::Pages ? size.width : RowBytes(f, size.width, 0, 1);
      const double shares = Score(static_cast<std::uint32_t>(unitsARow), horizontal);
      if (DisplayLikeness(shares, unrelated) < s.likeness) s = {shares, DisplayLikeness(shares, unrelated)};
    }
    if (!best || s.likeness < best->likeness) best = GuessedReading{f, size.width, size.height, s.score, s.likeness};
  }
  return best;
}

double Guesser::Score(std::uint32_t width, double horizontal) { return horizontal + MeanDistance(width); }

double Guesser::Likeness(double score, double unrelated) {
  if (unrelated > 0) return score / unrelated;
  return score > 0 ? 1e9 : 0;
}

// A display reading of one colour throughout (a black/white picture read in a set whose
// other values all show black) is no picture: it never wins.
double Guesser::DisplayLikeness(double score, double unrelated) { return unrelated > 0 ? score / unrelated : 1e9; }

std::optional<GuessedReading> Guesser::Guess(std::span<const std::uint8_t> bytes, std::span<const PixelFormat> formats,
                                             std::uint32_t width) {
  std::optional<GuessedReading> best;
  std::optional<GuessedReading> bestDisplay;
  compared_ = 0;
  const std::uint32_t constant = formats.size() > 1 ? ConstantByte(bytes) : kNoPosition;
  for (const PixelFormat& format : formats) {
    if (formats.size() > 1 && IsDisplayFormat(format)) {
      // Among others a display format is tried at the display sizes alone, and not where
      // one byte of every 4 never changes: that is 32-bit pixels' alpha or padding, which
      // read below a byte makes runs of one colour.
      if (width != 0 || constant != kNoPosition) continue;
      const auto display = GuessDisplay(bytes, format);
      if (display && (!bestDisplay || display->likeness < bestDisplay->likeness)) bestDisplay = display;
      continue;
    }
    // A constant byte read as a colour makes a flat, smooth, wrong picture.
    const std::uint32_t spare = SpareByte(format);
    if (constant != kNoPosition && spare != kNoPosition && spare != constant) continue;
    const Units u = UnitsOf(format);
    const std::uint64_t bits = std::uint64_t{bytes.size()} * 8u;
    const bool byBytes = u.across != 1 || u.down != 1;
    // Units of the line: pixels, or bytes for the 1-bit formats.
    const std::uint64_t pixels = byBytes ? bytes.size() : bits / format.bitsPerPixel;
    const bool whole = bits % format.bitsPerPixel == 0;
    if (pixels == 0 || bits / format.bitsPerPixel > kMaxDrawPixels || (!whole && formats.size() > 1)) continue;
    if (byBytes) {
      ShareOfSetBits(bytes);
    } else {
      Description line;
      line.width = static_cast<std::uint32_t>(pixels);
      line.height = 1;
      DecodePixels(bytes, format, line, line_);
    }
    const double horizontal = Horizontal();
    const std::uint32_t givenUnits = (width + u.across - 1) / u.across;
    Candidates(pixels, givenUnits, u, widths_);
    Shortlist();
    std::optional<std::uint32_t> chosen;
    double chosenScore = 0;
    for (const std::uint32_t w : widths_) {
      const double score = Score(w, horizontal);
      if (!chosen || score < chosenScore) {
        chosen = w;
        chosenScore = score;
      }
    }
    if (!chosen) continue;
    if (width == 0) {
      chosen = Unfolded(*chosen, pixels, format);
      chosenScore = Score(*chosen, horizontal);
    }
    if (!best || chosenScore < best->score) {
      const std::uint64_t rows = std::max<std::uint64_t>(1, pixels / *chosen) * u.down;
      const std::uint64_t across = width != 0 ? width : std::uint64_t{*chosen} * u.across;
      best = GuessedReading{format, static_cast<std::uint32_t>(across),
                            static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, UINT32_MAX)), chosenScore,
                            Likeness(chosenScore, MeanDistance(pixels / 3 + 1))};
    }
  }
  // The colours of a display format's set lie closer together or further apart than those
  // of other formats: it is weighed against them by how much more alike its neighbours
  // are than unrelated pixels. A textured picture (granite) is hardly smoother in one
  // reading than in another: a display reading must show a picture of areas, its
  // neighbours on the whole at most half as different as unrelated pixels.
  if (bestDisplay && bestDisplay->likeness < kMostDisplayLikeness && (!best || bestDisplay->likeness < best->likeness)) {
    return bestDisplay;
  }
  return best;
}

}  // namespace bq::foreign
