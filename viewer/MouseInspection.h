#pragma once
// The pieces of the mouse reports and of the zoom step that need no window.
#include <QString>
#include <cstdint>
#include <vector>

#include "PictureState.h"

namespace bq {

// The first of the picture's own palette entries (0 to PalCount - 1, at most 256) whose
// colour value is c, or -1.
int FindPaletteEntry(const PictureState& picture, std::uint32_t c);

// " Palette[i]" for the first entry of colour c, " Palette: fehlt" when none has it.
QString PaletteText(const PictureState& picture, std::uint32_t c);

// The same for a foreign picture's strip colours ($00RRGGBB each).
QString StripText(const std::vector<std::uint32_t>& strip, std::uint32_t c);

// " R:r G:g B:b" of a colour value, red in the low byte.
QString ComponentText(std::uint32_t c);

// f with one decimal and "." whatever the locale, the exact value of f rounded half
// away from zero: 1.25 gives "1.3", 1.125 "1.1", -0.04 "-0.0".
QString FactorText(float f);

// x rounded to the nearest integer, a half to the even one (62.5 gives 62), clamped
// to the range of 32-bit integers.
std::int32_t RoundHalfEven(double x);

}  // namespace bq
