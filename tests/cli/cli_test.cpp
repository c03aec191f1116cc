// Runs the built bildquelle-cli on fixture files and checks its output and exit codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunCli.h"
#include "TempFile.h"

namespace {

using bq::test::ReadAll;
using bq::test::Result;
using bq::test::RunCli;
using bq::test::Stdin;
using bq::test::Stdout;

namespace fs = std::filesystem;

// Joins the fixture folder given by the build macro `BQ_FIXTURES_DIR` with the name. Nothing
// checks that the file exists, so a missing fixture shows up as a failing run of the program, not
// as an error here.
std::string Fixture(const std::string& name) { return std::string(BQ_FIXTURES_DIR) + "/" + name; }

// Splits output at each newline with `getline`. A trailing newline adds no empty last element and
// empty text gives no lines, so the count equals the number of printed lines; "a\n\nb" still gives
// three.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A single file gives exactly one JSON object and one newline, with the keys in a fixed order, an
// empty standard error and exit code 0.
TEST(CliInfo, PrintsHeaderCountsAndReportAsOneJsonObject) {
  const Result r = RunCli({"info", Fixture("cli_coded.c")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\"file\":\"" + Fixture("cli_coded.c") + "\",\"format\":1026,\"keyColor\":2016,\"width\":3,\"height\":2,\"palCount\":3,"
            "\"colorCount\":2,\"lines\":12,\"report\":\"gelesene Zeilen: 12 Palette: 3 Eintr\xC3\xA4ge\",\"status\":\"ok\"}\n");
}

// The quoted line of the end-of-palette message holds a tab, quotes, a backslash and an umlaut.
// One line per file in the order given; a file that cannot be read keeps its place.
TEST(CliInfo, PrintsOneLinePerFileOfSeveral) {
  // Assumes that no file of this name exists in the temporary folder.
  const std::string missing = (fs::temp_directory_path() / "bq_no_such_file.c").string();
  const Result r = RunCli({"info", Fixture("cli_plain.c"), missing, Fixture("cli_coded.c")});
  // Exit code 1 because one file is unreadable, although the other two still get their lines.
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> lines = Lines(r.out);
  // ASSERT stops the test before `lines[1]` or `lines[2]` could be read past the end.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // `rfind(prefix, 0) == 0` is a starts-with check, because `rfind` from position 0 can only match
  // at the very start.
  EXPECT_EQ(lines[0].rfind("{\"file\":\"" + Fixture("cli_plain.c") + "\",\"format\":0,", 0), 0u) << lines[0];
  // The literal is split after `\xB6` because a hex escape would otherwise also swallow the
  // following "ff" as hex digits. An unreadable file has no header fields, only file, report and
  // status.
  EXPECT_EQ(lines[1], "{\"file\":\"" + missing + "\",\"report\":\"Datei kann nicht ge\xC3\xB6" "ffnet werden: " +
                          missing + " (Datei nicht gefunden)\",\"status\":\"unreadable\"}");
  EXPECT_EQ(lines[2].rfind("{\"file\":\"" + Fixture("cli_coded.c") + "\",\"format\":1026,", 0), 0u) << lines[2];
  // The failure is also reported on standard error, naming the file.
  EXPECT_NE(r.err.find("bq_no_such_file.c"), std::string::npos) << r.err;
}

TEST(CliInfo, EscapesTheQuotedLineOfAMessage) {
  const Result r = RunCli({"info", Fixture("cli_no_palette_end.c")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\"lines\":10,\"report\":\"es fehlt Palettenende: Zeile 10 lautet "
                       "://\\u0009Ende \\\"Zitat\\\" \\\\ Schr\xC3\xA4g\",\"status\":\"damaged\"}\n"),
            std::string::npos)
      << r.out;
}

// One `list` run. `csv` adds `--csv`, and `expected` is the whole of standard output.
struct ListCase {
  const char* fixture;
  bool csv;
  const char* expected;
};

// cli_coded.c: indexes 1, 2, 0 / 1, 1, 1 (the last two from a run); key colour = entry 1.
// cli_plain.c: red, black / blue, red with red as the key colour.
const ListCase kListCases[] = {
    {"cli_coded.c", false, "0:0 = H\n1:0 = 2\n2:0 = 0\n0:1 = H\n1:1 = H\n2:1 = H\n"},
    {"cli_coded.c", true,
     "x,y,color,palIndex,flags\n0,0,0x07E0,1,3\n1,0,0xF800,2,1\n2,0,0x001F,0,1\n"
     "0,1,0x07E0,1,3\n1,1,0x07E0,1,3\n2,1,0x07E0,1,3\n"},
    {"cli_plain.c", false, "0:0 = H\n1:0 = 0\n0:1 = 0\n1:1 = H\n"},
    {"cli_plain.c", true,
     "x,y,color,palIndex,flags\n0,0,0x001F,0,2\n1,0,0x0000,0,0\n0,1,0xF800,0,0\n1,1,0x001F,0,2\n"},
    {"cli_no_pixels.c", false, ""},
};

// `SCOPED_TRACE` labels each failure with its fixture and option, since all cases share one test.
TEST(CliList, PrintsRowTextsOrCsvInRowOrder) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.csv ? " --csv" : ""));
    // Two argument lists are needed because `--csv` must be absent, not empty, in the text cases.
    const Result r = c.csv ? RunCli({"list", "--csv", Fixture(c.fixture)}) : RunCli({"list", Fixture(c.fixture)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.expected);
  }
}

