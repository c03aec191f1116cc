#pragma once
// A picture brought to fewer colours than it has, for the formats that store a palette
// index or a level per pixel: a palette and one index a pixel come out, the pixels mapped
// with the dither the user chose.
//
//   palette  the picture's own colours when they fit (exactly, alpha too); else the native
//            encoder's median cut over the opaque pixels' colour words, and one transparent
//            entry when pixels below half opacity are there (those keep no colour)
//   levels   grey or alpha levels of 1 to 8 bits, the index being the level, through the
//            pixel writer: the same levels and dither as the formats of the pixel table
#include <cstdint>
#include <span>
#include <vector>

#include "Quantize.h"
#include "WordTable.h"
#include "WritePixels.h"

namespace bq::foreign {

struct Reduced {
  std::vector<std::uint32_t> palette;  // $AARRGGBB, at most the number asked for
  std::vector<std::uint8_t> indexes;   // one a pixel, in row order, each below palette.size()
};

// What the levels are taken from.
enum class LevelsOf : std::uint8_t { Grey, Alpha };

// One reduction serves picture after picture: its tables of one entry per colour word are
// made once, its buffers kept.
class ColourReduction {
 public:
  // At most `colours` (2 to 256) palette entries.
  const Reduced& ToPalette(const ArgbPixels& picture, std::size_t colours, Dither dither);
  // Levels of `bits` (1, 2, 4 or 8) bits: palette entry i is the level i widened to 8 bits,
  // as grey (opaque) or as the alpha of black.
  const Reduced& ToLevels(const ArgbPixels& picture, std::uint32_t bits, LevelsOf of, Dither dither);

 private:
  bool TakeExactColours(const ArgbPixels& picture, std::size_t colours);
  void MedianCutPalette(const ArgbPixels& picture, std::size_t colours);
  void MapToPalette(const ArgbPixels& picture, Dither dither);
  std::uint8_t IndexOfWord(Color16 word);

  Reduced reduced_;
  WordTable<std::uint32_t, 0> counts_;       // opaque pixels per colour word
  WordTable<std::int16_t, -1> indexOfWord_;  // a palette word's index
  NearestColor nearest_;
  std::vector<Color16> words_;  // the palette's colour words, without the transparent entry
  CarriedErrors errors_;
  std::vector<std::uint32_t> levelSource_;
  PixelWriter levels_;
};

}  // namespace bq::foreign
