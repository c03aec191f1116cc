#pragma once
// Guessing what an array that states nothing holds: its width from the element count and,
// unless the format is given, its byte and channel order, by how alike neighbouring rows
// and pixels of each reading are (natural pictures are smooth, wrong readings are not).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Foreign.h"
#include "PixelFormats.h"

namespace bq::foreign {

struct GuessedReading {
  PixelFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double score = 0;  // mean difference of neighbouring pixels, smaller is smoother
};

// The formats tried for an array of `elementBytes`-byte elements (1 also for strings).
std::vector<PixelFormat> GuessFormats(std::uint32_t elementBytes);

class Guesser {
 public:
  // The smoothest reading of `bytes` among `formats` (the one format when it is given),
  // with `width` when it is not 0. Nothing when the bytes hold no whole pixel.
  std::optional<GuessedReading> Guess(std::span<const std::uint8_t> bytes, std::span<const PixelFormat> formats,
                                      std::uint32_t width);

  // The pairs of neighbouring pixels the last guess compared: its work beside decoding.
  std::uint64_t ComparedPairs() const { return compared_; }

 private:
  double MeanDistance(std::uint64_t back);
  double Score(std::uint32_t width, double horizontal);
  double Horizontal();
  std::uint32_t Unfolded(std::uint32_t width, std::uint64_t pixels, const PixelFormat& format);
  void ShareOfSetBits(std::span<const std::uint8_t> bytes);
  std::vector<std::uint32_t> widths_;  // the candidates of one format
  DecodedPicture line_;                // the bytes read as one long row
  std::uint64_t compared_ = 0;
};

}  // namespace bq::foreign
