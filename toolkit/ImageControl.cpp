/*
 * Keeps a retained RGB32 surface that every canvas call draws into and paintEvent shows, either
 * 1:1 from the top left or scaled over the whole control. CopyRect, the stretched paint and
 * SurfacePoint all go through NearestSource, so the pixel shown at a control point is the one
 * SurfacePoint reports for it. Canvas calls first make the surface through EnsureSurface; the
 * drawing ones then clip to it and report the changed area through Damage. Mouse events go out as
 * signals in control coordinates.
 */
#include "ImageControl.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace bq::tk {

namespace {

// Products of two rectangle extents (up to 2^33 each) need more than 64 bits.
__extension__ using Wide = __int128;

}  // namespace

// Computes floor((2d+1)*s / 2n). C++ division truncates toward zero, so a negative quotient that
// leaves a remainder is lowered by one. Example: d=5, n=6, s=2 gives 22/12 = 1. With d=-1 it gives
// -2/12, which truncates to 0 and is floored to -1. n must be positive, or b is zero.
std::int64_t NearestSource(std::int64_t d, std::int64_t n, std::int64_t s) {
  const Wide a = (Wide{2} * d + 1) * s;
  const Wide b = Wide{2} * n;
  const Wide q = a / b;
  return static_cast<std::int64_t>((a % b != 0 && a < 0) ? q - 1 : q);
}

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
  // The contents stay anchored at the top left, so a resize repaints only the newly exposed areas.
  setAttribute(Qt::WA_StaticContents);
  setMouseTracking(true);  // moves are reported with and without a button held
}

Rect ImageControl::ClientRect() const { return Rect{0, 0, width(), height()}; }

const QImage& ImageControl::Surface() {
  EnsureSurface();
  return surface_;
}

void ImageControl::EnsureSurface() {
  // Once made, the surface keeps its size even if the control is resized later.
  if (!surface_.isNull()) return;
  // A control without extent still gets a surface, of one pixel, so it is made once only.
  surface_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  surface_.fill(ToQRgb(0xFFFFFF));
}

QRect ImageControl::ClipToSurface(const Rect& r) const {
  const std::int64_t left = std::max<std::int64_t>(r.Left, 0);
  const std::int64_t top = std::max<std::int64_t>(r.Top, 0);
  const std::int64_t right = std::min<std::int64_t>(r.Right, surface_.width());
  const std::int64_t bottom = std::min<std::int64_t>(r.Bottom, surface_.height());
  // Right and Bottom are exclusive, so equal edges leave nothing to draw. The returned QRect is
  // inclusive, hence the minus one.
  if (right <= left || bottom <= top) return {};
  return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
               QPoint(static_cast<int>(right - 1), static_cast<int>(bottom - 1)));
}

void ImageControl::Damage(const QRect& surfaceRect) {
  if (surfaceRect.isEmpty()) return;
  // When the surface is shown scaled, a surface rectangle is not the same control rectangle, so
  // the whole control is repainted.
  if (stretch_) {
    update();
  } else {
    update(surfaceRect);
  }
}

void ImageControl::SetBrushColor(Rgb color) {
  EnsureSurface();
  brush_ = color & 0xFFFFFFu;
}

void ImageControl::FillRect(const Rect& r) {
  EnsureSurface();
  const QRect area = ClipToSurface(r);
  if (area.isEmpty()) return;
  const QRgb value = ToQRgb(brush_);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(surface_.scanLine(y));
    std::fill(line + area.left(), line + area.right() + 1, value);
  }
  Damage(area);
}

void ImageControl::SetPixel(std::int32_t x, std::int32_t y, Rgb color) {
  EnsureSurface();
  // Writes outside the surface are dropped without damaging anything.
  if (x < 0 || y < 0 || x >= surface_.width() || y >= surface_.height()) return;
  reinterpret_cast<QRgb*>(surface_.scanLine(y))[x] = ToQRgb(color);
  Damage(QRect(x, y, 1, 1));
}

std::uint32_t ImageControl::Pixel(std::int32_t x, std::int32_t y) {
  EnsureSurface();
  if (x < 0 || y < 0 || x >= surface_.width() || y >= surface_.height()) return kNoPixel;
  return FromQRgb(reinterpret_cast<const QRgb*>(surface_.constScanLine(y))[x]);
}

void ImageControl::StretchDraw(const Rect& dest, const QImage& bitmap) {
  CopyRect(dest, bitmap, Rect{0, 0, bitmap.width(), bitmap.height()});
}

