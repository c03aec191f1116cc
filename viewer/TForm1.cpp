#include "TForm1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QKeySequence>
#include <QMimeData>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "MessageBox.h"
#include "MouseInspection.h"
#include "foreign/PixelFormats.h"
#include "ProblemSign.h"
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

// The row of a foreign picture's controls, right of "Bild Stretch".
constexpr QRect kForeignControls{322, 93, 590, 26};

constexpr ColorEntry kLoadGrey{128, 128, 128, 0};

// Room left on the screen for the frame and title bar that the window system adds.
constexpr QSize kWindowFrameAllowance{16, 48};

const QString kRememberedFolderKey = QStringLiteral("LoadDialog/folder");

// A plain top-level widget is announced as a mere client area; the main window is a window.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("bq::TForm1") && object != nullptr && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

// The one local file a drop carries, or nothing.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return QString();
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
  return QFileInfo(urls.front().toLocalFile()).absoluteFilePath();
}

QRect Inside(const QRect& outer, const QMargins& frame) {
  const QRect r = outer.marginsRemoved(frame);
  return QRect(r.left(), r.top(), std::max(r.width(), 0), std::max(r.height(), 0));
}

}  // namespace

TForm1::TForm1(PictureState& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
  static const bool windowRoleKnown = (QAccessible::installFactory(MainWindowAccessible), true);
  (void)windowRoleKnown;
  setObjectName(QStringLiteral("Form1"));
  setAcceptDrops(true);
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
  CreateShortcuts();
  FormCreate();
}

