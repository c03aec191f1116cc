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

// Where an error-diffusing dither hands a pixel's error on: to the pixel dx to the right
// (negative: left) and dy rows below, `weight` parts of `parts`.
struct Spread {
  int dx, dy, weight;
};
struct DiffusionKernel {
  std::span<const Spread> spread;  // empty for a dither that does not diffuse
  int parts = 1;
};

// The errors a diffusing dither carries to pixels not reached yet, for pictures taken row
// by row from the top, each row from the left: three rows (the current one and the two
// below), two pixels of margin either side, a number of channels each.
class CarriedErrors {
 public:
  // A picture of rows `width` long; nothing is carried for a dither that does not diffuse.
  void Start(Dither dither, std::uint32_t width, std::size_t channels);
  bool Diffusing() const { return !kernel_.spread.empty(); }
  // The error handed to the pixel's channel; its cell is emptied for the row that takes it
  // next. A pixel that keeps its colour takes its error too, and drops it.
  std::int32_t Take(std::uint32_t x, std::uint32_t y, std::size_t channel) {
    std::int32_t& cell = At(x, y, channel);
    const std::int32_t error = cell / kernel_.parts;
    cell = 0;
    return error;
  }
  // The error `left` of the pixel's channel handed on to its neighbours within the row.
  void Hand(std::uint32_t x, std::uint32_t y, std::size_t channel, std::int32_t left) {
    for (const Spread& s : kernel_.spread) {
      const std::int64_t nx = std::int64_t{x} + s.dx;
      if (nx < 0 || nx >= width_) continue;
      At(static_cast<std::uint32_t>(nx), y + static_cast<std::uint32_t>(s.dy), channel) += left * s.weight;
    }
  }

 private:
  std::int32_t& At(std::uint32_t x, std::uint32_t y, std::size_t channel) {
    return cells_[((y % 3) * (std::size_t{width_} + 4) + x + 2) * channels_ + channel];
  }

  DiffusionKernel kernel_;
  std::uint32_t width_ = 0;
  std::size_t channels_ = 1;
  std::vector<std::int32_t> cells_;  // in parts of the kernel
};

// Bayer's 8 x 8 threshold of a pixel, 0 to 63: each value once in a tile, neighbours far apart.
std::uint32_t BayerThreshold(std::uint32_t x, std::uint32_t y);

// What the Bayer threshold adds to a value before the nearest level is taken, where
// neighbouring levels lie `step` apart: from just above -step/2 to just below step/2.
constexpr std::int32_t BayerOffset(std::uint32_t threshold, std::int32_t step) {
  return ((2 * static_cast<std::int32_t>(threshold) + 1) * step) / 128 - step / 2;
}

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
  CarriedErrors errors_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace bq::foreign
