#pragma once
// The drawing works with 24-bit colour values, red in the low byte ($00BBGGRR);
// QImage's RGB32 pixels hold $FFRRGGBB. These two turn one into the other, by the core's rule.
#include <QColor>
#include <cstdint>

#include "Convert.h"

namespace bq::tk {

// A pixel read outside a surface.
inline constexpr std::uint32_t kNoPixel = 0xFFFFFFFFu;

constexpr QRgb ToQRgb(Rgb c) { return ToArgb(c); }
constexpr Rgb FromQRgb(QRgb q) { return FromArgb(q); }

}  // namespace bq::tk
