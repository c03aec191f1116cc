// The ways a picture comes into the window besides the load button (a drop, Ctrl+O, F5,
// the file changing on disk), the folder the dialog remembers, the window's size on a
// small screen, and what assistive technology is told about the window and its panels.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "viewer_fixture.h"
#include "captured_messages.h"

namespace bq {
namespace {

constexpr Rgb kRed = 0x0000F8;   // colour word $001F
constexpr Rgb kBlue = 0xF80000;  // $F800

// 2 x 2 plain pictures of one colour each, and one of another size.
constexpr const char* kBlue2x2 = "{ 0,\n0,\n2,\n2,\n0xF800, 0xF800, 0xF800, 0xF800\n};\n";
constexpr const char* kRed2x2 = "{ 0,\n0,\n2,\n2,\n0x001F, 0x001F, 0x001F, 0x001F\n};\n";
constexpr const char* kRed3x1 = "{ 0,\n0,\n3,\n1,\n0x001F, 0x001F, 0x001F\n};\n";
constexpr const char* kHuge = "{ 0,\n0,\n65535,\n65535,\n0x001F, 0x001F,\n};\n";

const QString kStartTitle = QStringLiteral("Bild aus C-Quelle darstellen");

// Writes the file in place, as an editor or a generator that truncates does.
void Rewrite(const std::string& path, const char* content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Writes a new file beside it and renames it over the old one, as careful generators do.
void Replace(const std::string& path, const char* content) {
  Rewrite(path + ".neu", content);
  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  ASSERT_TRUE(QFile::rename(QString::fromStdString(path + ".neu"), QString::fromStdString(path)));
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

class WaysInTest : public test::ShownForm {
 protected:
  Rgb At(int x, int y) { return form.TheImage->Pixel(x, y); }
  QString Panel(int i) const { return form.StaBar->PanelText(i); }

  // A drop of the given data onto the window; true when the window took it.
  bool Drop(const QMimeData& data) {
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
  }

  QSignalSpy loads{&form, &TForm1::SourceLoaded};
};

TEST_F(WaysInTest, DroppedFileIsLoadedAsTheLoadCommandLoadsIt) {
  test::TempFile file(kBlue2x2);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Q(file.path()))});
  ASSERT_TRUE(Drop(data));
  EXPECT_EQ(form.windowTitle(), Q(file.path()));
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 2"));
  EXPECT_EQ(At(1, 1), kBlue);
  EXPECT_EQ(loads.count(), 1);
}

TEST_F(WaysInTest, DropsOfAnythingButOneLocalFileAreRefused) {
  test::TempFile a(kBlue2x2);
  test::TempFile b(kRed2x2);
  QMimeData two, web, text;
  two.setUrls({QUrl::fromLocalFile(Q(a.path())), QUrl::fromLocalFile(Q(b.path()))});
  web.setUrls({QUrl(QStringLiteral("https://example.invalid/bild.c"))});
  text.setText(Q(a.path()));
  for (const QMimeData* data : {&two, &web, &text}) EXPECT_FALSE(Drop(*data));
  EXPECT_EQ(form.windowTitle(), kStartTitle);
  EXPECT_EQ(loads.count(), 0);
}

TEST_F(WaysInTest, CtrlOOpensTheLoadDialogAndF5LoadsTheFileAgainAt1To1) {
  test::TempFile file(kBlue2x2);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  int asked = 0;
  form.OpenDialog->SetChooser([&](const tk::OpenDialog&) {
    ++asked;
    return std::optional<QString>(Q(file.path()));
  });
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(form.windowTitle(), Q(file.path()));

  form.SetViewRect(tk::Rect{0, 0, 8, 8});
  Rewrite(file.path(), kRed3x1);
  QTest::keyClick(&form, Qt::Key_F5);
  EXPECT_EQ(asked, 1);  // no dialog
  EXPECT_EQ(Panel(0), QStringLiteral("3 x 1"));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 3, 1}));
  EXPECT_EQ(At(2, 0), kRed);
}

TEST_F(WaysInTest, F5BeforeAnyLoadDoesNothing) {
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_F5);
  EXPECT_EQ(loads.count(), 0);
  EXPECT_FALSE(form.TheImage->HasSurface());
}

