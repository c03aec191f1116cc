#pragma once
// The one loaded picture: header, raw pixel data, palette, the state of the pixel
// colour stream and the pixel list. The program holds one instance with static
// storage; every operation takes it by reference so tests can use fresh ones.
#include <array>
#include <cstddef>
#include <cstdint>

#include "Convert.h"
#include "PictureFormat.h"

namespace bq {

inline constexpr std::size_t kPixelListCapacity = 2'097'152;
inline constexpr std::size_t kPaletteSize = 256;

struct PixelEntry {
  Color16 Color = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint8_t PalIndex = 0;
  std::uint8_t Flags = 0;  // kFlagPaletted | kFlagKeyColor
  friend constexpr bool operator==(const PixelEntry&, const PixelEntry&) = default;
};

inline constexpr std::uint8_t kFlagPaletted = 1;
inline constexpr std::uint8_t kFlagKeyColor = 2;

struct PictureState {
  // Header words of the file. Format 0: plain data, one Color16 per pixel; otherwise
  // coded data with a palette, high byte bits per code, low byte the largest index code.
  std::uint16_t Format = 0;
  std::uint16_t KeyColor = 0;
  std::uint16_t PicWidth = 0;
  std::uint16_t PicHeight = 0;
  std::uint16_t PalCount = 0;

  std::array<std::uint8_t, kPixelBytesCapacity> PixelBytes{};
  std::array<ColorEntry, kPaletteSize> Palette{};
  std::array<PixelEntry, kPixelListCapacity> PixelList{};

  // Parameters of the coded data, set by the reader at every load.
  std::int32_t CodeBits = 0;
  std::uint32_t CodeMask = 0;
  std::int32_t ColorCount = 0;

  // Decoder state of the pixel colour stream, reset by every pass.
  std::uint32_t BitBuffer = 0;
  std::int32_t BitCount = 0;
  std::uint32_t ReadPos = 0;
  std::int32_t LastIndex = 0;
  std::int32_t RunLeft = 0;

  // How many bytes of PixelBytes and entries of PixelList may be non-zero, so that a
  // load or a listing clears only what an earlier one wrote.
  std::uint32_t PixelBytesUsed = 0;
  std::uint32_t PixelListUsed = 0;
};

// Sets CodeBits, CodeMask and ColorCount from the state's Format.
constexpr void SetCodeParameters(PictureState& s) {
  const CodeParameters p = CodeParametersOf(s.Format);
  s.CodeBits = p.CodeBits;
  s.CodeMask = p.CodeMask;
  s.ColorCount = p.ColorCount;
}

// Number of pixels of the picture, without overflow for any header.
constexpr std::uint64_t PixelCount(const PictureState& s) {
  return std::uint64_t{s.PicWidth} * s.PicHeight;
}

constexpr bool FitsDrawing(const PictureState& s) { return PixelCount(s) <= kMaxDrawPixels; }

}  // namespace bq
