#pragma once
// The text of one row of the pixel list view.
#include <QString>

#include "PictureState.h"

namespace bq {

// "X:Y = " and the palette index, or "H" for a pixel of the key colour: "12:3 = 7".
QString PixelRowText(const PixelEntry& e);

}  // namespace bq
