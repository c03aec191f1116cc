#pragma once
// The forms of a colour and every conversion between them.
//
//   Color16     16-bit word as stored in the source file:
//               bits 0-4 red, 5-10 green, 11-15 blue ($001F is pure red).
//   ColorEntry  red, green, blue and an unused byte; as one 32-bit value $00BBGGRR.
//               Palette entries and the colours of the pixel stream take this form.
//   Rgb         24-bit colour value, red in bits 0-7, green 8-15, blue 16-23, top byte 0;
//               the form of drawn pixels and of fill colours. Images with 32-bit pixels
//               hold it as $AARRGGBB (ToArgb).
//   Argb        a picture's pixel as the encoder takes it, $AARRGGBB: a type of its own,
//               so that a $00BBGGRR value cannot be rounded as if it were one.
//
// To a colour word: a drawn colour (ColorEntry, Rgb) comes back by cutting the low bits
// (ColorTo16, RgbTo16); a picture's pixel (Argb) is rounded to the nearest level the
// drawing shows (RoundTo16).
#include <algorithm>
#include <array>
#include <cstdint>

namespace bq {

using Color16 = std::uint16_t;
using Rgb = std::uint32_t;
enum class Argb : std::uint32_t {};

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

// Cuts the low bits off each component (no rounding): a drawn colour back to its word.
constexpr Color16 ColorTo16(ColorEntry e) {
  return static_cast<Color16>(std::uint32_t{e.red} >> 3 | (std::uint32_t{e.green} >> 2) << 5 |
                              (std::uint32_t{e.blue} >> 3) << 11);
}

// The same for a colour value $00BBGGRR; bits 24-31 play no part.
constexpr Color16 RgbTo16(Rgb c) {
  return ColorTo16(ColorEntry{static_cast<std::uint8_t>(c & 0xFFu), static_cast<std::uint8_t>(c >> 8 & 0xFFu),
                              static_cast<std::uint8_t>(c >> 16 & 0xFFu), 0});
}

// Each channel of a pixel to the nearest level the drawing shows (red and blue in steps
// of 8 up to 248, green in steps of 4 up to 252), so a drawn colour word comes back
// unchanged. Alpha plays no part.
constexpr Color16 RoundTo16(Argb pixel) {
  const auto argb = static_cast<std::uint32_t>(pixel);
  const std::uint32_t r = std::min<std::uint32_t>(31, (((argb >> 16) & 0xFFu) + 4) >> 3);
  const std::uint32_t g = std::min<std::uint32_t>(63, (((argb >> 8) & 0xFFu) + 2) >> 2);
  const std::uint32_t b = std::min<std::uint32_t>(31, ((argb & 0xFFu) + 4) >> 3);
  return static_cast<Color16>(r | g << 5 | b << 11);
}

// RoundTo16 by looking up each channel's share of the word, for the millions of pixels
// of a picture: each channel's share depends on that channel alone, so three tables of
// 256 built from RoundTo16 give the same words.
class RoundingTable {
 public:
  constexpr RoundingTable() {
    for (std::uint32_t v = 0; v < 256; ++v) {
      red_[v] = RoundTo16(Argb{v << 16});
      green_[v] = RoundTo16(Argb{v << 8});
      blue_[v] = RoundTo16(Argb{v});
    }
  }
  constexpr Color16 operator()(Argb pixel) const {
    const auto argb = static_cast<std::uint32_t>(pixel);
    return static_cast<Color16>(red_[(argb >> 16) & 0xFFu] | green_[(argb >> 8) & 0xFFu] | blue_[argb & 0xFFu]);
  }

 private:
  std::array<Color16, 256> red_{}, green_{}, blue_{};
};

inline constexpr RoundingTable kRoundTo16;

}  // namespace bq
