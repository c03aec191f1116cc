// Status bar, virtual list box, open dialog and style manager of the toolkit layer.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OpenDialog.h"
#include "StatusBar.h"
#include "StyleManager.h"
#include "VirtualListBox.h"
#include "captured_messages.h"

namespace bq::tk {
namespace {

TEST(StatusBar, FixedPanelsAndTheLastTakesTheRest) {
  StatusBar bar({80, 80, 50});
  bar.show();
  for (int width : {920, 400}) {
    bar.resize(width, 30);
    EXPECT_EQ(bar.Panel(0)->geometry(), QRect(0, 0, 80, 30));
    EXPECT_EQ(bar.Panel(1)->geometry(), QRect(80, 0, 80, 30));
    EXPECT_EQ(bar.Panel(2)->geometry(), QRect(160, 0, width - 160, 30));
  }
  bar.SetPanelText(2, QStringLiteral("gelesene Zeilen: 12"));
  bar.SetPanelText(2, QStringLiteral("Item 0:0 = 0"));
  EXPECT_EQ(bar.PanelText(2), QStringLiteral("Item 0:0 = 0"));  // each write replaces all
  EXPECT_EQ(bar.PanelText(0), QString());
  bar.SetPanelText(3, QStringLiteral("nowhere"));  // no such panel: nothing happens
  EXPECT_EQ(bar.PanelText(3), QString());
}

// A panel shows its text whole when the text's advance fits inside the label's frame
// after the indent at the left.
bool ShowsWhole(const QLabel* panel) {
  const int room = panel->contentsRect().width() - panel->indent();
  return panel->fontMetrics().horizontalAdvance(panel->text()) <= room;
}

TEST(StatusBar, PanelsGrowToTheirTextAndShrinkBackToTheirWidth) {
  StatusBar bar({80, 80, 50});
  bar.resize(920, 30);
  bar.show();
  bar.SetPanelText(0, QStringLiteral("65535 x 65535"));
  bar.SetPanelText(1, QStringLiteral("2097152 Colors"));
  for (int i : {0, 1}) {
    EXPECT_GT(bar.Panel(i)->width(), 80) << i;
    EXPECT_TRUE(ShowsWhole(bar.Panel(i))) << i;
    EXPECT_EQ(bar.Panel(i)->toolTip(), QString()) << i;
  }
  EXPECT_EQ(bar.Panel(1)->x(), bar.Panel(0)->width());
  EXPECT_EQ(bar.Panel(2)->x(), bar.Panel(0)->width() + bar.Panel(1)->width());
  EXPECT_EQ(bar.Panel(2)->geometry().right(), 919);  // the last still reaches the end

  bar.SetPanelText(0, QStringLiteral("3 x 2"));
  EXPECT_EQ(bar.Panel(0)->width(), 80);
  EXPECT_EQ(bar.Panel(1)->x(), 80);
}

TEST(StatusBar, LastPanelShowsACutTextAsToolTip) {
  StatusBar bar({80, 80, 50});
  bar.resize(400, 30);
  bar.show();
  const QString longText = QStringLiteral("Palettenende fehlt: gelesene Zeilen: 123456 Palette: 255 Einträge, "
                                          "und noch viel mehr Text, der nicht hineinpasst");
  bar.SetPanelText(2, longText);
  EXPECT_FALSE(ShowsWhole(bar.Panel(2)));
  EXPECT_EQ(bar.Panel(2)->toolTip(), longText);

  bar.resize(2000, 30);  // room enough: no tool tip
  EXPECT_TRUE(ShowsWhole(bar.Panel(2)));
  EXPECT_EQ(bar.Panel(2)->toolTip(), QString());
  bar.resize(400, 30);
  EXPECT_EQ(bar.Panel(2)->toolTip(), longText);
  bar.SetPanelText(2, QStringLiteral("Item 0:0 = 0"));
  EXPECT_EQ(bar.Panel(2)->toolTip(), QString());
}

TEST(StatusBar, AssistiveTechnologyReadsThePanelTexts) {
  StatusBar bar({80, 80, 50});
  bar.resize(920, 30);
  bar.show();
  const QString texts[] = {QStringLiteral("70 x 46"), QStringLiteral("255 Colors"),
                           QStringLiteral("gelesene Zeilen: 12 Palette: 3 Einträge")};
  for (int i = 0; i < 3; ++i) {
    bar.SetPanelText(i, texts[i]);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(bar.Panel(i));
    ASSERT_NE(panel, nullptr) << i;
    EXPECT_EQ(panel->role(), QAccessible::StaticText) << i;
    EXPECT_EQ(panel->text(QAccessible::Name), texts[i]) << i;
    if (QAccessibleTextInterface* text = panel->textInterface()) {
      EXPECT_EQ(text->text(0, text->characterCount()), texts[i]) << i;
    }
  }
}

TEST(VirtualListBox, AsksForRowTextsOnDemandOnly) {
  VirtualListBox list;
  list.resize(113, 200);
  int asked = 0;
  list.SetRowText([&asked](int row) {
    ++asked;
    return QStringLiteral("%1:0 = 7").arg(row);
  });
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemAtPos(QPoint(5, 5)), -1);  // empty list: no row anywhere