TEST_F(WaysInTest, RewrittenFileIsLoadedAgainKeepingTheZoomWhileTheSizeStays) {
  test::TempFile file(kBlue2x2);
  LoadFile(file.path());
  form.SetViewRect(tk::Rect{0, 0, 6, 6});  // as a zoom drag leaves it
  loads.clear();

  Rewrite(file.path(), kRed2x2);
  ASSERT_TRUE(loads.wait(5000));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 6, 6}));
  EXPECT_EQ(form.UrSize(), QPoint(2, 2));
  EXPECT_EQ(At(5, 5), kRed);  // drawn at the kept zoom
  EXPECT_EQ(form.windowTitle(), Q(file.path()));

  Replace(file.path(), kRed3x1);  // another size: back to 1:1
  ASSERT_TRUE(loads.wait(5000));
  EXPECT_EQ(Panel(0), QStringLiteral("3 x 1"));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 3, 1}));
  EXPECT_EQ(form.BildFaktor(), 1.0f);

  Rewrite(file.path(), kBlue2x2);  // still watched after the replacement
  ASSERT_TRUE(loads.wait(5000));
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 2"));
}

TEST_F(WaysInTest, BurstOfWritesGivesOneReload) {
  test::TempFile file(kBlue2x2);
  LoadFile(file.path());
  form.ReloadTimer->setInterval(500);  // far longer than the pauses below
  loads.clear();
  for (const char* content : {kRed3x1, kBlue2x2, kRed3x1, kBlue2x2, kRed2x2}) {
    Rewrite(file.path(), content);
    QTest::qWait(20);  // the event loop sees each write on its own
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() > 0; }, 5000));
  QTest::qWait(800);
  EXPECT_EQ(loads.count(), 1);
  EXPECT_EQ(At(1, 1), kRed);  // the last write
}

TEST_F(WaysInTest, RemovedOrRenamedFileLeavesThePictureAndSaysSo) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bild.c"));
  const QString gone = QStringLiteral("Datei entfernt oder umbenannt: ") + path;
  Rewrite(path.toStdString(), kBlue2x2);
  LoadFile(path.toStdString());
  const QImage shown = form.TheImage->Surface().copy();

  ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("anders.c"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Panel(2) == gone; }, 5000)) << Panel(2).toStdString();
  EXPECT_EQ(form.TheImage->Surface(), shown);
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 2"));
  EXPECT_EQ(form.windowTitle(), path);

  // Written anew under its name, it is loaded again.
  loads.clear();
  Rewrite(path.toStdString(), kRed2x2);
  ASSERT_TRUE(loads.wait(5000));
  EXPECT_EQ(At(0, 0), kRed);

  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Panel(2) == gone; }, 5000)) << Panel(2).toStdString();
  EXPECT_EQ(At(0, 0), kRed);
}

TEST_F(WaysInTest, ReloadThatCannotReadTheFileSaysSoInPanel2WithoutAMessageBox) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bild.c"));
  Rewrite(path.toStdString(), kBlue2x2);
  LoadFile(path.toStdString());
  form.ReloadTimer->setInterval(1000);  // both steps below fall into one quiet wait

  // In its place now a folder of the same name: the reader refuses it. A message box
  // would fail the test (the test main's hook).
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkdir(path));
  const QString refused = QStringLiteral("Datei kann nicht geöffnet werden: ") + path;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Panel(2).startsWith(refused); }, 5000)) << Panel(2).toStdString();
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 2"));
  EXPECT_EQ(form.windowTitle(), path);
}

// What may stand under the file's name for a while instead of a readable file.
struct StandIn {
  const char* what;
  bool (*make)(const QString& path);
  bool (*remove)(const QString& path);
};

bool MakeFolder(const QString& path) { return QDir().mkdir(path); }
bool RemoveFolder(const QString& path) { return QDir().rmdir(path); }
bool MakePipe(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }
bool RemoveFile(const QString& path) { return QFile::remove(path); }

