// The drawing of the picture and of the palette strip.
#include <QString>

#include "MessageBox.h"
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

// PicBitmap as the shown picture paints it, at every drawing.
void TForm1::RebuildPicBitmap() {
  if (!shown_->Paint(PicBitmap_)) tk::ShowErrorMessage(this, shown_->TooLargeText());  // no memory for it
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
  for (int i = 0; i < kStripCells; ++i) {
    PalImage->SetBrushColor(shown_->PaletteCell(static_cast<std::size_t>(i)).value_or(kUnusedEntryColor));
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