  list.SetCount(2'097'152);
  EXPECT_EQ(list.model()->rowCount(), 2'097'152);
  EXPECT_EQ(asked, 0);  // no text is made until someone needs it
  EXPECT_EQ(list.Item(1'000'000), QStringLiteral("1000000:0 = 7"));
  EXPECT_EQ(list.model()->index(3, 0).data().toString(), QStringLiteral("3:0 = 7"));
  EXPECT_EQ(list.Item(-1), QString());
  EXPECT_EQ(list.Item(2'097'152), QString());

  list.Clear();
  EXPECT_EQ(list.Count(), 2'097'152);  // a clear leaves the count
}

TEST(VirtualListBox, ItemAtPosFindsTheRowUnderThePoint) {
  VirtualListBox list;
  list.resize(113, 200);
  list.SetRowText([](int row) { return QString::number(row); });
  list.SetCount(3);
  list.show();
  const QRect second = list.visualRect(list.model()->index(1, 0));
  ASSERT_TRUE(second.isValid());
  EXPECT_EQ(list.ItemAtPos(second.center()), 1);
  EXPECT_EQ(list.ItemAtPos(QPoint(5, 190)), -1);  // below the last row
  EXPECT_EQ(list.ItemAtPos(QPoint(-1, second.center().y())), -1);
  EXPECT_EQ(list.ItemAtPos(QPoint(5, 100000)), -1);
}

TEST(OpenDialog, ChooserAnswersAndCancelKeepsTheName) {
  OpenDialog dialog(nullptr);
  QTemporaryDir dir;
  const QString chosen = dir.filePath(QStringLiteral("bild.c"));
  dialog.SetChooser([&](const OpenDialog&) { return std::optional<QString>(chosen); });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), chosen);

  dialog.SetChooser([](const OpenDialog&) { return std::optional<QString>(); });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), chosen);
}

