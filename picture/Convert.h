#pragma once
// The three forms of a colour and the conversions between them.
//
//   Color16     16-bit word as stored in the source file:
//               bits 0-4 red, 5-10 green, 11-15 blue ($001F is pure red).
//   ColorEntry  red, green, blue and an unused byte; as one 32-bit value $00BBGGRR.
//               Palette entries and the colours of the pixel stream take this form.
//   Rgb         24-bit colour value, red in bits 0-7, green 8-15, blue 16-23, top byte 0;
//               the form of drawn pixels and of fill colours. Images with 32-bit pixels
//               hold it as $AARRGGBB (ToArgb).
#include <cstdint>

namespace bq {

using Color16 = std::uint16_t;
using Rgb = std::uint32_t;

struct ColorEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t unused = 0;

  // The entry handed over as one 32-bit value, red in the low byte.
  constexpr std::uint32_t packed() const {
    return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16 |
           std::uint32_t{unused} << 24;
  }
  friend constexpr bool operator==(ColorEntry, ColorEntry) = default;
};

// The low bits of each component stay 0: $FFFF becomes (248, 252, 248).
constexpr ColorEntry Color16ToEntry(Color16 w) {
  return ColorEntry{static_cast<std::uint8_t>((w & 0x1Fu) << 3),
                    static_cast<std::uint8_t>(((w >> 5) & 0x3Fu) << 2),
                    static_cast<std::uint8_t>(((w >> 11) & 0x1Fu) << 3), 0};
}

// The unused byte plays no part.
constexpr Rgb EntryToColor(ColorEntry e) {
  return Rgb{e.red} | Rgb{e.green} << 8 | Rgb{e.blue} << 16;
}

// The colour value as the opaque pixel $AARRGGBB of a 32-bit image (alpha $FF), as it is
// drawn and written; and such a pixel's colour value, its alpha playing no part.
constexpr std::uint32_t ToArgb(Rgb c) {
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

constexpr Rgb FromArgb(std::uint32_t argb) {
  return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
}

// Cuts the low bits off each component (no rounding); bits 24-31 play no part.
constexpr Color16 ColorTo16(std::uint32_t c) {
  const std::uint32_t r = (c & 0xFFu) >> 3;
  const std::uint32_t g = ((c >> 8) & 0xFFu) >> 2;
  const std::uint32_t b = ((c >> 16) & 0xFFu) >> 3;
  return static_cast<Color16>(r | g << 5 | b << 11);
}

constexpr Color16 ColorTo16(ColorEntry e) { return ColorTo16(e.packed()); }

}  // namespace bq