TEST_F(WaysInTest, FileIsFollowedOnAfterAReloadFoundAFolderOrPipeInItsPlace) {
  const StandIn standIns[] = {{"folder", MakeFolder, RemoveFolder}, {"pipe", MakePipe, RemoveFile}};
  for (const StandIn& standIn : standIns) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.c"));
    Rewrite(path.toStdString(), kBlue2x2);
    LoadFile(path.toStdString());
    form.ReloadTimer->setInterval(1000);  // removal and stand-in fall into one quiet wait

    ASSERT_TRUE(QFile::remove(path)) << standIn.what;
    ASSERT_TRUE(standIn.make(path)) << standIn.what;
    const QString refused = QStringLiteral("Datei kann nicht geöffnet werden: ") + path;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel(2).startsWith(refused); }, 5000))
        << standIn.what << ": " << Panel(2).toStdString();

    // A readable file under the name again: loaded, and watched as before.
    form.ReloadTimer->setInterval(50);
    loads.clear();
    ASSERT_TRUE(standIn.remove(path)) << standIn.what;
    Rewrite(path.toStdString(), kRed2x2);
    ASSERT_TRUE(loads.wait(5000)) << standIn.what << ": " << Panel(2).toStdString();
    EXPECT_EQ(At(0, 0), kRed) << standIn.what;
    Rewrite(path.toStdString(), kRed3x1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel(0) == QStringLiteral("3 x 1"); }, 5000)) << standIn.what;
  }
}

TEST_F(WaysInTest, DialogStartsInTheFolderOfTheLastLoadedFileAlsoInTheNextRun) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bild.c"));
  Rewrite(path.toStdString(), kBlue2x2);
  LoadFile(path.toStdString());
  EXPECT_EQ(form.OpenDialog->Directory(), dir.path());

  auto nextPicture = std::make_unique<PictureState>();
  TForm1 nextRun(*nextPicture);  // the settings outlive the window
  EXPECT_EQ(nextRun.OpenDialog->Directory(), dir.path());
  EXPECT_EQ(QDir(nextRun.OpenDialog->MakeDialog()->directory()).absolutePath(), QDir(dir.path()).absolutePath());

  // A folder that is gone is forgotten: the dialog opens in the working folder.
  LoadFile(std::nullopt);
  const QString removed = dir.path();
  ASSERT_TRUE(dir.remove());
  TForm1 afterRemoval(*nextPicture);
  EXPECT_EQ(afterRemoval.OpenDialog->Directory(), QString()) << removed.toStdString();
}

TEST_F(WaysInTest, MainWindowAndPanelsReachAssistiveTechnologyWithTheirTexts) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), kStartTitle);

  test::TempFile file(kBlue2x2);
  LoadFile(file.path());
  const QString shown[] = {QStringLiteral("2 x 2"), QStringLiteral("1 Colors"), Panel(2)};
  EXPECT_TRUE(shown[2].startsWith(QStringLiteral("gelesene Zeilen: ")));
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(form.StaBar->Panel(i));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(QAccessible::Name), shown[i]) << i;
  }
  EXPECT_EQ(window->text(QAccessible::Name), Q(file.path()));
}

TEST_F(WaysInTest, PanelsShowTheLargestSizeWholeAndACutReportAsToolTip) {
  test::TempFile huge(kHuge);
  {
    test::CapturedMessages tooLarge;
    LoadFile(huge.path());
  }
  const QLabel* size = form.StaBar->Panel(0);
  EXPECT_EQ(size->text(), QStringLiteral("65535 x 65535"));
  EXPECT_GE(size->width(), size->sizeHint().width());
  EXPECT_GT(size->width(), 80);
  EXPECT_EQ(form.StaBar->Panel(1)->x(), size->width());

  form.resize(300, 680);  // panel 2 keeps about 100 pixels for the reader's report
  const QLabel* report = form.StaBar->Panel(2);
  EXPECT_LT(report->width(), report->sizeHint().width());
  EXPECT_EQ(report->toolTip(), report->text());
  form.resize(920, 680);
  EXPECT_EQ(report->toolTip(), QString());
}

struct ScreenCase {
  QSize available;
  QSize window;
};

TEST(FitIntoScreen, WholeWindowWithTheListStaysOnTheScreen) {
  // 1280 x 1024 at the scale factors 1, 1.5 and 2, and a small screen.
  const ScreenCase cases[] = {{{1280, 1024}, {920, 680}},
                              {{853, 682}, {837, 634}},
                              {{640, 512}, {624, 464}},
                              {{800, 600}, {784, 552}}};
  for (const ScreenCase& c : cases) {
    auto picture = std::make_unique<PictureState>();
    TForm1 form(*picture);
    form.FitIntoScreen(QRect(QPoint(0, 0), c.available));
    form.show();
    EXPECT_EQ(form.size(), c.window) << c.available.width();
    EXPECT_EQ(form.GroupBox1->geometry().right(), form.width() - 1) << c.available.width();
    EXPECT_EQ(form.StaBar->geometry().bottom(), form.height() - 1) << c.available.width();
  }
}

}  // namespace
}  // namespace bq
