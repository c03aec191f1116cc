#pragma once
// What the damage check promises for any file, checked against the read and against the
// decoding of the drawing, counted here pixel by pixel on its own.
#include <cstdint>
#include <span>
#include <string>

#include "Damage.h"
#include "SourceReader.h"

namespace bq::fuzz {

// What the drawing's pass over every pixel meets, counted with the per-pixel stream.
struct DecodeFacts {
  std::uint64_t BeyondPalette = 0;  // coded pixels that show an entry at or above PalCount
  bool RunCut = false;              // the last run had pixels left after the last pixel
  std::uint64_t BytesTaken = 0;     // bytes of PixelBytes the pass took (it stops at the end)
};

// Runs the pass over a picture that is drawn (not empty, not too large to draw).
DecodeFacts DecodeFactsOf(PictureState& s);

// After a read with a report. Empty when every promise of the read's part holds.
std::string CheckDamageRead(const PictureState& s, const ReadOutcome& r, const DamageReport& d,
                            std::span<const std::uint8_t> input);

// After CheckPixelData; decoded is nullptr for a picture that is not drawn.
std::string CheckDamagePixels(const PictureState& s, const ReadOutcome& r, const DamageReport& d,
                              const DecodeFacts* decoded);

}  // namespace bq::fuzz
