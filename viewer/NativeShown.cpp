#include "NativeShown.h"

#include "ColorValue.h"
#include "MouseInspection.h"
#include "PictureFormat.h"
#include "PixelList.h"
#include "PixelListView.h"
#include "PixelStream.h"
#include "ProblemSign.h"

namespace bq {

void NativeShown::Loaded(const QString& statusText) {
  status_ = statusText;
  CheckPixelData(picture_, damage_);
}

qsizetype NativeShown::ProblemCount() const {
  qsizetype count = 0;
  for (const ProblemRecord& record : damage_.Found) count += record.Count != 0 ? 1 : 0;
  return count;
}

// At most one line per kind of problem: few enough to make them all.
QStringList NativeShown::ProblemLines(qsizetype most) const { return bq::ProblemLines(damage_).mid(0, most); }

QString NativeShown::TooLargeText() const {
  return QString::fromStdString(TooLargeToDrawMessage(picture_.PicWidth, picture_.PicHeight));
}

// Decodes the whole picture again, row by row. A picture too large to hold leaves the
// bitmap null: the load command has said so once, and every later drawing (a zoom step,
// a release) goes on without it rather than asking again.
bool NativeShown::Paint(QImage& bitmap) {
  ResetStream(picture_);
  const int w = picture_.PicWidth;
  const int h = picture_.PicHeight;
  if (w == 0 || h == 0 || !FitsDrawing()) {
    bitmap = QImage();
    return true;
  }
  if (bitmap.width() != w || bitmap.height() != h) {
    bitmap = QImage(w, h, QImage::Format_RGB32);
    if (bitmap.isNull()) return false;
  }
  // Row by row: a bitmap's scan lines need not follow each other without a gap.
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    DecodePixels(picture_, line, static_cast<std::size_t>(w), tk::ToQRgb);
  }
  return true;
}

std::optional<Rgb> NativeShown::PaletteCell(std::size_t entry) const {
  if (entry >= std::size_t{picture_.PalCount} || entry >= kPaletteSize) return std::nullopt;
  return EntryToColor(picture_.Palette[entry]);
}

QString NativeShown::PaletteEntryText(Rgb c) const { return PaletteText(picture_, c); }

std::int32_t NativeShown::List() { return ListPixels(picture_); }

QString NativeShown::ListRow(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= kPixelListCapacity) return {};
  return PixelRowText(picture_.PixelList[static_cast<std::size_t>(index)]);
}

}  // namespace bq
