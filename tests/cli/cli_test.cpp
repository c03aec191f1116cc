// Runs the built bildquelle-cli on fixture files and checks its output and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFile.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Fixture(const std::string& name) { return std::string(BQ_FIXTURES_DIR) + "/" + name; }

// The argument in single quotes for the shell; a quote inside becomes '\''.
std::string Quoted(const std::string& arg) {
  std::string q(1, '\'');
  for (const char c : arg) {
    if (c == '\'') {
      q.append("'\\''");
    } else {
      q.push_back(c);
    }
  }
  q.push_back('\'');
  return q;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the CLI with its output caught in files, so that nothing is lost on either stream.
Result RunCli(const std::vector<std::string>& args) {
  const bq::test::TempFile out("", ".out");
  const bq::test::TempFile err("", ".err");
  std::string command = Quoted(BQ_CLI_PATH);
  for (const std::string& arg : args) command.append(" ").append(Quoted(arg));
  command.append(" >").append(Quoted(out.path())).append(" 2>").append(Quoted(err.path()));
  const int status = std::system(command.c_str());
  Result r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(out.path());
  r.err = ReadAll(err.path());
  return r;
}

TEST(CliInfo, PrintsHeaderCountsAndReportAsOneJsonObject) {
  const Result r = RunCli({"info", Fixture("cli_coded.c")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\"format\":1026,\"keyColor\":2016,\"width\":3,\"height\":2,\"palCount\":3,"
            "\"colorCount\":2,\"lines\":12,\"report\":\"gelesene Zeilen: 12 Palette: 3 Eintr\xC3\xA4ge\"}\n");
}

// The quoted line of the end-of-palette message holds a tab, quotes, a backslash and an umlaut.
TEST(CliInfo, EscapesTheQuotedLineOfAMessage) {
  const Result r = RunCli({"info", Fixture("cli_no_palette_end.c")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\"lines\":10,\"report\":\"es fehlt Palettenende: Zeile 10 lautet "
                       "://\\u0009Ende \\\"Zitat\\\" \\\\ Schr\xC3\xA4g\"}\n"),
            std::string::npos)
      << r.out;
}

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

TEST(CliList, PrintsRowTextsOrCsvInRowOrder) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.csv ? " --csv" : ""));
    const Result r = c.csv ? RunCli({"list", "--csv", Fixture(c.fixture)}) : RunCli({"list", Fixture(c.fixture)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.expected);
  }
}

// 2048 x 2048 pixels: the listing stops at the list's 2,097,152 entries, row 1023.
TEST(CliList, ListsTheFirst2097152PixelsOfALargerPicture) {
  const Result r = RunCli({"list", Fixture("cli_list_cap.c")});
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> rows = Lines(r.out);
  ASSERT_EQ(rows.size(), 2'097'152u);
  EXPECT_EQ(rows.front(), "0:0 = 0");
  EXPECT_EQ(rows.back(), "2047:1023 = 0");
}

struct RenderCase {
  const char* fixture;
  int width;
  int height;
  std::vector<QRgb> pixels;  // row order
};

TEST(CliRender, WritesEachPixelInItsExactDrawnColour) {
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
    for (int i = 0; i < c.width * c.height; ++i) {
      EXPECT_EQ(QColor(image.pixel(i % c.width, i / c.width)), QColor(c.pixels[static_cast<std::size_t>(i)]))
          << "pixel " << i;
    }
  }
}

TEST(CliRender, TakesTheLargestPictureItRenders) {
  const bq::test::TempFile png("", ".png");
  const Result r = RunCli({"render", Fixture("cli_largest_render.c"), png.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QImage image(QString::fromStdString(png.path()), "PNG");
  EXPECT_EQ(image.size(), QSize(4096, 4096));
}

struct ExitCase {
  std::vector<std::string> args;
  int exitCode;
  const char* errContains;  // also checked: nothing on stdout
};

TEST(CliExit, RefusesWithCodeAndGermanMessage) {
  const std::string missing = (fs::temp_directory_path() / "bq_no_such_file.c").string();
  const std::string png = (fs::temp_directory_path() / "bq_cli_refused.png").string();
  const std::string coded = Fixture("cli_coded.c");
  const ExitCase cases[] = {
      {{}, 2, "Aufruf:"},
      {{"info"}, 2, "Aufruf:"},
      {{"info", coded, coded}, 2, "Aufruf:"},
      {{"render", coded}, 2, "Aufruf:"},
      {{"list", "--csv"}, 2, "Aufruf:"},
      {{"list", "--tsv", coded}, 2, "Aufruf:"},
      {{"show", coded}, 2, "Aufruf:"},
      {{"info", missing}, 1, "bq_no_such_file.c"},
      {{"list", missing}, 1, "bq_no_such_file.c"},
      {{"render", missing, png}, 1, "bq_no_such_file.c"},
      {{"render", Fixture("cli_no_pixels.c"), png}, 1, "Bild ohne Pixel: 0 x 5"},
      {{"render", Fixture("cli_too_large.c"), png}, 1, "Bild zu gro\xC3\x9F zum Darstellen: 4097 x 4096"},
      {{"render", coded, "/no/such/folder/out.png"}, 1, "PNG kann nicht geschrieben werden"},
  };
  for (const ExitCase& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(png));
  }
}

TEST(CliExit, HelpExplainsEveryCommandOnStdout) {
  const Result r = RunCli({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* word : {"info", "render", "list", "--csv", "0xHHHH", "Rückgabewerte"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