// 2048 x 2048 pixels: the listing stops at the list's 2,097,152 entries, row 1023.
TEST(CliList, ListsTheFirst2097152PixelsOfALargerPicture) {
  // 2048 × 2048 is 4,194,304 pixels. The cap of 2,097,152 is 2048 × 1024 rows, so the last row
  // printed is x 2047 of y 1023.
  const Result r = RunCli({"list", Fixture("cli_list_cap.c")});
  // Reaching the cap is not a failure: the exit code stays 0 and only a notice goes to standard
  // error.
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> rows = Lines(r.out);
  ASSERT_EQ(rows.size(), 2'097'152u);
  EXPECT_EQ(rows.front(), "0:0 = 0");
  EXPECT_EQ(rows.back(), "2047:1023 = 0");
  EXPECT_EQ(r.err, "Liste nach 2097152 Zeilen beendet: das Bild hat 4194304 Pixel\n");
}

// `pixels` is in row order, so entry i belongs to x = i % width, y = i / width.
struct RenderCase {
  const char* fixture;
  int width;
  int height;
  std::vector<QRgb> pixels;  // row order
};

TEST(CliRender, WritesEachPixelInItsExactDrawnColour) {
  // The exact channel values are checked, not near ones, so any change in how the drawn colours
  // are widened to 8 bits shows here.
  const QRgb red = qRgb(248, 0, 0);
  const QRgb green = qRgb(0, 252, 0);
  const QRgb blue = qRgb(0, 0, 248);
  const QRgb black = qRgb(0, 0, 0);
  const RenderCase cases[] = {
      {"cli_coded.c", 3, 2, {green, blue, red, green, green, green}},
      {"cli_plain.c", 2, 2, {red, black, blue, red}},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const bq::test::TempFile png("", ".png");
    const Result r = RunCli({"render", Fixture(c.fixture), png.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png.path()), "PNG"));
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);
    // For a width of 3, i = 4 gives pixel (1, 1).
    for (int i = 0; i < c.width * c.height; ++i) {
      // `QColor` built from a `QRgb` ignores alpha, so only the colour is compared, and a failure
      // prints both colours readably.
      EXPECT_EQ(QColor(image.pixel(i % c.width, i / c.width)), QColor(c.pixels[static_cast<std::size_t>(i)]))
          << "pixel " << i;
    }
  }
}

