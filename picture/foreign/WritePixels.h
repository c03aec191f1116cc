#pragma once
// The way out of a picture into a row of the pixel format table: its colours brought to
// the levels the format keeps (nearest level, or dithered), and the levels packed into the
// bytes DecodePixels reads back. What the reader shows of the bytes is kept beside them, so
// that a caller can say which pixels were written.
#include <cstdint>
#include <span>
#include <vector>

#include "PixelFormats.h"

namespace bq::foreign {

enum class Dither : std::uint8_t {
  None,            // each channel to its nearest level; 1 bit thresholds at mid-grey
  FloydSteinberg,  // the error to the right and the row below: 7, 3, 5, 1 sixteenths
  Atkinson,        // six eighths of the error to six neighbours, the rest dropped
  Bayer,           // an 8 x 8 threshold pattern added before the nearest level
};

// A picture of non-premultiplied 0xAARRGGBB pixels in row order.
struct ArgbPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint32_t> argb;
};

// The grey level of a colour as ffmpeg's gray writes it (BT.601 weights, rounded).
constexpr std::uint32_t GreyLevel(std::uint32_t argb) {
  const std::uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
  return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

// Brings pictures to formats of the table (kinds Rgb, Gray, Pages, and Panel: the nearest
// colour of the set) and packs them. One writer serves many pictures: its buffers are kept
// between them.
class PixelWriter {
 public:
  // Reduces and packs the picture; alpha is kept where the format has it, and dropped (the
  // pixels taken as opaque) where it has none: the caller settles transparency before.
  void Write(const ArgbPixels& picture, const PixelFormat& format, Dither dither);

  // The bytes: rows padded to whole bytes (whole blocks), or pages of 8 rows.
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  // Each pixel as the reader shows the bytes.
  std::span<const std::uint32_t> Shown() const { return shown_; }

 private:
  void Reduce(const ArgbPixels& picture, const PixelFormat& format, Dither dither);
  void Pack(const PixelFormat& format, std::uint32_t width, std::uint32_t height);

  std::vector<std::uint32_t> values_;  // each pixel's value in the format
  std::vector<std::uint32_t> shown_;
  std::vector<std::int32_t> errors_;   // three rows of four channels' carried errors
  std::vector<std::uint8_t> bytes_;
};

}  // namespace bq::foreign
