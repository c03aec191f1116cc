#pragma once
// Fewer colours for the coded form: a median cut over the colour words of a picture, the
// nearest colour of the cut for a word, and Floyd-Steinberg error diffusion.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Convert.h"
#include "WordTable.h"

namespace bq {

// counts: how many pixels have each of the 65536 colour words; words: those whose count
// is not 0, each once, in any order. The result holds at most maxColors distinct colour
// words (maxColors >= 1), one per box of the cut: the box's mean colour rounded to the
// nearest colour word. A picture of at most maxColors colour words keeps exactly its own.
std::vector<Color16> MedianCut(std::span<const std::uint32_t> counts, std::span<const Color16> words, int maxColors);

// The palette colour nearest to a colour word, by the squared distance of the colours
// the drawing shows; of equal ones the first. Remembers each answer until the palette
// changes; one NearestColor serves picture after picture, its table of 65,536 answers
// made once and cleared only where it was written.
class NearestColor {
 public:
  NearestColor() = default;
  explicit NearestColor(const std::vector<Color16>& palette) { SetPalette(palette); }
  // Another palette of 1 to 32768 colours; the answers for the one before are forgotten.
  void SetPalette(std::span<const Color16> palette);
  Color16 operator()(Color16 word) {
    if (!known_.Made()) known_.Make();
    const std::int16_t known = known_[word];
    return palette_[static_cast<std::size_t>(known >= 0 ? known : Remember(word))];
  }
  // The same without remembering, for a caller that asks once per word.
  Color16 Of(Color16 word) const { return palette_[static_cast<std::size_t>(IndexOf(word))]; }

 private:
  std::int16_t IndexOf(Color16 word) const;
  // The index of a word not asked before, remembered. Kept out of the loops that ask: a
  // new word is the rare case, and inlined there its store made every word keep the
  // address of its entry.
  [[gnu::noinline]] std::int16_t Remember(Color16 word);

  std::vector<Color16> palette_;
  std::vector<std::array<int, 3>> shown_;  // the colours the drawing shows for the palette
  // Per colour word: the palette index, or -1; made when first asked.
  WordTable<std::int16_t, -1> known_;
};

// Every word whose keep flag is 0 becomes a palette colour, with Floyd-Steinberg error
// diffusion over a width-wide picture: what each pixel loses to the palette is handed on
// to its neighbours to the right and below. Pixels whose keep flag is set (none for an
// empty keep) stay as they are and neither take nor hand on any error. A picture that
// has only palette colours comes out unchanged.
void DitherToPalette(std::span<Color16> words, std::span<const std::uint8_t> keep, int width,
                     NearestColor& nearest);

}  // namespace bq
