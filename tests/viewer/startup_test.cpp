// The command line of the viewer: help, version, wrong arguments, and the file that is
// loaded at start as the load command loads a chosen one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "StartUp.h"
#include "viewer_fixture.h"
#include "captured_messages.h"

namespace bq {
namespace {

using Kind = StartRequest::Kind;

// An empty file field means that no file is expected.
struct ArgumentsCase {
  QByteArrayList args;
  Kind kind;
  QByteArray file;
};

// The version option wins even when a file comes before it, "--" turns every later argument into a
// file, a lone "-" is a file, and an empty argument or a second file makes the request Wrong.
TEST(ParseArguments, KnowsHelpVersionOneFileAndRefusesTheRest) {
  const ArgumentsCase cases[] = {
      {{}, Kind::Window, {}},
      {{"bild.c"}, Kind::Window, "bild.c"},
      {{"--help"}, Kind::Help, {}},
      {{"-h"}, Kind::Help, {}},
      {{"bild.c", "--version"}, Kind::Version, {}},
      {{"--", "-bild.c"}, Kind::Window, "-bild.c"},  // after "--" every argument is a file
      {{"--", "--help"}, Kind::Window, "--help"},
      {{"-"}, Kind::Window, "-"},
      {{"bild\xff.c"}, Kind::Window, "bild\xff.c"},  // a name that is not UTF-8 keeps its bytes
      {{"--zoom"}, Kind::Wrong, {}},
      {{"a.c", "b.c"}, Kind::Wrong, {}},
      {{""}, Kind::Wrong, {}},
  };
  for (const ArgumentsCase& c : cases) {
    const StartRequest r = ParseArguments(c.args);
    EXPECT_EQ(r.kind, c.kind) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.file, c.file) << c.args.join(' ').toStdString();
    // wrongText is filled exactly when the kind is Wrong, and for no other kind.
    EXPECT_EQ(r.wrongText.isEmpty(), c.kind != Kind::Wrong) << c.args.join(' ').toStdString();
  }
  EXPECT_EQ(ParseArguments({"--zoom"}).wrongText, QStringLiteral("unbekannte Option: --zoom"));
  // The whole list is scanned, so --version is found after Qt's "-platform offscreen" pair. After
  // "--", "--help" is a file name and asks for nothing.
  EXPECT_TRUE(AsksForInformation({"-platform", "offscreen", "--version"}));
  EXPECT_FALSE(AsksForInformation({"--", "--help"}));
  EXPECT_FALSE(AsksForInformation({"bild.c"}));
}

// wrong is the expected start of the error text. With nullptr the arguments must be accepted, and
// the remaining fields are then compared with the parsed options.
struct ReadOptionCase {
  QByteArrayList args;
  const char* wrong;  // nullptr: accepted
  std::string pixels;
  std::uint32_t width, height;
  std::string array;
  bool native;
};

// --size with only a width leaves the height at 0, a zero width is refused, an option needs its
// value, may appear only once, and --native may not be combined with the three other options.
TEST(ParseArguments, ReadingOptionsAsForTheCommandLineCompanion) {
  const ReadOptionCase cases[] = {
      {{"bild.c"}, nullptr, "", 0, 0, "", false},
      {{"--pixels", "rgb565be", "--size", "128x64", "bild.c"}, nullptr, "rgb565be", 128, 64, "", false},
      {{"bild.c", "--size", "320", "--array", "logo"}, nullptr, "", 320, 0, "logo", false},
      {{"--native", "bild.c"}, nullptr, "", 0, 0, "", true},
      {{"--pixels", "rgb566", "bild.c"}, "unbekanntes Pixelformat: rgb566 (bekannt: ", "", 0, 0, "", false},
      {{"--size", "12y4", "bild.c"}, "falsche Größe: 12y4 (erwartet BREITExHÖHE, etwa 128x64)", "", 0, 0, "", false},
      {{"--size", "0x4", "bild.c"}, "falsche Größe: 0x4", "", 0, 0, "", false},
      {{"bild.c", "--pixels"}, "es fehlt der Wert der Option --pixels", "", 0, 0, "", false},
      {{"--array", "a", "--array", "b"}, "Option doppelt angegeben: --array", "", 0, 0, "", false},
      {{"--native", "--pixels", "rgb24", "bild.c"}, "--native schließt --pixels, --size und --array aus", "", 0, 0, "",
       false},
      {{"--", "--native"}, nullptr, "", 0, 0, "", false},  // a file of that name
  };
  for (const ReadOptionCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const StartRequest r = ParseArguments(c.args);
    if (c.wrong != nullptr) {
      EXPECT_EQ(r.kind, Kind::Wrong);
      // Only the start of the text is compared, because the message for an unknown pixel format
      // goes on to list the known names.
      EXPECT_TRUE(r.wrongText.startsWith(QString::fromUtf8(c.wrong))) << r.wrongText.toStdString();
      continue;
    }
    EXPECT_EQ(r.kind, Kind::Window);
    EXPECT_EQ(r.options.pixels, c.pixels);
    EXPECT_EQ(r.options.width, c.width);
    EXPECT_EQ(r.options.height, c.height);
    EXPECT_EQ(r.options.array, c.array);
    EXPECT_EQ(r.options.native, c.native);
  }
  // The list of known pixel format names begins with rgb565le, followed by a space.
  EXPECT_TRUE(KnownPixelNames().startsWith(QStringLiteral("rgb565le ")));
}

TEST(ParseArguments, HelpAndVersionTexts) {
  EXPECT_TRUE(HelpText().startsWith(
      QStringLiteral("Aufruf: bildquelle [--pixels NAME] [--size BxH] [--array NAME] [--native] [DATEI]\n")));
  for (const char* option : {"--pixels", "--size", "--array", "--native"}) {
    EXPECT_TRUE(HelpText().contains(QLatin1String(option))) << option;
  }
  EXPECT_TRUE(HelpText().contains(QStringLiteral("--version")));
  EXPECT_TRUE(VersionText().startsWith(QStringLiteral("bildquelle ")));
  EXPECT_TRUE(VersionText().endsWith(QLatin1Char('\n')));
}

// These two files differ only in size, so panel 0 ("2 x 1" or "3 x 1") shows which one was read.
constexpr const char* kPlain2x1 = "{ 0,\n0,\n2,\n1,\n0xF800, 0x001F\n};\n";
constexpr const char* kPlain3x1 = "{ 0,\n0,\n3,\n1,\n0xF800, 0x001F, 0x001F\n};\n";

// Writes a file under a name given as bytes, which need not be UTF-8.
void WriteBytes(const QByteArray& path, std::string_view content) {
  // Opened in binary mode with truncation, so the content is written byte for byte and replaces
  // whatever the file held before.
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.flush()) << path.toStdString();
}

