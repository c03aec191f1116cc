// Mouse inspection of the picture area and the palette strip, and the zoom drag.
#include "MouseInspection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TForm1.h"

namespace bq {

int FindPaletteEntry(const PictureState& picture, std::uint32_t c) {
  // Entries beyond the picture's own count hold whatever an earlier load left there.
  const int count = std::min<int>(picture.PalCount, static_cast<int>(kPaletteSize));
  for (int i = 0; i < count; ++i) {
    if (EntryToColor(picture.Palette[static_cast<std::size_t>(i)]) == c) return i;
  }
  return -1;
}

QString PaletteText(const PictureState& picture, std::uint32_t c) {
  const int i = FindPaletteEntry(picture, c);
  return i < 0 ? QStringLiteral(" Palette: fehlt") : QStringLiteral(" Palette[%1]").arg(i);
}

QString StripText(const std::vector<std::uint32_t>& strip, std::uint32_t c) {
  for (std::size_t i = 0; i < strip.size(); ++i) {
    if (tk::FromQRgb(strip[i]) == c) return QStringLiteral(" Palette[%1]").arg(i);
  }
  return QStringLiteral(" Palette: fehlt");
}

QString ComponentText(std::uint32_t c) {
  return QStringLiteral(" R:%1 G:%2 B:%3").arg(c & 0xFFu).arg(c >> 8 & 0xFFu).arg(c >> 16 & 0xFFu);
}

QString FactorText(float f) {
  // A float's 24-bit mantissa times 10 fits a double's 53 bits, so |f| x 10 is exact and
  // std::round, which breaks ties away from zero, rounds the exact decimal value.
  const double tenths = std::round(std::fabs(static_cast<double>(f)) * 10.0);
  const auto n = tenths <= 1e18 ? static_cast<std::uint64_t>(tenths) : std::uint64_t{0};
  const QString sign = std::signbit(f) ? QStringLiteral("-") : QString();
  return sign + QString::number(n / 10) + QLatin1Char('.') + QString::number(n % 10);
}

std::int32_t RoundHalfEven(double x) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  // Ties to even is the default rounding mode; nearbyint rounds by it without raising.
  const double r = std::nearbyint(x);
  if (!(r >= kLow)) return std::numeric_limits<std::int32_t>::min();
  if (r > kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Any button: reports the point, its colour on the picture area and that colour's first
// palette entry; a press away from row and column 0 arms the zoom drag.
void TForm1::TheImageMouseDown(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
  const QPoint p = TheImage->SurfacePoint(pos);
  MausRunter_ = p;
  std::uint32_t c = TheImage->Pixel(p.x(), p.y());
  QString extra;
  // Where the picture tells more of the pixel than its drawn colour: its own colour (not
  // a checkerboard behind it), then what it adds.
  const std::optional<QPoint> at = PicturePixelAt(p);
  if (const std::optional<PixelDetail> detail = at ? shown_->DetailAt(*at) : std::nullopt) {
    c = detail->color;
    extra = detail->extra;
  }
  const QString hex = QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
  StaBar->SetPanelText(2, QStringLiteral("Pixel %1:%2 = [$%3] ").arg(p.x()).arg(p.y()).arg(hex) +
                              ComponentText(c) + shown_->PaletteEntryText(c) + extra);
}

std::optional<QPoint> TForm1::PicturePixelAt(QPoint p) const {
  const bool inView = p.x() >= viewRect_.Left && p.x() < viewRect_.Right && p.y() >= viewRect_.Top &&
                      p.y() < viewRect_.Bottom;
  if (PicBitmap_.isNull() || !inView) return std::nullopt;
  const std::int64_t x = tk::NearestSource(p.x() - std::int64_t{viewRect_.Left}, viewRect_.Width(), PicBitmap_.width());
  const std::int64_t y = tk::NearestSource(p.y() - std::int64_t{viewRect_.Top}, viewRect_.Height(), PicBitmap_.height());
  if (x < 0 || y < 0 || x >= PicBitmap_.width() || y >= PicBitmap_.height()) return std::nullopt;
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

// The zoom step: while the drag is armed and the left button is held, the picture keeps
// its aspect ratio and grows or shrinks so that its bottom right corner follows the mouse.
void TForm1::TheImageMouseMove(Qt::MouseButtons Shift, Qt::KeyboardModifiers, QPoint pos) {
  if (MausRunter_.x() < 1 || MausRunter_.y() < 1 || !(Shift & Qt::LeftButton)) return;
  // Without a reference size (no picture yet, or one without extent) there is nothing to zoom.
  if (UrSize_.x() == 0 || UrSize_.y() == 0) return;
  const QPoint p = TheImage->SurfacePoint(pos);
  const float fx = static_cast<float>(p.x()) / static_cast<float>(UrSize_.x());
  const float fy = static_cast<float>(p.y()) / static_cast<float>(UrSize_.y());
  const float f = fy > fx ? fy : fx;
  BildFaktor_ = f;
  // An int times a float is exact in a double, so only the one rounding happens.
  viewRect_.Right = RoundHalfEven(static_cast<double>(UrSize_.x()) * static_cast<double>(f));
  viewRect_.Bottom = RoundHalfEven(static_cast<double>(UrSize_.y()) * static_cast<double>(f));
  StaBar->SetPanelText(2, QStringLiteral("Pixel %1:%2, Size: ").arg(p.x()).arg(p.y()) + FactorText(f));
  DrawPicture();
}

// Any button: ends the drag; the picture keeps the last zoom and is drawn again.
void TForm1::TheImageMouseUp(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {
  MausRunter_.setX(-1);
  DrawPicture();
}

// Any button: the colour of the palette strip under the mouse and its first entry.
void TForm1::PalImageMouseDown(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
  const QPoint p = PalImage->SurfacePoint(pos);
  const std::uint32_t c = PalImage->Pixel(p.x(), p.y());
  StaBar->SetPanelText(2, shown_->PaletteEntryText(c) + ComponentText(c));
}

}  // namespace bq
