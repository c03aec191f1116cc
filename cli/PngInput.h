#pragma once
// PNG input read without Qt: libspng decodes a PNG of up to 8 bits per sample about
// twice as fast as Qt's reader, and the command skips Qt's search for image plugins.
// The words are exactly those Qt gives for the same file; whatever this reader leaves
// (not a PNG, 16-bit samples, damage, a picture beyond the limits) is read by Qt.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Encoder.h"

namespace bq::cli {

// True when the bytes begin with the PNG signature.
bool IsPng(std::span<const unsigned char> bytes);

// A decoded picture; its words are not set to zero before the decoder writes them.
struct DecodedPng {
  int Width = 0;
  int Height = 0;
  std::unique_ptr<std::uint32_t[]> Pixels;

  ArgbView View() const {
    return {Width, Height, {Pixels.get(), static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)}};
  }
};

// The picture as non-premultiplied 0xAARRGGBB words, a tRNS colour or palette alpha
// applied, no gamma; nullopt where Qt is to read it instead.
std::optional<DecodedPng> DecodePng(std::span<const unsigned char> bytes);

// The same for a file; nullopt also for a file that cannot be read (Qt then reads it
// and words its error).
std::optional<DecodedPng> DecodePngFile(const std::string& path);

}  // namespace bq::cli
