#pragma once
// The text of one row of the pixel list view.
#include <QString>
#include <cstdint>

#include "PictureState.h"

namespace bq {

// "X:Y = " and the palette index, or "H" for a pixel of the key colour: "12:3 = 7".
QString PixelRowText(const PixelEntry& e);

// A foreign picture's row: "X:Y = " and the stored value as the layout holds it, "3:0 = $F800".
QString ForeignRowText(std::uint32_t x, std::uint32_t y, std::uint32_t value, std::uint32_t digits);

}  // namespace bq
