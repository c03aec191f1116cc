#pragma once
// The main window: picture area, palette strip, pixel list, buttons and status bar,
// and the load command that fills them.
#include <QByteArray>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QPoint>
#include <QPushButton>
#include <QWidget>
#include <optional>

class QTimer;

#include "Convert.h"
#include "FileWatch.h"
#include "ForeignControls.h"
#include "ForeignReading.h"
#include "ForeignShown.h"
#include "ImageControl.h"
#include "NativeShown.h"
#include "OpenDialog.h"
#include "PictureState.h"
#include "Rect.h"
#include "StatusBar.h"
#include "VirtualListBox.h"

namespace bq {

// The colour of an active window's border in the "Cyan Night" look; the load command
// clears the picture area with it.
inline constexpr Rgb kActiveBorderColor = 0x4A3A1E;  // #1E3A4A
inline constexpr Rgb kSilver = 0xC0C0C0;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(PictureState& picture, QWidget* parent = nullptr);

  // Controls, named as their objectName.
  tk::OpenDialog* OpenDialog;
  tk::StatusBar* StaBar;
  tk::ImageControl* TheImage;
  QFrame* Panel1;
  QPushButton* LadeButton;
  QGroupBox* PalBox;
  tk::ImageControl* PalImage;
  QGroupBox* GroupBox1;
  tk::VirtualListBox* PxLiBo;
  QPushButton* PixListButton;
  QCheckBox* StretchCheck;
  // Another reading of a foreign picture: format, width, byte and colour order.
  ForeignControls* Foreign;
  // Waits until a burst of writes to the loaded file has ended, then loads it again.
  QTimer* ReloadTimer;

  // Rebuilds PicBitmap from the picture data and draws it into ViewRect, clears the
  // rest of the picture area and draws the palette strip.
  void DrawPicture();

  // The load command's steps after the dialog: reads the file at that full path, publishes
  // it and draws it. Every other way in (command line, drop, F5) takes the same steps.
  void LoadSourceFile(const QString& fileName);
  // The same for a name given as the system's bytes, as the command line gives it: a name
  // that is not UTF-8 keeps its bytes up to the reader.
  void LoadSourcePath(const QByteArray& path);

  // How later loads of the file at that full path read it (the command line's --pixels,
  // --size, --array, --native for the file it names); an empty path: of every file.
  // Other files are read as the file states or as the guess finds.
  void SetReadOptions(const foreign::ReadOptions& options, const QByteArray& forPath = QByteArray()) {
    readOptions_ = options;
    optionsPath_ = forPath;
  }
  foreign::ReadOptions ReadOptionsFor(const QByteArray& path) const {
    return optionsPath_.isEmpty() || path == optionsPath_ ? readOptions_ : foreign::ReadOptions{};
  }
  // True while the loaded picture is another tool's.
  bool ShowsForeign() const { return shown_ == &foreign_; }
  const ForeignShown& ForeignPicture() const { return foreign_; }
  // True while a reading of a foreign picture runs beside the window.
  bool Reading() const { return reading_->Running(); }
  // How long a load or a control change waits for its reading before the window goes on
  // answering and shows the outcome when it comes.
  void SetReadingWait(int milliseconds) { readingWaitMs_ = milliseconds; }

  // Sizes the window for the screen's available area, so that the whole window with its
  // list is on screen; on a screen large enough it keeps its designed size.
  void FitIntoScreen(const QRect& available);

  const tk::Rect& ViewRect() const { return viewRect_; }
  void SetViewRect(const tk::Rect& r) { viewRect_ = r; }
  QPoint UrSize() const { return UrSize_; }
  float BildFaktor() const { return BildFaktor_; }
  QPoint MausRunter() const { return MausRunter_; }
  const QImage& PicBitmap() const { return PicBitmap_; }
  PictureState& Picture() { return picture_; }

 signals:
  // A load got as far as publishing a picture, whichever way it came in.
  void SourceLoaded(const QString& fileName);

 public slots:
  void LadeButtonClick();
  // F5: the loaded file once more, as the load command loads it.
  void ReloadSourceFile();

  // Mouse inspection and zoom.
  void TheImageMouseDown(Qt::MouseButton Button, Qt::MouseButtons Shift, Qt::KeyboardModifiers Modifiers,
                         QPoint pos);
  void TheImageMouseMove(Qt::MouseButtons Shift, Qt::KeyboardModifiers Modifiers, QPoint pos);
  void TheImageMouseUp(Qt::MouseButton Button, Qt::MouseButtons Shift, Qt::KeyboardModifiers Modifiers,
                       QPoint pos);
  void PalImageMouseDown(Qt::MouseButton Button, Qt::MouseButtons Shift, Qt::KeyboardModifiers Modifiers,
                         QPoint pos);