TEST(OpenDialog, OffersCFilesFirstAndAllFilesIncludingNamesWithoutDot) {
  OpenDialog dialog(nullptr);
  dialog.SetFilter(QStringLiteral("C Dateien (*.c)|*.c|alles (*.*)|*.*"));
  ASSERT_EQ(dialog.Choices().size(), 2u);

  const auto shown = dialog.MakeDialog();
  EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFile);
  auto* combo = shown->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("C Dateien (*.c)"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("alles (*.*)"));
  EXPECT_EQ(combo->currentIndex(), 0);

  QTemporaryDir dir;
  for (const char* name : {"bild.c", "bild.h", "README"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QDir folder(dir.path());
  const auto matching = [&](std::size_t choice) {
    return folder.entryList(dialog.Choices()[choice].patterns.split(QLatin1Char(' ')), QDir::Files,
                            QDir::Name);
  };
  EXPECT_EQ(matching(0), QStringList{QStringLiteral("bild.c")});
  EXPECT_EQ(matching(1), (QStringList{QStringLiteral("README"), QStringLiteral("bild.c"),
                                      QStringLiteral("bild.h")}));
}

TEST(OpenDialog, StartsInTheGivenFolder) {
  OpenDialog dialog(nullptr);
  QTemporaryDir dir;
  EXPECT_EQ(dialog.Directory(), QString());
  dialog.SetDirectory(dir.path());
  EXPECT_EQ(QDir(dialog.MakeDialog()->directory()).absolutePath(), QDir(dir.path()).absolutePath());
}

// Notes whether anybody opens a FIFO for reading while it lives. Opening the writing end
// without blocking succeeds only while a reader has the FIFO open; the opened and at once
// closed writing end also ends that reader's wait, so a faulty dialog is caught, not hung.
class FifoReaderWatch {
 public:
  explicit FifoReaderWatch(const QByteArray& path)
      : path_(path), thread_([this] {
          while (!stop_) {
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
              opened_ = true;
              ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~FifoReaderWatch() {
    stop_ = true;
    thread_.join();
  }
  FifoReaderWatch(const FifoReaderWatch&) = delete;
  FifoReaderWatch& operator=(const FifoReaderWatch&) = delete;
  bool Opened() const { return opened_; }

 private:
  QByteArray path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> opened_{false};
  std::thread thread_;
};

// Notes whether a regular file is opened while it lives (inotify's open event).
class FileOpenWatch {
 public:
  explicit FileOpenWatch(const QByteArray& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, path.constData(), IN_OPEN);
  }
  ~FileOpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileOpenWatch(const FileOpenWatch&) = delete;
  FileOpenWatch& operator=(const FileOpenWatch&) = delete;
  bool Watching() const { return fd_ >= 0; }
  bool Opened() const {
    alignas(inotify_event) char buffer[4096];
    return ::read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_;
};

// The dialog must not read a file to find its type: a name without a telling suffix made
// the stock dialog read the file's first bytes, on the GUI thread, and a FIFO or a file
// under /proc can keep such a read waiting for good.
TEST(OpenDialog, ListsAndCompletesWithoutOpeningAnyFile) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("rohr"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString data = dir.filePath(QStringLiteral("daten"));  // no suffix: the name tells nothing
  QFile plain(data);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("{ 0,\n0,\n1,\n1,\n0x001F\n};\n");
  plain.close();

  FifoReaderWatch fifoWatch(QFile::encodeName(fifo));
  FileOpenWatch dataWatch(QFile::encodeName(data));
  ASSERT_TRUE(dataWatch.Watching());
  OpenDialog dialog(nullptr);
  dialog.SetFilter(QStringLiteral("C Dateien (*.c)|*.c|alles (*.*)|*.*"));
  dialog.SetDirectory(dir.path());
  const auto shown = dialog.MakeDialog();
  shown->selectNameFilter(QStringLiteral("alles (*.*)"));  // every file
  shown->show();
  auto* model = shown->findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  const QModelIndex folder = model->index(dir.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) >= 1; }, 5000));
  // Icon and type of every entry, as the list and the detail view show them.
  for (int row = 0; row < model->rowCount(folder); ++row) {
    const QModelIndex entry = model->index(row, 0, folder);
    EXPECT_FALSE(model->data(entry, Qt::DecorationRole).isNull());
    EXPECT_EQ(model->type(entry), QStringLiteral("Datei"));
  }
  // Paths typed into the name field, which the completer looks up.
  auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  for (const QString& typed : {fifo, data}) {
    name->clear();
    QTest::keyClicks(name, typed);
    QTest::qWait(100);
  }
  EXPECT_EQ(model->type(model->index(dir.path())), QStringLiteral("Ordner"));
  shown->hide();
  EXPECT_FALSE(fifoWatch.Opened());
  EXPECT_FALSE(dataWatch.Opened());
}

TEST(StyleManager, AppliesACarriedStyle) {
  qApp->setStyleSheet(QString());
  EXPECT_TRUE(TrySetStyle(QStringLiteral("Cyan Night"), true));
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton")));
  qApp->setStyleSheet(QString());
}

TEST(StyleManager, MissingStyleReportsOnlyWhenAsked) {
  qApp->setStyleSheet(QStringLiteral("QWidget { color: red; }"));
  test::CapturedMessages messages;
  EXPECT_FALSE(TrySetStyle(QStringLiteral("Nebel"), false));
  EXPECT_TRUE(messages.texts().isEmpty());
  EXPECT_FALSE(TrySetStyle(QStringLiteral("Nebel"), true));
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Stil 'Nebel' nicht gefunden")});
  EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QWidget { color: red; }"));  // left as it was
  qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace bq::tk
