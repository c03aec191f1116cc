#include "Quantize.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace bq {

namespace {

// The colour the drawing shows for a word, as three 8-bit channels.
std::array<int, 3> Shown(Color16 word) {
  const ColorEntry e = Color16ToEntry(word);
  return {e.red, e.green, e.blue};
}

Color16 WordOf(int red, int green, int blue) {
  const auto channel = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return RoundTo16(Argb{channel(red) << 16 | channel(green) << 8 | channel(blue)});
}

struct Entry {
  Color16 word;
  std::uint32_t count;
  std::array<int, 3> shown;
};

struct BoxShape {
  int axis = 0;
  int range = 0;
  std::uint64_t pixels = 0;
};

struct Box {
  std::size_t begin;
  std::size_t end;
};

BoxShape ShapeOf(const std::vector<Entry>& entries, Box box) {
  std::array<int, 3> low{255, 255, 255};
  std::array<int, 3> high{0, 0, 0};
  BoxShape shape;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], entries[i].shown[c]);
      high[c] = std::max(high[c], entries[i].shown[c]);
    }
    shape.pixels += entries[i].count;
  }
  for (int c = 0; c < 3; ++c) {
    const int range = high[static_cast<std::size_t>(c)] - low[static_cast<std::size_t>(c)];
    if (range > shape.range) {
      shape.range = range;
      shape.axis = c;
    }
  }
  return shape;
}

// The box to cut next: of those with more than one colour, the one whose longest side
// times its pixel count is largest, so that big and much-used boxes are cut first. Each
// box's shape is known from when it was made.
std::optional<std::size_t> BoxToCut(const std::vector<Box>& boxes, const std::vector<BoxShape>& shapes) {
  std::optional<std::size_t> best;
  std::uint64_t bestScore = 0;
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    if (boxes[b].end - boxes[b].begin < 2) continue;
    const BoxShape& shape = shapes[b];
    const std::uint64_t score = static_cast<std::uint64_t>(shape.range) * shape.pixels;
    if (!best || score > bestScore) {
      best = b;
      bestScore = score;
    }
  }
  return best;
}

// Sorts the box along its longest side and cuts it where half of its pixels lie on
// either side; each half keeps at least one colour.
std::pair<Box, Box> Cut(std::vector<Entry>& entries, Box box, const BoxShape& shape) {
  const auto axis = static_cast<std::size_t>(shape.axis);
  const auto first = entries.begin() + static_cast<std::ptrdiff_t>(box.begin);
  const auto last = entries.begin() + static_cast<std::ptrdiff_t>(box.end);
  std::sort(first, last, [axis](const Entry& a, const Entry& b) {
    return a.shown[axis] != b.shown[axis] ? a.shown[axis] < b.shown[axis] : a.word < b.word;
  });
  std::uint64_t below = 0;
  std::size_t cut = box.begin + 1;
  for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
    below += entries[i].count;
    cut = i + 1;
    if (2 * below >= shape.pixels) break;
  }
  return {Box{box.begin, cut}, Box{cut, box.end}};
}

Color16 MeanOf(const std::vector<Entry>& entries, Box box) {
  std::array<std::uint64_t, 3> sum{};
  std::uint64_t pixels = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (std::size_t c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(entries[i].shown[c]) * entries[i].count;
    pixels += entries[i].count;
  }
  const auto mean = [&](std::size_t c) { return static_cast<int>((sum[c] + pixels / 2) / pixels); };
  return WordOf(mean(0), mean(1), mean(2));
}

// The squared distance of two shown colours, summed channel by channel only while it is
// below `bound`: a colour already as far away as the best one found cannot win, and most
// are out of the running after the first or second channel.
std::int64_t DistanceBelow(const std::array<int, 3>& a, const std::array<int, 3>& b, std::int64_t bound) {
  std::int64_t d = 0;
  for (std::size_t c = 0; c < 3 && d < bound; ++c) d += std::int64_t{a[c] - b[c]} * (a[c] - b[c]);
  return d;
}

}  // namespace