  // The pixel list view.
  void PixListButtonClick();
  QString PxLiBoData(int Index) const;
  void PxLiBoMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint pos);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void LayOutControls();
  void SetTabOrder();
  void FormCreate();
  void FormResize();
  void CreateShortcuts();

  // How a load treats the zoom: the load command starts at 1:1; a reload of a changed
  // file keeps the zoom while the picture's size stays the same; another reading of a
  // foreign picture keeps the zoom factor whatever its new size.
  enum class Zoom { Reset, KeepForSameSize, KeepFactor };
  // How a failed read is reported: a message box, or panel 2 for a reload nobody asked for.
  enum class FailureReport { MessageBox, Panel };
  void Load(const QByteArray& path, Zoom zoom, FailureReport report);
  // A reading the window asked for: a file to load, or the shown picture with the controls'
  // options.
  struct Wanted {
    ForeignReading::Kind kind = ForeignReading::Kind::Load;
    QByteArray path;
    Zoom zoom = Zoom::Reset;
    FailureReport report = FailureReport::MessageBox;
    FileStamp stamp;
    bool keepChoice = false;
    foreign::ReadOptions asked;    // the options of the load
    foreign::ReadOptions options;  // the options read with
  };
  // Starts the reading, or keeps it for when the running one is done; a newer wish replaces
  // a kept one, and the running one's outcome is then not shown.
  void Ask(const Wanted& wanted);
  void Begin(const Wanted& wanted);
  void ReadingFinished();
  void ShowReadingNote(const Wanted& wanted);
  // The steps of a load after its reading: a foreign picture, or the native reader's turn.
  void Complete(const Wanted& wanted, bool foreign);
  void ShowDecoded();
  // The panels and the warning sign as the shown picture has them.
  void ShowTexts();

  // The loaded file changed on disk, or is gone.
  void ReloadChangedFile();
  void ReportFileGone();

  // The steps of a load after a read that gave a picture, native or foreign.
  void Publish(ShownPicture& shown, const Wanted& wanted);
  // A foreign picture's controls: set to it as read, and the width it came out with.
  void PresentForeignChoice();
  void ShowForeignWidth();
  // The controls changed: the same picture decoded anew, drawn at the same zoom.
  void ForeignChoiceChanged();
  foreign::ReadOptions OptionsOf(const ForeignChoice& choice) const;
  // What the controls offer for a picture as its layout describes it.
  static ForeignOffer OfferFor(const foreign::Description& stated);
  foreign::ReadOptions shownOptions_;  // the options the shown foreign file was read with
  // Sets ViewRect and UrSize for the picture's size: from the top left at 1:1, or at the
  // present zoom factor.
  void SetZoomFor(QPoint size, Zoom zoom);
  // The picture pixel that the drawing put at a surface point, if any.
  std::optional<QPoint> PicturePixelAt(QPoint surfacePoint) const;

  // The folder of the last loaded file, kept from run to run.
  static QString RememberedFolder();
  void RememberFolderOf(const QString& fileName);

  // Steps of DrawPicture.
  void RebuildPicBitmap();
  void DrawIntoViewRect();
  void ClearAroundViewRect();
  void DrawPaletteStrip();

  PictureState& picture_;
  foreign::ReadOptions readOptions_;
  QByteArray optionsPath_;  // the file readOptions_ apply to; empty: every file
  ForeignReading* reading_ = nullptr;
  Wanted running_;               // what the running reading is for
  std::optional<Wanted> next_;   // what to read once it is done
  int readingWaitMs_ = 50;
  QString beforeNote_;           // panel 2 before "wird gelesen"; empty: no note shown
  NativeShown native_{picture_};
  ForeignShown foreign_;
  ShownPicture* shown_ = &native_;   // the picture the window shows
  ShownPicture* listed_ = &native_;  // the picture whose listing the pixel list shows
  FileWatch* fileWatch_ = nullptr;   // follows the loaded file
  QImage PicBitmap_;
  tk::Rect viewRect_;
  QPoint MausRunter_{0, 0};  // where the last press on TheImage happened; X -1: no drag
  QPoint UrSize_{0, 0};      // the picture's size at the last load, the zoom's reference
  float BildFaktor_ = 0.0f;  // the zoom factor: 1.0 after every load
};

}  // namespace bq
