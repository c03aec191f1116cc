#pragma once
// An image control with a retained drawing surface.
//
// The surface (RGB32) is made at the control's size, filled white, the first time the
// canvas is used, and keeps that size for good. With Stretch off the control shows it
// 1:1 from the top left; with Stretch on, scaled over the whole control. All scaling
// is nearest-neighbour, so every pixel shown or read back is a colour that was drawn.
#include <QImage>
#include <QWidget>

#include "ColorValue.h"
#include "Rect.h"

namespace bq::tk {

// The one nearest-neighbour mapping of the drawing and of the mouse: the source point
// under the centre of destination point d, when s source points are spread over n > 0
// destination points, floor((d + 1/2) * s / n). Exact for any d, also beyond the
// destination (a drag outside the control), so that painting and mouse always agree.
std::int64_t NearestSource(std::int64_t d, std::int64_t n, std::int64_t s);

class ImageControl : public QWidget {
  Q_OBJECT

 public:
  explicit ImageControl(QWidget* parent = nullptr);

  // (0, 0, width, height) of the control as it is now.
  Rect ClientRect() const;

  bool HasSurface() const { return !surface_.isNull(); }
  // The surface, made on first use like every canvas operation below.
  const QImage& Surface();

  void SetBrushColor(Rgb color);
  Rgb BrushColor() const { return brush_; }

  // Fills r with the brush colour, Right and Bottom excluded, clipped to the surface.
  void FillRect(const Rect& r);
  void SetPixel(std::int32_t x, std::int32_t y, Rgb color);
  // The colour at (x, y), or kNoPixel outside the surface.
  std::uint32_t Pixel(std::int32_t x, std::int32_t y);

  // The whole bitmap, scaled into dest.
  void StretchDraw(const Rect& dest, const QImage& bitmap);
  // The part sourceRect of source, scaled into dest. Points of sourceRect outside
  // source leave the surface as it is.
  void CopyRect(const Rect& dest, const QImage& source, const Rect& sourceRect);

  void SetStretch(bool on);
  bool Stretch() const { return stretch_; }

  // The surface point shown at pos (control coordinates, possibly outside the control):
  // pos itself, unless the surface is shown scaled over the control.
  QPoint SurfacePoint(QPoint pos) const;

 signals:
  void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                 QPoint pos);
  void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
  void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
               QPoint pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void EnsureSurface();
  // The part of r that lies on the surface.
  QRect ClipToSurface(const Rect& r) const;
  void Damage(const QRect& surfaceRect);

  QImage surface_;
  Rgb brush_ = 0xFFFFFF;
  bool stretch_ = false;
};

}  // namespace bq::tk