std::vector<Color16> MedianCut(std::span<const std::uint32_t> counts, std::span<const Color16> words, int maxColors) {
  if (counts.size() != 65536) throw std::invalid_argument("counts need one entry per colour word");
  if (maxColors < 1) throw std::invalid_argument("at least one colour");
  std::vector<Entry> entries;
  entries.reserve(words.size());
  for (const Color16 w : words) {
    if (counts[w] == 0) throw std::invalid_argument("a word without pixels");
    entries.push_back({w, counts[w], Shown(w)});
  }
  if (entries.empty()) return {};
  // In order of the words, as if the table had been read from its start; each cut sorts
  // its box completely anyway.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.word < b.word; });
  std::vector<Box> boxes{{0, entries.size()}};
  std::vector<BoxShape> shapes{ShapeOf(entries, boxes.front())};
  while (boxes.size() < static_cast<std::size_t>(maxColors)) {
    const std::optional<std::size_t> b = BoxToCut(boxes, shapes);
    if (!b) break;
    const auto [low, high] = Cut(entries, boxes[*b], shapes[*b]);
    boxes[*b] = low;
    shapes[*b] = ShapeOf(entries, low);
    boxes.push_back(high);
    shapes.push_back(ShapeOf(entries, high));
  }
  std::vector<Color16> palette;
  for (const Box& box : boxes) {
    // A box of one colour keeps it exactly; means of different boxes may round alike.
    const Color16 word = box.end - box.begin == 1 ? entries[box.begin].word : MeanOf(entries, box);
    if (std::find(palette.begin(), palette.end(), word) == palette.end()) palette.push_back(word);
  }
  return palette;
}

void NearestColor::SetPalette(std::span<const Color16> palette) {
  if (palette.empty()) throw std::invalid_argument("empty palette");
  if (palette.size() > 32768) throw std::invalid_argument("palette too long");
  known_.Forget();
  palette_.assign(palette.begin(), palette.end());
  shown_.clear();
  for (const Color16 word : palette_) shown_.push_back(Shown(word));
}

std::int16_t NearestColor::Remember(Color16 word) {
  const std::int16_t index = IndexOf(word);
  known_.Set(word, index);
  return index;
}

std::int16_t NearestColor::IndexOf(Color16 word) const {
  if (palette_.empty()) throw std::logic_error("no palette yet");
  const std::array<int, 3> shown = Shown(word);
  std::size_t index = 0;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const std::int64_t d = DistanceBelow(shown, shown_[i], best);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return static_cast<std::int16_t>(index);
}

void DitherToPalette(std::span<Color16> words, std::span<const std::uint8_t> keep, int width,
                     NearestColor& nearest) {
  if (width <= 0 || words.size() % static_cast<std::size_t>(width) != 0) {
    throw std::invalid_argument("words do not fill whole rows");
  }
  const auto w = static_cast<std::size_t>(width);
  // Errors in 16ths of a channel step, for this row and the next, with a spare column on
  // either side so that the neighbours of the edge pixels need no test.
  std::vector<std::array<int, 3>> here(w + 2), below(w + 2);
  for (std::size_t start = 0; start < words.size(); start += w) {
    std::fill(below.begin(), below.end(), std::array<int, 3>{});
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t i = start + x;
      if (!keep.empty() && keep[i] != 0) continue;
      const std::array<int, 3> shown = Shown(words[i]);
      std::array<int, 3> wanted{};
      for (std::size_t c = 0; c < 3; ++c) wanted[c] = shown[c] + here[x + 1][c] / 16;
      words[i] = nearest(WordOf(wanted[0], wanted[1], wanted[2]));
      const std::array<int, 3> got = Shown(words[i]);
      for (std::size_t c = 0; c < 3; ++c) {
        const int error = std::clamp(wanted[c], 0, 255) - got[c];
        here[x + 2][c] += error * 7;
        below[x][c] += error * 3;
        below[x + 1][c] += error * 5;
        below[x + 2][c] += error * 1;
      }
    }
    std::swap(here, below);
  }
}

}  // namespace bq