void TForm1::CreateControls() {
  OpenDialog = new tk::OpenDialog(this);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->SetFilter(QStringLiteral("C Dateien (*.c)|*.c|alles (*.*)|*.*"));
  OpenDialog->SetDirectory(RememberedFolder());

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

  Foreign = new ForeignControls(Panel1);
  Foreign->setGeometry(kForeignControls);
  Foreign->hide();

  GroupBox1 = new QGroupBox(QStringLiteral("Pixels (X,Y)"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  PxLiBo = new tk::VirtualListBox(GroupBox1);
  PxLiBo->setObjectName(QStringLiteral("PxLiBo"));
  PxLiBo->setAccessibleName(QStringLiteral("Pixels (X,Y)"));

  fileWatch_ = new FileWatch(this);
  ReloadTimer = fileWatch_->ReloadTimer();
  reading_ = new ForeignReading(this);

  connect(LadeButton, &QPushButton::clicked, this, &TForm1::LadeButtonClick);
  connect(fileWatch_, &FileWatch::Changed, this, &TForm1::ReloadChangedFile);
  connect(fileWatch_, &FileWatch::Gone, this, &TForm1::ReportFileGone);
  connect(TheImage, &tk::ImageControl::MouseDown, this, &TForm1::TheImageMouseDown);
  connect(TheImage, &tk::ImageControl::MouseMove, this, &TForm1::TheImageMouseMove);
  connect(TheImage, &tk::ImageControl::MouseUp, this, &TForm1::TheImageMouseUp);
  connect(PalImage, &tk::ImageControl::MouseDown, this, &TForm1::PalImageMouseDown);
  connect(PixListButton, &QPushButton::clicked, this, &TForm1::PixListButtonClick);
  connect(PxLiBo, &tk::VirtualListBox::MouseDown, this, &TForm1::PxLiBoMouseDown);
  connect(Foreign, &ForeignControls::Changed, this, &TForm1::ForeignChoiceChanged);
  connect(reading_, &ForeignReading::Finished, this, &TForm1::ReadingFinished);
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
  setTabOrder(StretchCheck, Foreign->PixelFormat);
  setTabOrder(Foreign->PixelFormat, Foreign->Width);
  setTabOrder(Foreign->Width, Foreign->SwapBytes);
  setTabOrder(Foreign->SwapBytes, Foreign->SwapRedBlue);
  setTabOrder(Foreign->SwapRedBlue, PxLiBo);
}

void TForm1::CreateShortcuts() {
  auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
  open->setObjectName(QStringLiteral("LoadShortcut"));
  connect(open, &QShortcut::activated, this, &TForm1::LadeButtonClick);
  auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
  reload->setObjectName(QStringLiteral("ReloadShortcut"));
  connect(reload, &QShortcut::activated, this, &TForm1::ReloadSourceFile);
}

void TForm1::FitIntoScreen(const QRect& available) {
  const QSize room = (available.size() - kWindowFrameAllowance).expandedTo(QSize(1, 1));
  resize(QSize(kClientWidth, kClientHeight).boundedTo(room));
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
  LoadSourceFile(OpenDialog->FileName());
}

void TForm1::LoadSourceFile(const QString& fileName) { LoadSourcePath(QFile::encodeName(fileName)); }

void TForm1::LoadSourcePath(const QByteArray& path) { Load(path, Zoom::Reset, FailureReport::MessageBox); }

void TForm1::ReloadSourceFile() {
  const QByteArray path = fileWatch_->Path();
  if (!path.isEmpty()) LoadSourcePath(path);
}

void TForm1::Load(const QByteArray& path, Zoom zoom, FailureReport report) {
  Wanted wanted;
  wanted.path = path;
  wanted.zoom = zoom;
  wanted.report = report;
  wanted.stamp = StampOf(path);
  // A rewrite of the shown foreign file is read as the controls ask, so that a corrected
  // reading survives the generator's next run.
  wanted.keepChoice = ShowsForeign() && zoom == Zoom::KeepForSameSize && path == fileWatch_->Path();
  wanted.asked = ReadOptionsFor(path);
  wanted.options = wanted.keepChoice ? OptionsOf(Foreign->Choice()) : wanted.asked;
  Ask(wanted);
}

void TForm1::Ask(const Wanted& wanted) {
  if (!reading_->Running()) {
    Begin(wanted);
    return;
  }
  // A file asked for replaces whatever waits; a control change waits only behind another.
  if (!next_ || wanted.kind == ForeignReading::Kind::Load || next_->kind == ForeignReading::Kind::Decode) {
    next_ = wanted;
    ShowReadingNote(wanted);
  }
}

// Small files are read within the wait, and the window shows them at once as before; a
// larger one is shown when its reading is done, and meanwhile panel 2 says it is read.
void TForm1::Begin(const Wanted& wanted) {
  running_ = wanted;
  reading_->Start(wanted.kind, wanted.path, wanted.options);
  if (reading_->WaitFor(readingWaitMs_)) {
    ReadingFinished();
  } else {
    ShowReadingNote(wanted);
  }
}

void TForm1::ShowReadingNote(const Wanted& wanted) {
  if (beforeNote_.isNull()) beforeNote_ = StaBar->PanelText(2);
  StaBar->SetPanelText(2, wanted.kind == ForeignReading::Kind::Load
                              ? QStringLiteral("Datei wird gelesen …")
                              : QStringLiteral("Bild wird neu gelesen …"));
}

void TForm1::ReadingFinished() {
  // The notice of a reading the wait has already taken, or of one still running.
  if (!reading_->Running() || !reading_->Done()) return;
  const bool foreign = reading_->Finish();
  if (next_) {
    // Asked for something newer meanwhile: that is read, this is not shown.
    const Wanted next = *next_;
    next_.reset();
    Begin(next);
    return;
  }
  const QString note = std::exchange(beforeNote_, QString());
  if (!note.isNull()) StaBar->SetPanelText(2, note);  // what the outcome does not replace stays
  if (running_.kind == ForeignReading::Kind::Decode) {
    reading_->View().Show(foreign_);
    ShowDecoded();
    return;
  }
  Complete(running_, foreign);
}

void TForm1::Complete(const Wanted& wanted, bool foreign) {
  picture_.Palette.fill(kLoadGrey);
  TheImage->SetBrushColor(kActiveBorderColor);
  TheImage->FillRect(TheImage->ClientRect());
  // Another tool's picture first, as the command-line companion reads it; whatever is not
  // one (also a file that cannot be read) goes to the native reader as before.
  if (foreign) {
    reading_->View().Show(foreign_);
    shownOptions_ = wanted.asked;
    if (!wanted.keepChoice) PresentForeignChoice();
    ShowForeignWidth();
    Publish(foreign_, wanted);
    return;
  }
  // Read with the report: the reader records what it meets and reads exactly as without.
  // The bytes are those the reading took: the file is not read again.
  const ReadOutcome read = reading_->View().ReadNative(picture_, native_.Damage());
  if (read.Status == ReadStatus::FileError) {
    // Nothing after the read runs: panels, caption and zoom keep the last picture's values.
    if (wanted.path == fileWatch_->Path()) fileWatch_->FollowAfterFailedRead(wanted.stamp);
    if (wanted.report == FailureReport::MessageBox) {
      tk::ShowErrorMessage(this, QString::fromStdString(read.Text));
    } else {
      StaBar->SetPanelText(2, QString::fromStdString(read.Text));
    }
    return;
  }
  native_.Loaded(QString::fromStdString(read.Text));
  Publish(native_, wanted);
}

void TForm1::Publish(ShownPicture& shown, const Wanted& wanted) {
  shown_ = &shown;
  // Hidden only now: a width typed but not yet taken is taken as the controls leave, and
  // must find the native picture shown.
  Foreign->setVisible(ShowsForeign());
  PixListButton->setEnabled(true);
  ShowTexts();
  const QString fileName = QFile::decodeName(wanted.path);
  setWindowTitle(fileName);
  SetZoomFor(shown_->Size(), wanted.zoom);
  fileWatch_->Follow(wanted.path, wanted.stamp);
  RememberFolderOf(fileName);
  if (!shown_->FitsDrawing()) tk::ShowErrorMessage(this, shown_->TooLargeText());
  DrawPicture();
  emit SourceLoaded(fileName);
}

// Its size, its colours, what the reading found (panel 2) and what the check finds (the sign).
void TForm1::ShowTexts() {
  const QPoint size = shown_->Size();
  StaBar->SetPanelText(0, QStringLiteral("%1 x %2").arg(size.x()).arg(size.y()));
  StaBar->SetPanelText(1, QStringLiteral("%1 Colors").arg(shown_->ColorCount()));
  StaBar->SetPanelText(2, shown_->StatusText());
  const qsizetype count = shown_->ProblemCount();
  StaBar->SetSign(ProblemCountText(count), SignDetails(shown_->ProblemLines(kSignDetailLines), count));
}

void TForm1::SetZoomFor(QPoint size, Zoom zoom) {
  if (zoom == Zoom::KeepFactor) {
    UrSize_ = size;
    viewRect_ = tk::Rect{0, 0, RoundHalfEven(static_cast<double>(size.x()) * static_cast<double>(BildFaktor_)),
                         RoundHalfEven(static_cast<double>(size.y()) * static_cast<double>(BildFaktor_))};
    return;
  }
  if (zoom == Zoom::Reset || size != UrSize_) {
    viewRect_ = tk::Rect{0, 0, size.x(), size.y()};
    BildFaktor_ = 1.0f;
    UrSize_ = size;
  }
}

// The controls as the picture was read: the stated, given or guessed format and width.
void TForm1::PresentForeignChoice() {
  const foreign::ForeignResult& r = foreign_.Result();
  // Where --array named no picture, nothing of another array is offered as the file's own.
  const foreign::Description& chosen = r.noneNamed ? r.description : r.pictures[r.chosen].description;
  const foreign::Description& d = r.error.empty() ? r.description : chosen;
  ForeignChoice shown;
  shown.pixels = QString::fromStdString(d.pixels.empty() ? shownOptions_.pixels : d.pixels);
  shown.pixelsChosen = !shownOptions_.pixels.empty();
  shown.width = static_cast<int>(std::min<std::uint64_t>(d.width, kMaxDrawPixels));
  shown.widthChosen = shownOptions_.width != 0;
  Foreign->Present(OfferFor(chosen), shown);
}

void TForm1::ShowForeignWidth() {
  if (!foreign_.Failed()) {
    Foreign->ShowWidth(
        static_cast<int>(std::min<std::uint64_t>(foreign_.Result().description.width, kMaxDrawPixels)));
  }
}

// A picture whose format is a code of its layout's own (XPM's colour characters, GIMP's
// header characters) is read only so: its rows are its strings, its colours no byte order.
// Any other is bytes that every format of the table can read.
ForeignOffer TForm1::OfferFor(const foreign::Description& stated) {
  ForeignOffer offer;
  offer.formatStated = !stated.pixels.empty() && !stated.pixelsGuessed;
  offer.blocks = stated.blockBytes == 2 || stated.blockBytes == 4;
  if (offer.formatStated && !foreign::FindPixelFormat(stated.pixels)) {
    offer.formats << QString::fromStdString(stated.pixels);
    offer.width = false;
    return offer;
  }
  for (const std::string_view name : foreign::PixelNames()) {
    offer.formats << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return offer;
}

foreign::ReadOptions TForm1::OptionsOf(const ForeignChoice& choice) const {
  foreign::ReadOptions options = shownOptions_;
  // A swap turns the shown format into its twin: from then on that format is asked for,
  // not guessed again.
  if (choice.pixelsChosen || choice.swapBytes || choice.swapRedBlue) options.pixels = choice.pixels.toStdString();
  if (choice.widthChosen) {
    options.width = static_cast<std::uint32_t>(std::max(choice.width, 1));
    options.height = 0;  // as many rows as the data has
  }
  options.swapBytes = choice.swapBytes;
  options.swapRedBlue = choice.swapRedBlue;
  return options;
}

void TForm1::ForeignChoiceChanged() {
  // While a file is read, the controls still belong to the picture it replaces.
  const bool loading = (reading_->Running() && running_.kind == ForeignReading::Kind::Load) ||
                       (next_ && next_->kind == ForeignReading::Kind::Load);
  if (!ShowsForeign() || loading) return;
  Wanted wanted;
  wanted.kind = ForeignReading::Kind::Decode;
  wanted.options = OptionsOf(Foreign->Choice());
  Ask(wanted);
}

// The controls' reading is done: the same picture decoded anew, drawn at the same zoom.
void TForm1::ShowDecoded() {
  ShowTexts();
  ShowForeignWidth();
  SetZoomFor(shown_->Size(), Zoom::KeepFactor);
  TheImage->FillRect(TheImage->ClientRect());  // a narrower picture leaves nothing of the wider one
  DrawPicture();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  LoadSourceFile(file);
}

// After a burst of change notices: the file again, keeping the zoom.
void TForm1::ReloadChangedFile() { Load(fileWatch_->Path(), Zoom::KeepForSameSize, FailureReport::Panel); }

// The picture stays as it is; panel 2 says why no rewrite will come.
void TForm1::ReportFileGone() {
  StaBar->SetPanelText(2, QStringLiteral("Datei entfernt oder umbenannt: ") + QFile::decodeName(fileWatch_->Path()));
}

QString TForm1::RememberedFolder() {
  const QString folder = QSettings().value(kRememberedFolderKey).toString();
  return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void TForm1::RememberFolderOf(const QString& fileName) {
  const QString folder = QFileInfo(fileName).absolutePath();
  if (folder == OpenDialog->Directory()) return;  // a reload: nothing new to remember
  OpenDialog->SetDirectory(folder);
  QSettings().setValue(kRememberedFolderKey, folder);
}

}  // namespace bq