void ImageControl::CopyRect(const Rect& dest, const QImage& source, const Rect& sourceRect) {
  EnsureSurface();
  if (dest.IsEmpty() || sourceRect.IsEmpty() || source.isNull()) return;
  const QRect area = ClipToSurface(dest);
  if (area.isEmpty()) return;
  // Converted once, so that rows can be read directly as QRgb words.
  const QImage pixels = source.format() == QImage::Format_RGB32
                            ? source
                            : source.convertToFormat(QImage::Format_RGB32);

  // Source column of every destination column in the area; -1 where it lies off the source.
  std::vector<int> columns(static_cast<std::size_t>(area.width()));
  // With equal widths NearestSource(d, n, n) is d. The source columns are then consecutive, and
  // each row can be copied as one block, provided no column lies off the source.
  bool oneToOne = sourceRect.Width() == dest.Width();
  for (int x = area.left(); x <= area.right(); ++x) {
    // Example: a destination 6 wide drawn from a source 2 wide gives the columns 0, 0, 0, 1, 1, 1.
    const std::int64_t sx =
        sourceRect.Left + NearestSource(x - std::int64_t{dest.Left}, dest.Width(), sourceRect.Width());
    const bool inside = sx >= 0 && sx < pixels.width();
    columns[static_cast<std::size_t>(x - area.left())] = inside ? static_cast<int>(sx) : -1;
    oneToOne = oneToOne && inside;
  }

  for (int y = area.top(); y <= area.bottom(); ++y) {
    const std::int64_t sy =
        sourceRect.Top + NearestSource(y - std::int64_t{dest.Top}, dest.Height(), sourceRect.Height());
    // A row that maps off the source leaves that surface row unchanged.
    if (sy < 0 || sy >= pixels.height()) continue;
    const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(static_cast<int>(sy)));
    auto* out = reinterpret_cast<QRgb*>(surface_.scanLine(y)) + area.left();
    if (oneToOne) {
      std::memcpy(out, in + columns.front(), columns.size() * sizeof(QRgb));
      continue;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Column -1 marks a point off the source, and the surface pixel there is kept.
      if (columns[i] >= 0) out[i] = in[columns[i]];
    }
  }
  Damage(area);
}

void ImageControl::SetStretch(bool on) {
  if (stretch_ == on) return;
  stretch_ = on;
  update();
}

// The inverse of the scaled painting: the surface point under the centre of control
// point p, continued linearly beyond the control's edges (positions during a drag).
QPoint ImageControl::SurfacePoint(QPoint pos) const {
  // When not scaled, before any surface exists, or in a control without extent, the position maps
  // to itself.
  if (!stretch_ || surface_.isNull() || width() <= 0 || height() <= 0) return pos;
  const auto map = [](std::int64_t p, std::int64_t n, std::int64_t s) {
    // Clamped because a point far outside the control can map beyond the int range.
    return static_cast<int>(std::clamp<std::int64_t>(NearestSource(p, n, s), INT_MIN, INT_MAX));
  };
  return QPoint(map(pos.x(), width(), surface_.width()), map(pos.y(), height(), surface_.height()));
}

void ImageControl::paintEvent(QPaintEvent* event) {
  if (surface_.isNull()) return;
  QPainter painter(this);
  if (stretch_) {
    // Scaled here rather than by QPainter, whose fixed-point stepping can pick a
    // neighbouring pixel: what is shown at p is exactly the surface's SurfacePoint(p).
    const QRect area = event->rect() & rect();
    if (area.isEmpty()) return;
    QImage shown(area.size(), QImage::Format_RGB32);
    std::vector<int> columns(static_cast<std::size_t>(area.width()));
    // For x inside the control the mapped column lies in [0, surface width), so the indexing below
    // needs no checks.
    for (int x = area.left(); x <= area.right(); ++x)
      columns[static_cast<std::size_t>(x - area.left())] = SurfacePoint(QPoint(x, 0)).x();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(surface_.constScanLine(SurfacePoint(QPoint(0, y)).y()));
      auto* out = reinterpret_cast<QRgb*>(shown.scanLine(y - area.top()));
      for (std::size_t i = 0; i < columns.size(); ++i) out[i] = in[columns[i]];
    }
    painter.drawImage(area.topLeft(), shown);
  } else {
    // When not scaled, the damaged rectangle is copied from the same place on the surface.
    painter.drawImage(event->rect().topLeft(), surface_, event->rect());
  }
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
  // Positions are control coordinates. SurfacePoint turns them into surface points.
  emit MouseDown(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
  emit MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
  emit MouseUp(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

}  // namespace bq::tk
