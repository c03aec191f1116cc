#pragma once
// The row of controls that tries another reading of a foreign picture live: its pixel
// format, its width, the byte order and the order of red and blue. Shown only while a
// foreign picture is loaded.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace bq {

// What the controls ask for. A format or width the user has not touched since the load
// stays as the file states it or the reader guessed it.
struct ForeignChoice {
  QString pixels;
  bool pixelsChosen = false;
  int width = 0;
  bool widthChosen = false;
  bool swapBytes = false;
  bool swapRedBlue = false;
  bool operator==(const ForeignChoice&) const = default;
};

// What of a picture's reading the controls may change; the rest stays as the file states it.
struct ForeignOffer {
  QStringList formats;        // the formats to choose from
  bool formatStated = false;  // the shown format is the file's own: choosing it again reads
                              // the file as it states, not that format as given
  bool width = true;          // the rows may be of another width
  bool blocks = false;        // the data are blocks of bytes whose order a swap turns round
};

class ForeignControls : public QWidget {
  Q_OBJECT

 public:
  explicit ForeignControls(QWidget* parent = nullptr);

  // Controls, named as their objectName.
  QLabel* PixelFormatLabel;
  QComboBox* PixelFormat;
  QLabel* WidthLabel;
  QSpinBox* Width;
  QCheckBox* SwapBytes;
  QCheckBox* SwapRedBlue;

  // Sets the controls to a freshly loaded picture without reporting a change: what they
  // offer (a format of the file's own that is not among the formats comes first), the
  // shown format and width, and the swaps.
  void Present(const ForeignOffer& offer, const ForeignChoice& shown);
  // Shows the width of the picture now shown where the user has not chosen one.
  void ShowWidth(int width);
  const ForeignChoice& Choice() const { return choice_; }

 signals:
  // The user changed a control; Choice() holds the new request.
  void Changed();

 private:
  void PixelFormatPicked(int index);
  void WidthSet(int width);
  void SwapsSet();
  // The swaps that apply to the format: a byte order to pixels of more than one byte (or to
  // blocks), red and blue to colour pixels. A swap that does not apply is off.
  void OfferSwapsFor(const QString& format);
  void Offer(QCheckBox* swap, bool applies);

  ForeignOffer offer_;
  QString presentedPixels_;  // the format the picture was presented in
  ForeignChoice choice_;
  bool presenting_ = false;
};

}  // namespace bq
