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

// The codes of coded pixel data, produced stretch by stretch for one code width and one
// largest index code: the writer emits them and the choice of a coding counts them, so
// that what a coding is said to cost is what its writing takes.
//
// A stretch takes an index code where the index in force changes, then run codes of up
// to the longest run, and a single pixel left over as an index code. Where no run code is
// left (the largest index code is the largest code), every pixel is an index code. Index
// 0 is in force when a pass starts, and with largest index code 0 the first pixel is
// yielded without any code.
class StretchCoder {
 public:
  // codeBits 1 to 8, colorCount (the largest index code) below 2^codeBits.
  StretchCoder(int codeBits, int colorCount)
      : colorCount_(static_cast<std::size_t>(colorCount)),
        longestRun_(static_cast<std::size_t>((1 << codeBits) - colorCount)), firstFree_(colorCount == 0) {}

  // The codes of `length` (>= 1) more pixels of `index`, each handed to the sink as
  // sink(code, times): `times` codes of that value in a row.
  template <class Sink>
  void Code(std::uint8_t index, std::size_t length, Sink&& sink) {
    if (firstFree_) {
      firstFree_ = false;
      --length;
    }
    if (index != lastIndex_ || longestRun_ < 2) {
      if (length == 0) return;
      sink(index, std::size_t{1});
      lastIndex_ = index;
      --length;
    }
    if (longestRun_ < 2) {
      if (length > 0) sink(index, length);
      return;
    }
    const std::size_t whole = length / longestRun_;
    const std::size_t rest = length % longestRun_;
    if (whole > 0) sink(RunCode(longestRun_), whole);
    if (rest >= 2) sink(RunCode(rest), std::size_t{1});
    if (rest == 1) sink(index, std::size_t{1});
  }

 private:
  // A run code k gives k - colorCount + 1 pixels of the index in force.
  std::uint8_t RunCode(std::size_t pixels) const { return static_cast<std::uint8_t>(colorCount_ + pixels - 1); }

  std::size_t colorCount_;
  std::size_t longestRun_;
  bool firstFree_;
  std::uint8_t lastIndex_ = 0;
};

// Every stretch of the indexes through the coder.
template <class Sink>
void CodeIndexes(std::span<const std::uint8_t> indexes, StretchCoder& coder, Sink&& sink) {
  for (std::size_t i = 0; i < indexes.size();) {
    const std::size_t end = StretchEnd(indexes, i);
    coder.Code(indexes[i], end - i, sink);
    i = end;
  }
}

}  // namespace bq
