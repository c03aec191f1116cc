#pragma once
#include <cstdint>

#include "PictureState.h"

namespace bq {

// Fills PixelList with one entry per pixel in row order, walking the pixel colour
// stream as the drawing does, and returns the number of entries filled. A picture
// larger than the list lists its first kPixelListCapacity pixels. Every entry from the
// count on is zero afterwards.
std::int32_t ListPixels(PictureState& s);

}  // namespace bq
