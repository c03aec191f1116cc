/*
 * Answers the window's ShownPicture queries from the data ForeignView::Show moved in: the
 * reading's result, the painted bitmap, the strip colours and the colour count. Pixel queries
 * index the argb and stored buffers row by row, at y × width + x. List takes a copy of the stored
 * values, so ListRow stays consistent until List is called again, even after a new picture is
 * handed over.
 */
#include "ForeignShown.h"

#include <algorithm>

#include "ColorValue.h"
#include "ForeignView.h"
#include "MouseInspection.h"
#include "PixelListView.h"

namespace bq {

QPoint ForeignShown::Size() const {
  return QPoint(static_cast<int>(Picture().width), static_cast<int>(Picture().height));
}

QString ForeignShown::StatusText() const {
  return QString::fromStdString(Failed() ? Result().error : Result().summary);
}

QStringList ForeignShown::ProblemLines(qsizetype most) const {
  QStringList lines;
  for (const foreign::Finding& f : Result().findings) {
    // A limit of 0 or less gives an empty list.
    if (lines.size() >= most) break;
    const QString message = QString::fromStdString(foreign::FindingMessage(f));
    lines << (f.line > 0 ? QStringLiteral("Zeile %1: %2").arg(f.line).arg(message) : message);
  }
  return lines;
}

// Painted by the reading, within the reader's pixel limit; shared, not copied.
bool ForeignShown::Paint(QImage& bitmap) {
  bitmap = Bitmap();
  // Returns true even when Bitmap() is null because nothing was painted.
  return true;
}

std::optional<Rgb> ForeignShown::PaletteCell(std::size_t entry) const {
  if (entry >= strip_.size()) return std::nullopt;
  return tk::FromQRgb(strip_[entry]);
}

QString ForeignShown::PaletteEntryText(Rgb c) const { return StripText(strip_, c); }

std::optional<PixelDetail> ForeignShown::DetailAt(QPoint p) const {
  const foreign::DecodedPicture& picture = Picture();
  if (p.x() < 0 || p.y() < 0 || static_cast<std::uint32_t>(p.x()) >= picture.width ||
      static_cast<std::uint32_t>(p.y()) >= picture.height) {
    return std::nullopt;
  }
  // Example: width 4 and p = (1, 2) gives i = 9.
  const std::size_t i = static_cast<std::size_t>(p.y()) * picture.width + static_cast<std::size_t>(p.x());
  // Also guards against buffers shorter than width × height.
  if (i >= picture.argb.size() || i >= picture.stored.size()) return std::nullopt;
  const std::uint32_t argb = picture.argb[i];
  PixelDetail detail;
  detail.color = tk::FromQRgb(argb);
  // Example: stored 0xF800 with 4 digits gives " Wert $F800".
  detail.extra = QStringLiteral(" Wert ") + StoredValueText(picture.stored[i], picture.storedDigits);
  if (picture.hasAlpha) detail.extra += QStringLiteral(" Alpha %1").arg(argb >> 24);
  return detail;
}

std::int32_t ForeignShown::List() {
  const foreign::DecodedPicture& p = Picture();
  // A reading that failed has no pixels, whatever an earlier one left in the buffers.
  const std::size_t pixels = Failed() ? 0 : std::size_t{p.width} * p.height;
  // Lists the smallest of: the stored values present, the picture's pixel count, and
  // kPixelListCapacity.
  const std::size_t count = std::min({p.stored.size(), pixels, kPixelListCapacity});
  listedValues_.assign(p.stored.begin(), p.stored.begin() + static_cast<std::ptrdiff_t>(count));
  // Width and digits are saved with the values, so the rows keep their positions and format when
  // the picture changes later.
  listedWidth_ = p.width;
  listedDigits_ = p.storedDigits;
  return static_cast<std::int32_t>(count);
}

QString ForeignShown::ListRow(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= listedValues_.size() || listedWidth_ == 0) return {};
  const auto i = static_cast<std::uint32_t>(index);
  // Example: listed width 4 and index 9 gives column 1, row 2.
  return ForeignRowText(i % listedWidth_, i / listedWidth_, listedValues_[static_cast<std::size_t>(index)],
                        listedDigits_);
}

}  // namespace bq
