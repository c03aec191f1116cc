#pragma once
// Stretches of equal palette indexes, which both the choice of a coding and the coding
// itself walk: a picture of flat areas is mostly long stretches.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace bq {

// The end of the stretch of equal indexes that starts at `start` (< indexes.size()):
// the first position after it holding another index, or the end. Eight indexes are
// compared at a time.
inline std::size_t StretchEnd(std::span<const std::uint8_t> indexes, std::size_t start) {
  const std::uint8_t index = indexes[start];
  const std::uint64_t same = 0x0101010101010101ull * index;
  std::size_t end = start + 1;
  while (end + 8 <= indexes.size()) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, indexes.data() + end, sizeof eight);
    const std::uint64_t differ = eight ^ same;
    if (differ != 0) {
      // Memory order is the lowest byte first on a little-endian machine.
      if constexpr (std::endian::native == std::endian::little) {
        return end + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
      } else {
        return end + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
      }
    }
    end += 8;
  }
  while (end < indexes.size() && indexes[end] == index) ++end;
  return end;
}

}  // namespace bq