class StartLoadTest : public test::ShownForm {
 protected:
  // The start load runs once the event loop turns, as in the program.
  void StartWith(const QByteArray& file) {
    LoadAtStart(form, file);
    // Without this turn of the event loop, the checks would see the window before the start load
    // has run.
    QCoreApplication::processEvents();
  }
};

TEST_F(StartLoadTest, NamedFileIsLoadedWithItsFullPath) {
  test::TempFile file(kPlain2x1);
  const QFileInfo info(QString::fromStdString(file.path()));
  const QString before = QDir::currentPath();
  // The working folder is changed so that the bare file name resolves. It is put back before the
  // checks, and the title must still show the absolute path.
  ASSERT_TRUE(QDir::setCurrent(info.absolutePath()));
  StartWith(QFile::encodeName(info.fileName()));  // a name relative to the working folder
  QDir::setCurrent(before);
  EXPECT_EQ(form.windowTitle(), info.absoluteFilePath());
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("2 x 1"));
  EXPECT_EQ(form.StaBar->PanelText(1), QStringLiteral("2 Colors"));
  // kPlain2x1 has six lines, and its two distinct colour words give two palette entries.
  EXPECT_EQ(form.StaBar->PanelText(2), QStringLiteral("gelesene Zeilen: 6 Palette: 2 Einträge"));
  EXPECT_TRUE(form.PixListButton->isEnabled());
  EXPECT_EQ(form.TheImage->Pixel(0, 0), 0xF80000u);
}

TEST_F(StartLoadTest, NameThatIsNotUtf8IsLoadedAndFollowedByItsBytes) {
  QTemporaryDir dir;
  const QByteArray folder = QFile::encodeName(dir.path());
  // Two names that decode to the same text: only the bytes tell them apart.
  const QByteArray name = folder + "/bild\xff.c";
  // Both names decode to the same text. Seeing "3 x 1" therefore proves that the bytes of
  // bild\xff.c chose the file.
  WriteBytes(folder + "/bild\xfe.c", kPlain2x1);
  WriteBytes(name, kPlain3x1);
  StartWith(name);
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("3 x 1"));
  EXPECT_EQ(form.windowTitle(), QFile::decodeName(name));

  // Replaced under its name, it is loaded again; F5 reads the same bytes.
  QSignalSpy loads(&form, &TForm1::SourceLoaded);
  WriteBytes(folder + "/neu.c", kPlain2x1);
  // The rename replaces the loaded file under its name. The viewer reloads by itself, and the spy
  // waits up to five seconds for that, printing panel 2 if it times out.
  ASSERT_EQ(::rename((folder + "/neu.c").constData(), name.constData()), 0);
  ASSERT_TRUE(loads.wait(5000)) << form.StaBar->PanelText(2).toStdString();
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("2 x 1"));
  form.ReloadSourceFile();
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("2 x 1"));
  // Two loads are counted: the automatic one after the rename and the explicit reload.
  EXPECT_EQ(loads.count(), 2);
}

TEST_F(StartLoadTest, MissingFileGivesTheLoadsMessageAndTheEmptyWindow) {
  const QString missing = QDir::temp().filePath(QStringLiteral("bq_gibt_es_nicht.c"));
  test::CapturedMessages messages;
  StartWith(QFile::encodeName(missing));
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].contains(missing)) << messages.texts()[0].toStdString();
  // A failed start load leaves the default title, three empty panels and a disabled list button.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Bild aus C-Quelle darstellen"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form.StaBar->PanelText(i), QString()) << i;
  EXPECT_FALSE(form.PixListButton->isEnabled());
}

TEST_F(StartLoadTest, NoFileLoadsNothing) {
  // An empty byte array stands for no file argument, so nothing is loaded and no surface is made.
  StartWith(QByteArray());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Bild aus C-Quelle darstellen"));
  EXPECT_FALSE(form.TheImage->HasSurface());
  EXPECT_FALSE(form.PixListButton->isEnabled());
}

}  // namespace
}  // namespace bq
