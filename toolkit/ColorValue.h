#pragma once
// The drawing works with 24-bit colour values, red in the low byte ($00BBGGRR);
// QImage's RGB32 pixels hold $FFRRGGBB. These two turn one into the other.
#include <QColor>
#include <cstdint>

namespace bq::tk {

using Rgb = std::uint32_t;

// A pixel read outside a surface.
inline constexpr std::uint32_t kNoPixel = 0xFFFFFFFFu;

constexpr QRgb ToQRgb(Rgb c) {
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

constexpr Rgb FromQRgb(QRgb q) {
  return (q >> 16 & 0xFFu) | (q & 0xFF00u) | (q & 0xFFu) << 16;
}

}  // namespace bq::tk
