#pragma once
// Fewer colours for the coded form: a median cut over the colour words of a picture, the
// nearest colour of the cut for a word, and Floyd-Steinberg error diffusion.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Convert.h"

namespace bq {

// counts: how many pixels have each of the 65536 colour words. The result holds at most
// maxColors distinct colour words (maxColors >= 1), one per box of the cut: the box's
// mean colour rounded to the nearest colour word. A picture of at most maxColors colour
// words keeps exactly its own.
std::vector<Color16> MedianCut(std::span<const std::uint32_t> counts, int maxColors);

// The palette colour nearest to a colour word, by the squared distance of the colours
// the drawing shows; of equal ones the first. Remembers each answer.
class NearestColor {
 public:
  explicit NearestColor(std::vector<Color16> palette);
  Color16 operator()(Color16 word) {
    if (known_.empty()) known_.assign(65536, -1);
    std::int16_t& index = known_[word];
    if (index < 0) index = IndexOf(word);
    return palette_[static_cast<std::size_t>(index)];
  }
  // The same without remembering, for a caller that asks once per word.
  Color16 Of(Color16 word) const { return palette_[static_cast<std::size_t>(IndexOf(word))]; }

 private:
  std::int16_t IndexOf(Color16 word) const;

  std::vector<Color16> palette_;
  std::vector<std::array<int, 3>> shown_;  // the colours the drawing shows for the palette
  std::vector<std::int16_t> known_;  // per colour word: the palette index, or -1; made when first asked
};

// Every word whose keep flag is 0 becomes a palette colour, with Floyd-Steinberg error
// diffusion over a width-wide picture: what each pixel loses to the palette is handed on
// to its neighbours to the right and below. Pixels whose keep flag is set (none for an
// empty keep) stay as they are and neither take nor hand on any error. A picture that
// has only palette colours comes out unchanged.
void DitherToPalette(std::span<Color16> words, std::span<const std::uint8_t> keep, int width,
                     NearestColor& nearest);

}  // namespace bq
