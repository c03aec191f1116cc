// The pixel list view: the list button fills the pixel list, the virtual list box asks
// for each row's text as it paints it, and a press on a row shows that text.
#include "PixelListView.h"

#include "PixelList.h"
#include "TForm1.h"

namespace bq {

QString PixelRowText(const PixelEntry& e) {
  const RowText text(e);
  return QString::fromLatin1(text.View().data(), static_cast<qsizetype>(text.View().size()));
}

QString ForeignRowText(std::uint32_t x, std::uint32_t y, std::uint32_t value, std::uint32_t digits) {
  return QStringLiteral("%1:%2 = ").arg(x).arg(y) + StoredValueText(value, digits);
}

// The button stays disabled while the listing runs; the list box keeps its old count
// until the new one is handed over.
void TForm1::PixListButtonClick() {
  PixListButton->setEnabled(false);
  PxLiBo->Clear();
  listed_ = shown_;
  PxLiBo->SetCount(listed_->List());
  PixListButton->setEnabled(true);
}

// Made anew at every request: the list box stores no text. Rows the pixel list does not
// have give an empty text.
QString TForm1::PxLiBoData(int Index) const { return listed_->ListRow(Index); }

// Any button: the text of the pressed row into panel 2. A press beside every row (below
// the last one, or on an empty list) changes nothing.
void TForm1::PxLiBoMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
  const int i = PxLiBo->ItemAtPos(pos);
  if (i < 0) return;
  StaBar->SetPanelText(2, QStringLiteral("Item ") + PxLiBo->Item(i));
}

}  // namespace bq
