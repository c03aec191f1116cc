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

  // Sets the controls to a freshly loaded picture without reporting a change: the names
  // to choose from (a name of the file's own that is not among them comes first), the
  // shown format and width, and the swaps.
  void Present(const QStringList& names, const ForeignChoice& shown);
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

  ForeignChoice choice_;
  bool presenting_ = false;
};

}  // namespace bq
