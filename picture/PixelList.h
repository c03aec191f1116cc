#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PictureState.h"

namespace bq {

// Fills PixelList with one entry per pixel in row order, walking the pixel colour
// stream as the drawing does, and returns the number of entries filled. A picture
// larger than the list lists its first kPixelListCapacity pixels. Every entry from the
// count on is zero afterwards.
std::int32_t ListPixels(PictureState& s);

// The text of a row of the list: "X:Y = index", or "X:Y = H" for a pixel of the key
// colour. Made without allocating, as a listing asks for up to 2,097,152 of them.
class RowText {
 public:
  explicit RowText(const PixelEntry& e);
  std::string_view View() const { return {chars_.data(), size_}; }

 private:
  std::array<char, 32> chars_{};  // room for any two 32-bit numbers and an index
  std::size_t size_ = 0;
};

}  // namespace bq
