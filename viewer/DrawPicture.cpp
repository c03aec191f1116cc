// The drawing of the picture and of the palette strip.
#include <QString>

#include "MessageBox.h"
#include "PixelStream.h"
#include "TForm1.h"

namespace bq {

namespace {

// The strip: the width divided by this gives the cell width, the height divided by
// kStripRows the row height.
constexpr int kStripWidthDivisor = 52;
constexpr int kStripRows = 4;
constexpr int kStripCells = 256;
constexpr Rgb kUnusedEntryColor = 0xFFFFFF;

}  // namespace

void TForm1::DrawPicture() {
  RebuildPicBitmap();
  DrawIntoViewRect();
  ClearAroundViewRect();
  DrawPaletteStrip();
}

QString TForm1::TooLargeText() const {
  return QString::fromStdString(TooLargeToDrawMessage(picture_.PicWidth, picture_.PicHeight));
}

// Decodes the whole picture again into PicBitmap, row by row. A picture too large to
// hold leaves PicBitmap empty: the load command has said so once, and every later
// drawing (a zoom step, a release) goes on without it rather than asking again.
void TForm1::RebuildPicBitmap() {
  if (showsForeign_) {
    // Painted by the reading, within the reader's pixel limit; shared, not copied.
    PicBitmap_ = foreign_.Bitmap();
    return;
  }
  ResetStream(picture_);
  const int w = picture_.PicWidth;
  const int h = picture_.PicHeight;
  if (w == 0 || h == 0 || !FitsDrawing(picture_)) {
    PicBitmap_ = QImage();
    return;
  }
  if (PicBitmap_.width() != w || PicBitmap_.height() != h) {
    PicBitmap_ = QImage(w, h, QImage::Format_RGB32);
    if (PicBitmap_.isNull()) {  // no memory for it
      tk::ShowErrorMessage(this, TooLargeText());
      return;
    }
  }
  // Row by row: a bitmap's scan lines need not follow each other without a gap.
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(PicBitmap_.scanLine(y));
    DecodePixels(picture_, line, static_cast<std::size_t>(w), tk::ToQRgb);
  }
}

// The whole picture, scaled into ViewRect; at 1:1 a copy pixel for pixel. Both ways
// scale nearest-neighbour, so every pixel drawn is a colour of the picture.
void TForm1::DrawIntoViewRect() {
  if (PicBitmap_.isNull()) return;
  if (StretchCheck->isChecked()) {
    TheImage->StretchDraw(viewRect_, PicBitmap_);
  } else {
    TheImage->CopyRect(viewRect_, PicBitmap_, tk::Rect{0, 0, PicBitmap_.width(), PicBitmap_.height()});
  }
}

// The fills start right at ViewRect's Right and Bottom edges, so nothing of an earlier,
// larger drawing stays beside or below the picture. They keep the brush of the load.
void TForm1::ClearAroundViewRect() {
  const tk::Rect client = TheImage->ClientRect();
  TheImage->FillRect(tk::Rect{viewRect_.Right, 0, client.Right, client.Bottom});
  TheImage->FillRect(tk::Rect{0, viewRect_.Bottom, client.Right, client.Bottom});
}

// Rows of cells on silver: the first cell of a row is cw wide, each further one cw - 1
// with a silver column before it; a cell that would reach the last column opens the
// next row. Cells of entries beyond the palette's count are white.
void TForm1::DrawPaletteStrip() {
  const tk::Rect client = PalImage->ClientRect();
  const int w = client.Right;
  const int h = client.Bottom;
  PalImage->SetBrushColor(kSilver);
  PalImage->FillRect(client);

  const int cw = w / kStripWidthDivisor;
  const int ch = h / kStripRows;
  tk::Rect cell{0, 0, cw, ch};
  const std::vector<std::uint32_t>& foreignColors = foreign_.StripColors();
  for (int i = 0; i < kStripCells; ++i) {
    const auto entry = static_cast<std::size_t>(i);
    if (showsForeign_) {
      PalImage->SetBrushColor(entry < foreignColors.size() ? tk::FromQRgb(foreignColors[entry]) : kUnusedEntryColor);
    } else {
      PalImage->SetBrushColor(i < picture_.PalCount ? EntryToColor(picture_.Palette[entry]) : kUnusedEntryColor);
    }
    PalImage->FillRect(cell);
    cell.Left = cell.Right + 1;
    cell.Right += cw;
    if (cell.Right >= w - 1) {
      cell.Left = 0;
      cell.Right = cw;
      cell.Top += ch;
      cell.Bottom += ch;
    }
  }
}

}  // namespace bq
