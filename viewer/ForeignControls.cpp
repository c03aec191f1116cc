/*
 * Builds one row of labelled controls (a format list, a width box and two swap boxes) and keeps a
 * ForeignChoice in step with them. Present and ShowWidth set the controls from outside with
 * presenting_ raised, so the slots connected in the constructor ignore the signals this setting
 * fires. Only the user's own edits update choice_ and emit Changed. Present has to run first,
 * because it stores the offer that OfferSwapsFor and PixelFormatPicked consult. A swap box that
 * does not apply to the current format is disabled and unchecked, and choice_ follows it.
 */
#include "ForeignControls.h"

#include <QHBoxLayout>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "foreign/PixelFormats.h"

namespace bq {

namespace {

// As wide as the widest picture the reader decodes: one row of its pixel limit.
constexpr int kMaxWidth = static_cast<int>(kMaxDrawPixels);

}  // namespace

ForeignControls::ForeignControls(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ForeignControls"));
  PixelFormatLabel = new QLabel(QStringLiteral("&Pixelformat:"), this);
  PixelFormatLabel->setObjectName(QStringLiteral("PixelformatLabel"));
  PixelFormat = new QComboBox(this);
  PixelFormat->setObjectName(QStringLiteral("Pixelformat"));
  PixelFormat->setAccessibleName(QStringLiteral("Pixelformat"));
  PixelFormatLabel->setBuddy(PixelFormat);

  WidthLabel = new QLabel(QStringLiteral("B&reite:"), this);
  WidthLabel->setObjectName(QStringLiteral("BreiteLabel"));
  Width = new QSpinBox(this);
  Width->setObjectName(QStringLiteral("Breite"));
  Width->setAccessibleName(QStringLiteral("Breite"));
  // The lower bound of 1 means the box never holds a width of 0, whatever a caller passes in.
  Width->setRange(1, kMaxWidth);
  // Typing "320" asks for one picture, not for 3, 32 and 320; the arrows step at once.
  Width->setKeyboardTracking(false);
  WidthLabel->setBuddy(Width);

  SwapBytes = new QCheckBox(QStringLiteral("&Bytes tauschen"), this);
  SwapBytes->setObjectName(QStringLiteral("Bytes tauschen"));
  SwapBytes->setAccessibleName(QStringLiteral("Bytes tauschen"));
  SwapRedBlue = new QCheckBox(QStringLiteral("Rot/Bla&u tauschen"), this);
  SwapRedBlue->setObjectName(QStringLiteral("Rot/Blau tauschen"));
  SwapRedBlue->setAccessibleName(QStringLiteral("Rot/Blau tauschen"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(PixelFormatLabel);
  row->addWidget(PixelFormat);
  row->addSpacing(6);
  row->addWidget(WidthLabel);
  row->addWidget(Width);
  row->addSpacing(6);
  row->addWidget(SwapBytes);
  row->addWidget(SwapRedBlue);
  row->addStretch(1);

  setTabOrder(PixelFormat, Width);
  setTabOrder(Width, SwapBytes);
  setTabOrder(SwapBytes, SwapRedBlue);

  // Connected only after every control is set up, so nothing done during construction reaches the
  // slots or emits Changed.
  connect(PixelFormat, &QComboBox::currentIndexChanged, this, &ForeignControls::PixelFormatPicked);
  connect(Width, &QSpinBox::valueChanged, this, &ForeignControls::WidthSet);
  connect(SwapBytes, &QCheckBox::toggled, this, &ForeignControls::SwapsSet);
  connect(SwapRedBlue, &QCheckBox::toggled, this, &ForeignControls::SwapsSet);
}

void ForeignControls::Present(const ForeignOffer& offer, const ForeignChoice& shown) {
  // Raised before clear(), because clearing and refilling the list fire currentIndexChanged (with
  // -1, then 0); PixelFormatPicked returns early on these.
  presenting_ = true;
  offer_ = offer;
  presentedPixels_ = shown.pixels;
  PixelFormat->clear();
  // A shown format missing from the offer goes first: offer {A, B} with shown C lists C, A, B, and
  // C is then selected.
  if (!shown.pixels.isEmpty() && !offer.formats.contains(shown.pixels)) PixelFormat->addItem(shown.pixels);
  PixelFormat->addItems(offer.formats);
  // When the shown format is not in the list, findText gives -1 and max turns that into the first
  // entry.
  PixelFormat->setCurrentIndex(std::max(PixelFormat->findText(shown.pixels), 0));
  // With only one entry there is nothing to choose, so the list is disabled.
  PixelFormat->setEnabled(PixelFormat->count() > 1);
  Width->setValue(std::clamp(shown.width, 1, kMaxWidth));
  Width->setEnabled(offer.width);
  SwapBytes->setChecked(shown.swapBytes);
  SwapRedBlue->setChecked(shown.swapRedBlue);
  // Assigned before OfferSwapsFor, because Offer writes the swap boxes' checked state back into
  // choice_ after it unchecks one.
  choice_ = shown;
  OfferSwapsFor(PixelFormat->currentText());
  presenting_ = false;
}

void ForeignControls::OfferSwapsFor(const QString& format) {
  const std::string name = format.toStdString();
  const std::optional<foreign::PixelFormat> f = foreign::FindPixelFormat(name);
  // The byte swap applies when the offer says the data come in blocks, or when one pixel takes
  // more than one byte. A format name that FindPixelFormat does not know disables both swaps.
  Offer(SwapBytes, f && (offer_.blocks || f->blockBytes > 1));
  Offer(SwapRedBlue, f && f->kind == foreign::PixelKind::Rgb);
}

void ForeignControls::Offer(QCheckBox* swap, bool applies) {
  swap->setEnabled(applies);
  if (applies) return;
  // Keeps presenting_ raised so that the toggled signal from setChecked(false) does not go through
  // SwapsSet and emit a second Changed. It then restores the old value, so a call made inside
  // Present leaves presenting_ still true.
  const bool presenting = std::exchange(presenting_, true);
  swap->setChecked(false);
  presenting_ = presenting;
  // Both boxes are read because either one may have just been unchecked.
  choice_.swapBytes = SwapBytes->isChecked();
  choice_.swapRedBlue = SwapRedBlue->isChecked();
}

void ForeignControls::ShowWidth(int width) {
  // Once the user has set a width, the width the reading reports no longer overwrites it.
  if (choice_.widthChosen) return;
  presenting_ = true;
  Width->setValue(std::clamp(width, 1, kMaxWidth));
  // Read back from the box, so choice_ gets the clamped value: 0 becomes 1.
  choice_.width = Width->value();
  presenting_ = false;
}

void ForeignControls::PixelFormatPicked(int index) {
  // An index below 0 comes when the list is emptied.
  if (presenting_ || index < 0) return;
  choice_.pixels = PixelFormat->itemText(index);
  // The file's own format chosen again: the file is read as it states, as at the load.
  choice_.pixelsChosen = !(offer_.formatStated && choice_.pixels == presentedPixels_);
  // Runs before Changed, so Choice() already has any swap that no longer applies turned off.
  OfferSwapsFor(choice_.pixels);
  emit Changed();
}

void ForeignControls::WidthSet(int width) {
  if (presenting_) return;
  choice_.width = width;
  // Stays set until the next Present replaces choice_, so ShowWidth no longer changes the box.
  choice_.widthChosen = true;
  emit Changed();
}

void ForeignControls::SwapsSet() {
  if (presenting_) return;
  // Both swap boxes share this slot, so both are read each time.
  choice_.swapBytes = SwapBytes->isChecked();
  choice_.swapRedBlue = SwapRedBlue->isChecked();
  emit Changed();
}

}  // namespace bq