// 4096 × 4096 is accepted, while `cli_too_large.c` at 4097 × 4096 is refused among the exit cases.
TEST(CliRender, TakesTheLargestPictureItRenders) {
  const bq::test::TempFile png("", ".png");
  const Result r = RunCli({"render", Fixture("cli_largest_render.c"), png.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QImage image(QString::fromStdString(png.path()), "PNG");
  EXPECT_EQ(image.size(), QSize(4096, 4096));
}

// One refused call. `exitCode` is 2 for a wrong command line and 1 for a file, picture or output
// that fails.
struct ExitCase {
  std::vector<std::string> args;
  int exitCode;
  const char* errContains;  // also checked: nothing on stdout
};

TEST(CliExit, RefusesWithCodeAndGermanMessage) {
  const std::string missing = (fs::temp_directory_path() / "bq_no_such_file.c").string();
  // This path must never appear: `fs::exists` checks it after every case, including the render
  // refusals.
  const std::string png = (fs::temp_directory_path() / "bq_cli_refused.png").string();
  const std::string coded = Fixture("cli_coded.c");
  const ExitCase cases[] = {
      {{}, 2, "es fehlt der Befehl\nAufruf:"},
      {{"info"}, 2, "zu wenige Argumente f\xC3\xBCr info\nAufruf:"},
      {{"render", coded}, 2, "zu wenige Argumente f\xC3\xBCr render\nAufruf:"},
      {{"render", coded, png, png}, 2, "zu viele Argumente\nAufruf:"},
      {{"list", "--csv"}, 2, "zu wenige Argumente f\xC3\xBCr list\nAufruf:"},
      {{"list", coded, coded}, 2, "zu viele Argumente\nAufruf:"},
      {{"list", "--tsv", coded}, 2, "unbekannte Option: --tsv\nAufruf:"},
      {{"list", "--csv", "--csv", coded}, 2, "Option doppelt angegeben: --csv\nAufruf:"},
      {{"info", "--csv", coded}, 2, "unbekannte Option: --csv\nAufruf:"},
      {{"frobnicate", coded}, 2, "unbekannter Befehl: frobnicate\nAufruf:"},
      {{"--frob"}, 2, "unbekannte Option: --frob\nAufruf:"},
      {{"--version", coded}, 2, "zu viele Argumente\nAufruf:"},
      {{"list", "--", "-x.c"}, 1, "-x.c (Datei nicht gefunden)"},
      {{"list", missing}, 1, "bq_no_such_file.c"},
      {{"render", missing, png}, 1, "bq_no_such_file.c"},
      {{"render", Fixture("cli_no_pixels.c"), png}, 1, "Bild ohne Pixel: 0 x 5"},
      {{"render", Fixture("cli_too_large.c"), png}, 1, "Bild zu gro\xC3\x9F zum Darstellen: 4097 x 4096"},
      {{"render", coded, "/no/such/folder/out.png"}, 1, "Ausgabe kann nicht angelegt werden: /no/such/folder/out.png"},
  };
  for (const ExitCase& c : cases) {
    std::string trace;
    // Joins the arguments with a trailing space each. The empty call gives an empty trace.
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Checked after every case, so no refusal may leave a half-written picture behind.
    EXPECT_FALSE(fs::exists(png));
  }
}

// Help goes to standard output with exit code 0. The words are matched as UTF-8 substrings
// anywhere in the text.
TEST(CliExit, HelpExplainsEveryCommandOnStdout) {
  const Result r = RunCli({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* word : {"info", "render", "list", "--csv", "--lossy", "--format FORMAT", "--version", "check", "--json",
                           "no-brace", "0xHHHH", "fileHex", "schreibgeschützt", "Rückgabewerte"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

// "-" reads standard input, a pipe as well as a file; the output is the file's own with
// "-" as its name.
TEST(CliStandardInput, EveryReadingCommandTakesAPipe) {
  const std::string coded = Fixture("cli_coded.c");
  const std::string text = ReadAll(coded);
  // By the option names, the text is fed as a pipe here, while the last call below gives a file.
  const Result info = RunCli({"info", "-"}, {.pipeText = &text});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  std::string expected = RunCli({"info", coded}).out;
  // `find` hits the first occurrence of the path, which is the `file` value at the start of the
  // object, so only the name changes.
  expected.replace(expected.find(coded), coded.size(), "-");
  EXPECT_EQ(info.out, expected);

  const Result list = RunCli({"list", "--csv", "-"}, {.pipeText = &text});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, RunCli({"list", "--csv", coded}).out);

  // "-" is both input and output: the picture is read from the pipe and its PNG bytes go to
  // standard output.
  const Result render = RunCli({"render", "-", "-"}, {.pipeText = &text});
  EXPECT_EQ(render.exitCode, 0) << render.err;
  EXPECT_EQ(render.out, RunCli({"render", coded, "-"}).out);

  const Result check = RunCli({"check", "--json", "-"}, {.pipeText = &text});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  // For `check --json`, only the start of the object is compared.
  EXPECT_EQ(check.out.rfind("{\"file\":\"-\",\"format\":1026,", 0), 0u) << check.out;

  // "-" may stand between ordinary files; its line takes the same place as any other and matches
  // the single-file result.
  const Result several = RunCli({"info", Fixture("cli_plain.c"), "-", coded}, {.path = coded});
  EXPECT_EQ(several.exitCode, 0) << several.err;
  const std::vector<std::string> lines = Lines(several.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], Lines(expected)[0]);
}

TEST(CliStandardInput, IsReadOnceAndNamedInMessages) {
  // A second "-" is a command-line error (exit code 2), reported before anything is read.
  const Result twice = RunCli({"info", "-", "-"});
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_NE(twice.err.find("die Standardeingabe (-) kann nur einmal gelesen werden\nAufruf:"), std::string::npos)
      << twice.err;
  // Standard input here is a directory. The message calls it "Standardeingabe" instead of "-" and
  // is the whole of standard error.
  const Result folder = RunCli({"list", "-"}, {.path = fs::temp_directory_path().string()});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.err, "Datei kann nicht gelesen werden: Standardeingabe (ist ein Verzeichnis)\n");
}

TEST(CliExit, VersionIsTheProjectVersion) {
  const Result r = RunCli({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // `BQ_VERSION` is a string literal joined to the surrounding literals at compile time.
  EXPECT_EQ(r.out, "bildquelle-cli " BQ_VERSION "\n");
}

// A folder of its own per test, removed afterwards, with a copy of the coded fixture.
class CliFolder : public ::testing::Test {
 protected:
  // `copy_file` throws if the target exists, so this relies on each test getting a fresh folder.
  void SetUp() override { fs::copy_file(Fixture("cli_coded.c"), dir_ / "picture.c"); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Sorted so comparisons do not depend on directory order. Only the top level is listed, so files
  // inside `sub` never count.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // `folder_` must stay declared before `dir_`: members are initialised in declaration order, and
  // `dir_` binds to the path of the already built folder.
  const bq::test::TempFolder folder_;
  const fs::path& dir_ = folder_.path();
};

struct GuardCase {
  const char* what;
  // An empty argument stays empty, because `arg[0]` of an empty `std::string` reads its
  // terminating null.
  std::vector<std::string> args;  // "@name" is the file of that name in the test's folder
  Stdout stdoutKind;
  const char* errContains;
};

// Every refusal leaves the folder as it was: the source intact, nothing written beside it.
TEST_F(CliFolder, RenderRefusesOutputsThatWouldDestroyOrMislead) {
  // Read once so every case can compare the input against its exact bytes.
  const std::string source = ReadAll(Path("picture.c"));
  std::ofstream(Path("other.c")) << "keep me";
  std::ofstream(Path("pixmap.xpm")) << "keep me";
  std::ofstream(Path("bitmap.XBM")) << "keep me";
  fs::create_symlink(Path("picture.c"), Path("link.png"));
  // A relative link target resolves against the link's own folder, so `pixmap.png` leads to
  // `pixmap.xpm` beside it.
  fs::create_symlink("pixmap.xpm", Path("pixmap.png"));
  fs::create_symlink("other.c", Path("victim.png"));
  fs::create_symlink("other.c", Path("chain1"));
  // `chain2.bmp` → `chain1` → `other.c`: only following both links reveals the C file.
  fs::create_symlink("chain1", Path("chain2.bmp"));
  fs::create_directories(Path("sub/inner"));
  fs::create_symlink("../other.c", Path("sub/up.png"));
  // Through the link, `inner/../up.png` is `sub/inner/../up.png` = `sub/up.png` → `other.c`. Read
  // lexically, it would be a non-existent `up.png` in the test folder.
  fs::create_symlink("sub/inner", Path("inner"));
  fs::create_directory(Path("folder"));
  // Snapshot of the top-level names, taken after all links are made.
  const std::vector<std::string> before = Names();
  const GuardCase cases[] = {
      {"the input itself", {"render", "@picture.c", "@picture.c"}, Stdout::File, "zugleich Eingabe"},
      {"a link to the input", {"render", "@picture.c", "@link.png"}, Stdout::File, "zugleich Eingabe"},
      {"an existing C file (a glob of two)", {"render", "@picture.c", "@other.c"}, Stdout::File, "Quelltextdatei"},
      {"a link to another C file", {"render", "@picture.c", "@victim.png"}, Stdout::File, "Quelltextdatei"},
      {"a chain of links to a C file", {"render", "@picture.c", "@chain2.bmp"}, Stdout::File, "Quelltextdatei"},
      {"an existing X pixmap", {"render", "--format", "png", "@picture.c", "@pixmap.xpm"}, Stdout::File,
       "Quelltextdatei"},
      {"an existing X bitmap, any case", {"render", "--format", "png", "@picture.c", "@bitmap.XBM"}, Stdout::File,
       "Quelltextdatei"},
      {"a link to an X pixmap", {"render", "@picture.c", "@pixmap.png"}, Stdout::File, "Quelltextdatei"},
      {"a link reached through .. after a link to a folder", {"render", "@picture.c", "@inner/../up.png"},
       Stdout::File, "Quelltextdatei"},
      {"a directory", {"render", "@picture.c", "@folder"}, Stdout::File, "Verzeichnis"},
      {"an empty name", {"render", "@picture.c", ""}, Stdout::File, "Ausgabe ohne Namen"},
      {"a stream without --format", {"render", "@picture.c", "/dev/stdout"}, Stdout::File,
       "nennt kein Format: /dev/stdout (--format angeben; \"-\" schreibt PNG auf die Standardausgabe)"},
      {"an unknown suffix", {"render", "@picture.c", "@out.gif"}, Stdout::File,
       "unbekanntes Ausgabeformat: @out.gif (bekannt: .png .bmp .ppm, mit --lossy .jpg .jpeg)"},
      {"JPEG without --lossy", {"render", "@picture.c", "@out.jpg"}, Stdout::File, "nur mit --lossy"},
      {"a closed standard output", {"render", "@picture.c", "-"}, Stdout::ClosedPipe,
       "Ausgabe kann nicht geschrieben werden: Standardausgabe"},
      {"a full disk", {"render", "--format", "png", "@picture.c", "/dev/full"}, Stdout::File, "/dev/full (kein Platz"},
      {"a closed standard output for list", {"list", "@picture.c"}, Stdout::ClosedPipe,
       "Ausgabe kann nicht geschrieben werden: Standardausgabe"},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg[0] == '@') arg = Path(arg.substr(1));
    }
    std::string errContains = c.errContains;
    // Only the first "@" in the expected message is replaced, e.g. "@out.gif" becomes the folder,
    // a slash and "out.gif".
    if (const std::size_t at = errContains.find('@'); at != std::string::npos) {
      errContains.replace(at, 1, dir_.string() + "/");
    }
    // `Stdout::ClosedPipe` gives the program a standard output that cannot be written, for the two
    // cases that expect that failure.
    const Result r = RunCli(args, {}, c.stdoutKind);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(errContains), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadAll(Path("picture.c")), source);
    // Every case checks all three bystander files, not just the one it aims at.
    for (const char* kept : {"other.c", "pixmap.xpm", "bitmap.XBM"}) EXPECT_EQ(ReadAll(Path(kept)), "keep me") << kept;
    EXPECT_EQ(Names(), before);
  }
}

// Each lossless format holds exactly the pixels of the PNG; JPEG only comes with --lossy.
TEST_F(CliFolder, RenderWritesTheFormatOfTheSuffix) {
  // The PNG is the reference that the lossless formats are compared against.
  ASSERT_EQ(RunCli({"render", Path("picture.c"), Path("out.png")}).exitCode, 0);
  const QImage png(QString::fromStdString(Path("out.png")), "PNG");
  ASSERT_EQ(png.size(), QSize(3, 2));
  struct FormatCase {
    const char* name;
    const char* qtFormat;
  };
  // "OUT.PPM" shows that the suffix is matched regardless of case.
  for (const FormatCase& c : {FormatCase{"out.bmp", "BMP"}, FormatCase{"OUT.PPM", "PPM"}}) {
    SCOPED_TRACE(c.name);
    const Result r = RunCli({"render", Path("picture.c"), Path(c.name)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(Path(c.name)), c.qtFormat));  // the format, not a PNG
    // Both images are converted to RGB32, so only the pixels are compared, not how each format
    // stores them.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), png.convertToFormat(QImage::Format_RGB32));
  }
  // JPEG is lossy, so only the size is checked.
  const Result jpeg = RunCli({"render", "--lossy", Path("picture.c"), Path("out.jpeg")});
  ASSERT_EQ(jpeg.exitCode, 0) << jpeg.err;
  EXPECT_EQ(QImage(QString::fromStdString(Path("out.jpeg")), "JPEG").size(), QSize(3, 2));
}

// A file its user may not write stays as it is, as cp and a shell redirect leave it.
TEST_F(CliFolder, RenderNeverReplacesAWriteProtectedFile) {
  fs::permissions(dir_, fs::perms::all);  // a folder the user may write into
  std::ofstream(Path("old.png")) << "old";
  // Read-only for everyone, while the folder stays writable; only the file itself protects the
  // picture.
  fs::permissions(Path("old.png"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Result r = bq::test::RunCliAsOrdinaryUser({"render", Path("picture.c"), Path("old.png")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Ausgabe ist schreibgesch\xC3\xBCtzt: " + Path("old.png") + "\n");
  EXPECT_EQ(ReadAll(Path("old.png")), "old");
  // Nothing else, such as a temporary file, is left beside the protected picture.
  EXPECT_EQ(Names(), (std::vector<std::string>{"old.png", "picture.c"}));
}

// --format names the format where no suffix does: standard output, and a stream such as
// /dev/stdout, whose bytes go into the file it stands for.
TEST_F(CliFolder, RenderTakesTheFormatOfAStreamFromFormat) {
  struct StreamCase {
    const char* format;
    const char* output;
    const char* qtFormat;
  };
  // "PPM" in capitals shows that `--format` ignores case. "-" and `/dev/stdout` both end up in
  // `r.out`.
  for (const StreamCase& c : {StreamCase{"bmp", "/dev/stdout", "BMP"}, StreamCase{"PPM", "-", "PPM"},
                              StreamCase{"png", "/dev/stdout", "PNG"}}) {
    SCOPED_TRACE(std::string(c.format) + " " + c.output);
    const Result r = RunCli({"render", "--format", c.format, Path("picture.c"), c.output});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Decoding with the named format fails if the bytes are in any other format.
    const QImage image = QImage::fromData(QByteArray(r.out.data(), static_cast<qsizetype>(r.out.size())), c.qtFormat);
    EXPECT_EQ(image.size(), QSize(3, 2));
  }
  const Result jpeg = RunCli({"render", "--format", "jpg", Path("picture.c"), "-"});
  // JPEG named by `--format` is a refusal (exit code 1), while an unknown format below is a
  // command-line error (exit code 2).
  EXPECT_EQ(jpeg.exitCode, 1);
  EXPECT_NE(jpeg.err.find("nur mit --lossy"), std::string::npos) << jpeg.err;
  const Result unknown = RunCli({"render", "--format", "gif", Path("picture.c"), "-"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err.rfind("--format: png, bmp, ppm, jpg oder jpeg, nicht gif\nAufruf:", 0), 0u) << unknown.err;
  // No output file or temporary file was left in the folder by any of the stream runs.
  EXPECT_EQ(Names(), std::vector<std::string>{"picture.c"});
}

TEST_F(CliFolder, RenderWritesPngToStandardOutput) {
  const Result r = RunCli({"render", Path("picture.c"), "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QImage image = QImage::fromData(QByteArray(r.out.data(), static_cast<qsizetype>(r.out.size())), "PNG");
  EXPECT_EQ(image.size(), QSize(3, 2));
  // Writing to standard output creates nothing in the folder.
  EXPECT_EQ(Names(), std::vector<std::string>{"picture.c"});
}

// Names are bytes: one that is no UTF-8, and one that begins with "-" after "--".
TEST_F(CliFolder, PathsAreTakenByteForByte) {
  // The byte `\xFF` is no valid UTF-8, and the leading "-" would read as an option without "--".
  fs::rename(Path("picture.c"), Path("-bild\xFF.c"));
  // `--` ends the options, so the following dash-led names are taken as paths.
  const Result r = RunCli({"render", "--", Path("-bild\xFF.c"), Path("-aus\xFE.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"-aus\xFE.png", "-bild\xFF.c"}));
  EXPECT_EQ(RunCli({"info", "--", Path("-bild\xFF.c")}).exitCode, 0);
}

TEST_F(CliFolder, RenderReplacesAnExistingPicture) {
  // An existing picture is replaced without `--force`.
  std::ofstream(Path("out.png")) << "old";
  const Result r = RunCli({"render", Path("picture.c"), Path("out.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(QImage(QString::fromStdString(Path("out.png")), "PNG").size(), QSize(3, 2));
  // Only the two names remain, so no temporary file was left beside the new picture.
  EXPECT_EQ(Names(), (std::vector<std::string>{"out.png", "picture.c"}));
}

}  // namespace
