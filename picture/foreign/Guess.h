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

struct DisplaySize {
  std::uint32_t width = 0, height = 0;
};

struct GuessedReading {
  PixelFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double score = 0;  // mean difference of neighbouring pixels, smaller is smoother
  double likeness = 0;  // the score against the mean difference of unrelated pixels
};

// Whether `other` reads a picture clearly smoother than `stated`, two readings of the same
// bytes in the two orders a layout leaves open (bytes of 16-bit colours, pixels of a byte).
// Only neighbours of a row whose pixels lie in different bytes change with the order, so
// only they are compared: `other` must differ at most half as much as `stated` there, over
// at least 64 such pairs. A picture too small to tell keeps the stated order.
bool ClearlySmoother(const DecodedPicture& other, const DecodedPicture& stated, std::uint32_t bitsPerPixel);

// The formats tried for an array of `elementBytes`-byte elements (1 also for strings).
std::vector<PixelFormat> GuessFormats(std::uint32_t elementBytes);

// The work of a guess, for each format tried on n pixels: one decoding of the bytes, then
// at most 16,384 pairs of pixels compared for each of at most 64 candidate widths; where
// there are more (every width around the square, when n has no divisor pair of a plausible
// shape: fewer than 4 sqrt(n) of them), 128 pairs for each and 16,384 for each of the 8
// most alike; and 16,384 for each of at most 10 other means (neighbours in a row, the
// chosen width again, the checks of a fold). So fewer than 512 sqrt(n) + 1,220,000
// pairs, whatever n's divisors: the work grows more slowly than the data.
//
// Among other formats, those below a byte (grey of 1, 2 and 4 bits, the e-paper colour
// sets, pages) are tried only at the sizes of displays and squares whose bytes are exactly
// the array's (rows padded to whole bytes): at most 17 sizes, each scored on a sample of at
// most 16,385 pixels (3 pairs each: the neighbours to the right and below, an unrelated
// pixel), for 1 bit 16,385 pairs of bytes more a size and 2 x 16,385 once; the bytes are
// not decoded as a whole. Their colours lie closer together or further apart than those of
// other formats, so a display reading is weighed against the others by how much more alike
// its neighbours are than unrelated pixels.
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
  void Shortlist();
  struct Smoothness {
    double score = 0;
    double likeness = 0;
  };
  static double Likeness(double score, double unrelated);
  static double DisplayLikeness(double score, double unrelated);
  Smoothness DisplayScore(std::span<const std::uint8_t> bytes, const PixelFormat& f, DisplaySize size);
  std::optional<GuessedReading> GuessDisplay(std::span<const std::uint8_t> bytes, const PixelFormat& f);
  std::vector<DisplaySize> sizes_;     // the display sizes of one format
  std::vector<std::uint32_t> widths_;  // the candidates of one format
  std::vector<std::uint64_t> sums_;    // their distances on a short sample
  std::vector<std::uint32_t> order_;   // their places, the most alike first
  DecodedPicture line_;                // the bytes read as one long row
  std::uint64_t compared_ = 0;
};

}  // namespace bq::foreign
