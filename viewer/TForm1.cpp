#include "TForm1.h"

#include <QFile>
#include <QFont>
#include <QResizeEvent>
#include <algorithm>

#include "MessageBox.h"
#include "SourceReader.h"

namespace bq {

namespace {

// Window and control geometry as designed, in pixels.
constexpr int kClientWidth = 920;
constexpr int kClientHeight = 680;
constexpr int kStatusBarHeight = 30;
constexpr int kPanel1Height = 126;
constexpr int kGroupBox1Width = 117;
constexpr int kPalBoxHeight = 85;
// Inside a group box the child starts 2 pixels in and 15 down, below the caption,
// and keeps 2 pixels of frame on the other sides.
constexpr QMargins kGroupBoxFrame{2, 15, 2, 2};

constexpr ColorEntry kLoadGrey{128, 128, 128, 0};

QRect Inside(const QRect& outer, const QMargins& frame) {
  const QRect r = outer.marginsRemoved(frame);
  return QRect(r.left(), r.top(), std::max(r.width(), 0), std::max(r.height(), 0));
}

}  // namespace

TForm1::TForm1(PictureState& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Bild aus C-Quelle darstellen"));
  // Tahoma where installed, else a sans of similar width, so the captions fit their controls.
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans")});
  font.setPixelSize(12);
  setFont(font);
  CreateControls();
  resize(kClientWidth, kClientHeight);
  LayOutControls();
  SetTabOrder();
  FormCreate();
}

void TForm1::CreateControls() {
  OpenDialog = new tk::OpenDialog(this);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->SetFilter(QStringLiteral("C Dateien (*.c)|*.c|alles (*.*)|*.*"));

  StaBar = new tk::StatusBar({80, 80, 50}, this);
  StaBar->setObjectName(QStringLiteral("StaBar"));

  TheImage = new tk::ImageControl(this);
  TheImage->setObjectName(QStringLiteral("TheImage"));
  TheImage->setAccessibleName(QStringLiteral("Bild"));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);

  PalBox = new QGroupBox(QStringLiteral("Paletten- bzw. Farb-Einträge"), Panel1);
  PalBox->setObjectName(QStringLiteral("PalBox"));
  PalImage = new tk::ImageControl(PalBox);
  PalImage->setObjectName(QStringLiteral("PalImage"));
  PalImage->setAccessibleName(QStringLiteral("Palette"));

  LadeButton = new QPushButton(QStringLiteral("C Quelle laden"), Panel1);
  LadeButton->setObjectName(QStringLiteral("LadeButton"));
  LadeButton->setGeometry(7, 93, 91, 26);

  PixListButton = new QPushButton(QStringLiteral("Pixels auflisten"), Panel1);
  PixListButton->setObjectName(QStringLiteral("PixListButton"));
  PixListButton->setGeometry(111, 93, 91, 26);
  PixListButton->setEnabled(false);

  StretchCheck = new QCheckBox(QStringLiteral("Bild Stretch"), Panel1);
  StretchCheck->setObjectName(QStringLiteral("StretchCheck"));
  StretchCheck->setGeometry(228, 98, 85, 20);
  StretchCheck->setChecked(false);

  GroupBox1 = new QGroupBox(QStringLiteral("Pixels (X,Y)"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  PxLiBo = new tk::VirtualListBox(GroupBox1);
  PxLiBo->setObjectName(QStringLiteral("PxLiBo"));
  PxLiBo->setAccessibleName(QStringLiteral("Pixels (X,Y)"));

  connect(LadeButton, &QPushButton::clicked, this, &TForm1::LadeButtonClick);
  connect(TheImage, &tk::ImageControl::MouseDown, this, &TForm1::TheImageMouseDown);
  connect(TheImage, &tk::ImageControl::MouseMove, this, &TForm1::TheImageMouseMove);
  connect(TheImage, &tk::ImageControl::MouseUp, this, &TForm1::TheImageMouseUp);
  connect(PalImage, &tk::ImageControl::MouseDown, this, &TForm1::PalImageMouseDown);
  connect(PixListButton, &QPushButton::clicked, this, &TForm1::PixListButtonClick);
  connect(PxLiBo, &tk::VirtualListBox::MouseDown, this, &TForm1::PxLiBoMouseDown);
  PxLiBo->SetRowText([this](int row) { return PxLiBoData(row); });
}

// The status bar takes the bottom edge, Panel1 the strip above it, GroupBox1 the right
// edge of the rest, and TheImage what remains. Inside Panel1 the buttons keep their
// places; the palette box runs across its top.
void TForm1::LayOutControls() {
  const int w = width();
  const int h = height();
  StaBar->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  Panel1->setGeometry(0, h - kStatusBarHeight - kPanel1Height, w, kPanel1Height);
  const int above = std::max(h - kStatusBarHeight - kPanel1Height, 0);
  const int groupLeft = std::max(w - kGroupBox1Width, 0);
  GroupBox1->setGeometry(groupLeft, 0, kGroupBox1Width, above);
  TheImage->setGeometry(0, 0, groupLeft, above);
  PalBox->setGeometry(1, 1, std::max(w - 2, 0), kPalBoxHeight);
  PalImage->setGeometry(Inside(QRect(QPoint(0, 0), PalBox->size()), kGroupBoxFrame));
  PxLiBo->setGeometry(Inside(QRect(QPoint(0, 0), GroupBox1->size()), kGroupBoxFrame));
}

void TForm1::SetTabOrder() {
  setTabOrder(LadeButton, PixListButton);
  setTabOrder(PixListButton, StretchCheck);
  setTabOrder(StretchCheck, PxLiBo);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutControls();
  FormResize();
}

void TForm1::FormCreate() {
  PicBitmap_ = QImage();
  MausRunter_.setX(-1);
}

// From the first resize on both images show their surfaces scaled over the control.
void TForm1::FormResize() {
  TheImage->SetStretch(true);
  PalImage->SetStretch(true);
}

void TForm1::LadeButtonClick() {
  if (!OpenDialog->Execute()) return;
  picture_.Palette.fill(kLoadGrey);
  TheImage->SetBrushColor(kActiveBorderColor);
  TheImage->FillRect(TheImage->ClientRect());

  const QString fileName = OpenDialog->FileName();
  const ReadOutcome read = ReadSource(picture_, QFile::encodeName(fileName).toStdString());
  if (read.Status == ReadStatus::FileError) {
    // Nothing after the read runs: panels, caption and zoom keep the last picture's values.
    tk::ShowErrorMessage(this, QString::fromStdString(read.Text));
    return;
  }
  StaBar->SetPanelText(2, QString::fromStdString(read.Text));

  PixListButton->setEnabled(true);
  StaBar->SetPanelText(0, QStringLiteral("%1 x %2").arg(picture_.PicWidth).arg(picture_.PicHeight));
  StaBar->SetPanelText(1, QStringLiteral("%1 Colors").arg(picture_.ColorCount));
  setWindowTitle(fileName);
  viewRect_ = tk::Rect{0, 0, picture_.PicWidth, picture_.PicHeight};
  BildFaktor_ = 1.0f;
  UrSize_ = QPoint(picture_.PicWidth, picture_.PicHeight);
  if (!FitsDrawing(picture_)) tk::ShowErrorMessage(this, TooLargeText());
  DrawPicture();
}

}  // namespace bq
