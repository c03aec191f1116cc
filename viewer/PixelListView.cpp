// The pixel list view: the list button fills the pixel list, the virtual list box asks
// for each row's text as it paints it, and a press on a row shows that text.
#include "PixelListView.h"

#include <algorithm>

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
  listsForeign_ = showsForeign_;
  if (showsForeign_) {
    // The stored values are kept as listed, as the native listing is, until the next one.
    const foreign::DecodedPicture& p = foreign_.Picture();
    // A reading that failed has no pixels, whatever an earlier one left in the buffers.
    const std::size_t pixels = foreign_.Failed() ? 0 : std::size_t{p.width} * p.height;
    const std::size_t count = std::min({p.stored.size(), pixels, kPixelListCapacity});
    listedValues_.assign(p.stored.begin(), p.stored.begin() + static_cast<std::ptrdiff_t>(count));
    listedWidth_ = p.width;
    listedDigits_ = p.storedDigits;
    PxLiBo->SetCount(static_cast<std::int32_t>(count));
  } else {
    PxLiBo->SetCount(ListPixels(picture_));
  }
  PixListButton->setEnabled(true);
}

// Made anew at every request: the list box stores no text. Rows the pixel list does not
// have give an empty text.
QString TForm1::PxLiBoData(int Index) const {
  if (listsForeign_) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= listedValues_.size() || listedWidth_ == 0) return {};
    const auto i = static_cast<std::uint32_t>(Index);
    return ForeignRowText(i % listedWidth_, i / listedWidth_, listedValues_[static_cast<std::size_t>(Index)],
                          listedDigits_);
  }
  if (Index < 0 || static_cast<std::size_t>(Index) >= kPixelListCapacity) return {};
  return PixelRowText(picture_.PixelList[static_cast<std::size_t>(Index)]);
}

// Any button: the text of the pressed row into panel 2. A press beside every row (below
// the last one, or on an empty list) changes nothing.
void TForm1::PxLiBoMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
  const int i = PxLiBo->ItemAtPos(pos);
  if (i < 0) return;
  StaBar->SetPanelText(2, QStringLiteral("Item ") + PxLiBo->Item(i));
}

}  // namespace bq
