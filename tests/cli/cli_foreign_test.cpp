// bildquelle-cli on arrays other tools write: raw arrays read with the options or the
// guess, every command's foreign output, and the options' refusals.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RunCli.h"
#include "TempFile.h"

namespace {

using bq::test::Result;
using bq::test::RunCli;
using bq::test::TempFile;

namespace fs = std::filesystem;

// Builds a fixture path by joining the build-supplied BQ_FIXTURES_DIR with the name; no check is
// made that the file exists, so a wrong name surfaces later as a failed load or a nonzero exit.
std::string Fixture(const std::string& name) { return std::string(BQ_FIXTURES_DIR) + "/" + name; }

// Red, green, blue and white in rgb565le, as `xxd -i` writes a raw file.
constexpr const char* kFourPixels =
    "unsigned char four_raw[] = {\n"
    "  0x00, 0xf8, 0xe0, 0x07, 0x1f, 0x00, 0xff, 0xff\n"
    "};\n"
    "unsigned int four_raw_len = 8;\n";

// Each case adds its options before the file and looks for one fragment of the single JSON line.
// The numbers are tied: 70 x 46 is 3220 pixels, which 35 x 92 also multiplies to, so a given size
// of 35x92 is accepted. Two bytes per RGB565 pixel make a row of 70 pixels 140 bytes, which read
// as one-byte gray pixels gives a width of 140 and still 46 rows.
TEST(CliForeign, InfoSaysWhatWasStatedGivenOrGuessed) {
  // `ffmpeg -i rose.png -pix_fmt rgb565be -f rawvideo rose.rgb565be; xxd -i rose.rgb565be`
  const std::string rose = Fixture("foreign_rose_rgb565be.c");
  // Options go between the command and the file; line is a substring expected somewhere in the
  // output, not the whole output.
  struct Case {
    std::vector<std::string> options;
    std::string line;
  };
  const Case cases[] = {
      {{},
       "\"layout\":\"raw\",\"array\":\"rose_rgb565be\",\"pixels\":\"rgb565be\",\"size\":\"guessed\",\"width\":70,"
       "\"height\":46,\"alpha\":false,\"report\":\"Rohdaten, Format geraten: rgb565be, Breite geraten: 70\","
       "\"status\":\"ok\"}\n"},
      {{"--pixels", "rgb565le"},
       "\"pixels\":\"rgb565le\",\"size\":\"guessed\",\"width\":70,\"height\":46,\"alpha\":false,"
       "\"report\":\"Rohdaten rgb565le, Breite geraten: 70\",\"status\":\"ok\"}\n"},
      {{"--size", "35x92"},
       "\"size\":\"given\",\"width\":35,\"height\":92,\"alpha\":false,"},
      {{"--pixels", "gray", "--size", "140"},
       "\"pixels\":\"gray\",\"size\":\"given\",\"width\":140,\"height\":46,\"alpha\":false,"
       "\"report\":\"Rohdaten gray, 140 x 46 vorgegeben\",\"status\":\"ok\"}\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(rose);
    const Result r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // rfind with a start of 0 only matches at position 0, so this checks that the output begins
    // with the file and a raw layout before any other field.
    EXPECT_EQ(r.out.rfind("{\"file\":\"" + rose + "\",\"layout\":\"raw\"", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
}

// A raw array's size that the file gives beside it: info says where from, and only then.
TEST(CliForeign, InfoSaysWhereInTheFileARawArraysSizeWasFound) {
  // Each fixture states its size in a different place; the expected fragment pins both the size
  // and the sizeFrom value that names that place.
  const struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"define.c", "\"size\":\"stated\",\"sizeFrom\":\"define\",\"width\":16,\"height\":16,"},
      {"dimension.c", "\"size\":\"stated\",\"sizeFrom\":\"dimension\",\"width\":24,\"height\":20,"},
      {"comment.c", "\"size\":\"stated\",\"sizeFrom\":\"comment\",\"width\":40,\"height\":30,"},
      {"name.c", "\"size\":\"stated\",\"sizeFrom\":\"name\",\"width\":24,\"height\":28,"},
      {"struct.c", "\"size\":\"stated\",\"sizeFrom\":\"struct\",\"width\":32,\"height\":16,"},
      {"header.c", "\"size\":\"stated\",\"sizeFrom\":\"header\",\"width\":20,\"height\":20,"},
      {"define_unfit.c", "\"size\":\"guessed\",\"width\":48,\"height\":32,"},
  };
  // Only the presence of each fragment is checked, so fields after the height are free to vary
  // between cases.
  for (const auto& c : cases) {
    const std::string file = Fixture(std::string("sizes/") + c.file);
    const Result r = RunCli({"info", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
  // The report spells out the place as well, here the #define, next to a guessed pixel format.
  const Result define = RunCli({"info", Fixture("sizes/define.c")});
  EXPECT_NE(define.out.find("\"report\":\"Rohdaten, Format geraten: monob, 16 x 16 angegeben im #define\""),
            std::string::npos)
      << define.out;
  // A size given is given, whatever the file says.
  const Result given = RunCli({"info", "--size", "8x4", Fixture("sizes/define.c")});
  // With --size the size counts as given, so the sizeFrom key must be absent altogether, not
  // merely changed.
  EXPECT_EQ(given.out.find("sizeFrom"), std::string::npos) << given.out;
}

// A map of LVGL's four colour-depth blocks, each a different picture: info names the block
// read, the deepest.
TEST(CliForeign, InfoNamesTheColourDepthBlockRead) {
  // The fixture holds several colour-depth blocks; the expected output names the 32-bit block and
  // reports its pixels as bgr0.
  const Result r = RunCli({"info", Fixture("foreign/lvgl-v8/depths2x2.c")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"pixels\":\"bgr0\",\"block\":\"LV_COLOR_DEPTH == 32\",\"size\":\"stated\""), std::string::npos)
      << r.out;
  // A map without blocks names none.
  const Result plain = RunCli({"info", Fixture("foreign/lvgl-v8/t5x3_i4.c")});
  // Checked by the key alone, so no block field of any value may appear for a map without blocks.
  EXPECT_EQ(plain.out.find("\"block\""), std::string::npos) << plain.out;
}

// TFT words of a smooth picture whose bytes were swapped for a display that takes the high
// byte first: the file does not say so, the reading takes the smoother order and says it.
TEST(CliForeign, InfoSaysAnOrderTheFileLeavesOpenWasGuessed) {
  // Builds 64 x 32 = 2048 words, the count the array below declares, as a gradient so that
  // neighbouring pixels differ little in the intended byte order.
  std::string words;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      // Red takes x/2 (0..31, five bits), green y*2 (0..62, six bits) and blue (x+y)/4 (0..23),
      // each within its RGB565 field, so no field spills into the next.
      const std::uint32_t value = (x / 2) << 11 | (y * 2) << 5 | (x + y) / 4;
      char word[16];
      // Swaps the two bytes of each word; for example 0x1234 would be written as 0x3412, so the
      // stored words are high byte first.
      std::snprintf(word, sizeof word, "0x%04x,", (value >> 8 | value << 8) & 0xFFFFu);
      words += word;
    }
  }
  // The width and height stand in separate constants beside the array, which is why the size is
  // reported as stated while only the order is guessed.
  const TempFile file("const uint16_t gradWidth = 64;\nconst uint16_t gradHeight = 32;\n"
                      "const unsigned short grad[2048] = {" + words + "};\n");
  const Result r = RunCli({"info", file.path()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The guessed order shows as rgb565be together with an order key of guessed; the size stays
  // stated.
  EXPECT_NE(r.out.find("\"pixels\":\"rgb565be\",\"size\":\"stated\",\"order\":\"guessed\",\"width\":64,"),
            std::string::npos)
      << r.out;
  // The human-readable report also has to say the byte order was guessed.
  EXPECT_NE(r.out.find("16-Bit-Farbfeld, RGB565, Bytefolge geraten, 64 x 32 angegeben"), std::string::npos) << r.out;
  // Given, the format is the order: nothing is guessed.
  const Result given = RunCli({"info", "--pixels", "rgb565le", file.path()});
  // Once --pixels fixes little- or big-endian, there is no order left to guess, so the order key
  // must vanish.
  EXPECT_EQ(given.out.find("\"order\""), std::string::npos) << given.out;
}

// 16-bit colour words another tool wrote, stating nothing: their first words are no
// native header (a format word of 255-bit codes), so they are RGB565 at a guessed size.
TEST(CliForeign, WordsWhoseHeaderCannotBeNativeAreAnotherToolsColours) {
  // The same gradient as above but stored unswapped, with no size stated anywhere, so both format
  // and size have to be guessed.
  std::string words;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      // Only the first word is forced to 0xFFFF, which, as the comment above the test says, cannot
      // begin a native header; every other word follows the gradient.
      const std::uint32_t value = x == 0 && y == 0 ? 0xFFFFu : (x / 2) << 11 | (y * 2) << 5 | (x + y) / 4;
      char word[16];
      std::snprintf(word, sizeof word, "0x%04x,", value);
      words += word;
    }
    // A newline after each row of 64 words puts one image row on each text line.
    words += "\n";
  }
  // No size constants this time: only the array of 2048 words.
  const TempFile file("const unsigned short grad[2048] = {" + words + "};\n");
  const Result info = RunCli({"info", file.path()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  // The guess lands on little-endian RGB565 with a guessed size.
  EXPECT_NE(info.out.find("\"layout\":\"raw\",\"array\":\"grad\",\"pixels\":\"rgb565le\",\"size\":\"guessed\","),
            std::string::npos)
      << info.out;
  // 2048 words are laid out as 64 x 32, matching the rows the text was written in.
  EXPECT_NE(info.out.find("\"width\":64,\"height\":32,"), std::string::npos) << info.out;
  // An empty temporary file with a .png suffix serves as the render target.
  const TempFile png("", ".png");
  const Result render = RunCli({"render", file.path(), png.path()});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.path()), "PNG"));
  ASSERT_EQ(image.size(), QSize(64, 32));
  // 0xFFFF expands to 248, 252, 248: the 5-bit maximum 31 shifted left by 3 gives 248 and the
  // 6-bit maximum 63 shifted left by 2 gives 252, with no low bits filled in.
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(248, 252, 248));
  // At x = 63, y = 0 the word is 31<<11 | 0<<5 | 63/4, so red is 31 and blue 15, each shifted left
  // by 3, and green is 0.
  EXPECT_EQ(QColor(image.pixel(63, 0)), QColor(31 << 3, 0, 15 << 3));
}

// Real outputs of the other generators, rendered, against the picture they were made
// from: within the levels the format keeps (565 truncates to 7 below, LVGL's palette
// converter rounds by 2), alpha compared where the format has it.
TEST(CliForeign, RealOutputsRenderAsTheirSourcePictures) {
  // colourLevels is the largest per-channel difference allowed against the source picture; 0
  // demands an exact match. alpha says whether the rendered PNG must carry an alpha channel.
  struct Sample {
    const char* file;
    const char* source;
    int colourLevels;
    bool alpha;
  };
  // Each sample names a fixture under foreign/ and the PNG under BQ_FOREIGN_SOURCES it was made
  // from; several outputs share one source, so their tolerances differ only by what their formats
  // keep.
  const Sample samples[] = {
      {"gimp-c/t5x3_default.c", "t5x3", 0, false},       {"gimp-c/t5x3_565.c", "t5x3", 7, false},
      {"gimp-c/t5x3a_default.c", "t5x3a", 0, true},      {"gimp-c/r16x2_rle.c", "r16x2", 0, false},
      {"gimp-c/r16x2_rle_macros.c", "r16x2", 0, false},  {"gimp-h/t5x3.h", "t5x3", 0, false},
      {"gimp-h/t5x3_indexed.h", "t5x3", 0, false},       {"image2cpp/m10x3_horizontal.c", "m10x3", 0, false},
      {"image2cpp/m10x3_vertical.c", "m10x3", 0, false}, {"image2cpp/t5x3_888.c", "t5x3", 0, false},
      {"lcd-image-converter/t5x3_565.c", "t5x3", 7, false},
      {"lcd-image-converter/t5x3_565_16le.c", "t5x3", 7, false},
      {"lcd-image-converter/t5x3a_argb.c", "t5x3a", 0, true},
      {"imagemagick-h/t5x3.h", "t5x3", 0, false},        {"imagemagick-h/t5x3a_pam.h", "t5x3a", 0, true},
      {"imagemagick-h/m10x3_pbm.h", "m10x3", 0, false},
      {"lcd-image-converter/t5x3_r4g5b4.c", "t5x3", 8, false},
      {"lcd-image-converter/t5x3_r4g5b4_8.c", "t5x3", 8, false},
      {"lcd-image-converter/t5x3_565_inv.c", "t5x3", 7, false},
      {"lcd-image-converter/t5x3_888_8.c", "t5x3", 0, false},
      {"lcd-image-converter/r16x2_565_rle.c", "r16x2", 7, false},
      {"lcd-image-converter/r16x2_888_rle.c", "r16x2", 0, false},
      {"lvgl-v8/m10x3_i1.c", "m10x3", 0, false},         {"lvgl-v8/t5x3.c", "t5x3", 7, false},
      {"lvgl-v8/t5x3_i4.c", "t5x3", 2, false},           {"lvgl-v8/t5x3a_565a8.c", "t5x3a", 7, true},
      {"lvgl-v8/t5x3a_tca.c", "t5x3a", 7, true},         {"lvgl-v9/m10x3_I1.c", "m10x3", 0, false},
      {"lvgl-v9/r16x2_RGB565_LZ4.c", "r16x2", 8, false}, {"lvgl-v9/r16x2_RGB565_RLE.c", "r16x2", 8, false},
      {"lvgl-v9/t5x3_I4.c", "t5x3", 0, false},           {"lvgl-v9/t5x3_RGB565_SWAPPED.c", "t5x3", 8, false},
      {"lvgl-v9/t5x3_RGB565_align8.c", "t5x3", 8, false}, {"lvgl-v9/t5x3_RGB888.c", "t5x3", 1, false},
      {"lvgl-v9/t5x3_XRGB8888.c", "t5x3", 1, false},     {"lvgl-v9/t5x3a_ARGB8565.c", "t5x3a", 7, true},
      {"lvgl-v9/t5x3a_ARGB8888.c", "t5x3a", 0, true},    {"lvgl-v9/t5x3a_RGB565A8.c", "t5x3a", 7, true},
      {"tft/t5x3_utft.c", "t5x3", 7, false},             {"xbm/m10x3.xbm", "m10x3", 0, false},
      {"xpm/t5x3.xpm", "t5x3", 3, false},
  };
  // SCOPED_TRACE tags every failure below with the fixture name, since the loop runs through all
  // samples in one test.
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    const TempFile png("", ".png");
    const Result r = RunCli({"render", Fixture(std::string("foreign/") + s.file), png.path()});
    // ASSERT rather than EXPECT: without a rendered file the pixel comparison below has nothing to
    // read.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage rendered;
    QImage source;
    ASSERT_TRUE(rendered.load(QString::fromStdString(png.path()), "PNG"));
    // The source path is built from the macro at compile time; the name is appended without a
    // suffix, so .png is added here.
    ASSERT_TRUE(source.load(QString(BQ_FOREIGN_SOURCES "/") + s.source + ".png"));
    // The size check comes before the pixel loops, which index both images by the source's size.
    ASSERT_EQ(rendered.size(), source.size());
    EXPECT_EQ(rendered.hasAlphaChannel(), s.alpha);
    for (int y = 0; y < source.height(); ++y) {
      for (int x = 0; x < source.width(); ++x) {
        const QRgb got = rendered.pixel(x, y);
        const QRgb want = source.pixel(x, y);
        // Where the format has alpha it must match exactly; a fully transparent source pixel then
        // skips the colour check, since its colour carries nothing.
        if (s.alpha) {
          EXPECT_EQ(qAlpha(got), qAlpha(want)) << x << ":" << y;
          if (qAlpha(want) == 0) continue;
        }
        // The worst of the three channel differences is what is held to the tolerance, so one bad
        // channel fails the pixel.
        const int worst = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                    std::abs(qBlue(got) - qBlue(want))});
        EXPECT_LE(worst, s.colourLevels) << x << ":" << y;
      }
    }
  }
}

// An array of bytes that holds a PNG file, as `xxd -i` writes one.
std::string EmbeddedPng(std::size_t keep = std::string::npos) {
  // Reads the fixture as binary so no byte is altered on the way into the array text.
  std::ifstream in(Fixture("embedded/rgba9x6.png"), std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // keep defaults to npos, which keeps the whole file; a smaller value truncates it, as the
  // damaged case below uses with 200.
  file.resize(std::min(file.size(), keep));
  std::string text = "unsigned char logo_png[] = {";
  // Each byte goes through unsigned char so values above 127 print as 128..255 rather than
  // negative numbers.
  for (const char c : file) text += std::to_string(static_cast<unsigned char>(c)) + ",";
  // The stated length is the size after truncation, so a cut file stays self-consistent and only
  // the PNG inside it is short.
  return text + "};\nunsigned int logo_png_len = " + std::to_string(file.size()) + ";\n";
}

// One embedded PNG goes through info, render, list and check, each expected to treat it as the
// picture file it holds.
TEST(CliForeign, AnArrayHoldingAPictureFileIsThatFileInEveryCommand) {
  // The source text comes from EmbeddedPng with no cut, so it holds the whole PNG.
  const TempFile source(EmbeddedPng());
  const Result info = RunCli({"info", source.path()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  // The size comes from the PNG itself, so it is reported as stated, with the image-file layout
  // and the array's name.
  EXPECT_NE(info.out.find("\"layout\":\"image-file\",\"array\":\"logo_png\",\"pixels\":\"png\",\"size\":\"stated\","
                          "\"width\":9,\"height\":6,\"alpha\":true,\"report\":\"Bilddatei, PNG, 9 x 6 angegeben\","
                          "\"status\":\"ok\"}"),
            std::string::npos)
      << info.out;
  // Empty target file with a .png suffix for render to write into.
  const TempFile png("", ".png");
  const Result render = RunCli({"render", source.path(), png.path()});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  QImage rendered;
  QImage original;
  ASSERT_TRUE(rendered.load(QString::fromStdString(png.path()), "PNG"));
  // The reference is the PNG file itself, loaded straight from the fixture rather than through the
  // array.
  ASSERT_TRUE(original.load(QString::fromStdString(Fixture("embedded/rgba9x6.png")), "PNG"));
  ASSERT_EQ(rendered.size(), original.size());
  for (int y = 0; y < original.height(); ++y) {
    for (int x = 0; x < original.width(); ++x) {
      // A pixel without alpha has no colour to compare.
      if (qAlpha(original.pixel(x, y)) == 0) continue;
      // Pixels are compared as whole QRgb values, alpha included, wherever the original is not
      // fully transparent.
      EXPECT_EQ(rendered.pixel(x, y), original.pixel(x, y)) << x << ":" << y;
    }
  }
  const Result list = RunCli({"list", source.path()});
  // Only the first 16 characters are compared: "0:0 = " plus the ten-character value of the first
  // pixel.
  EXPECT_EQ(list.out.substr(0, 16), "0:0 = 0xFFFF0000") << list.err;
  const Result check = RunCli({"check", source.path()});
  // A whole, decodable PNG gives exit 0 and no output at all from check.
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out, "");
  // Cut short, the file is refused by name rather than shown as noise.
  const TempFile cut(EmbeddedPng(200));
  const Result damaged = RunCli({"check", cut.path()});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_EQ(damaged.out, cut.path() + ":0: PNG-Datei endet vorzeitig\n");
}

// Format and size are both given, so nothing is guessed and the four words are read in order as a
// 2 x 2 image.
TEST(CliForeign, RenderWritesTheStoredColours) {
  const TempFile source(kFourPixels);
  const TempFile png("", ".png");
  const Result r = RunCli({"render", "--pixels", "rgb565le", "--size", "2x2", source.path(), png.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.path()), "PNG"));
  ASSERT_EQ(image.size(), QSize(2, 2));
  // RGB565 has no alpha, so the PNG must not gain an alpha channel.
  EXPECT_FALSE(image.hasAlphaChannel());
  // The words decode to pure red, green, blue and white; full channels expand to 248 for five bits
  // and 252 for six, as in the earlier test.
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(248, 0, 0));
  EXPECT_EQ(QColor(image.pixel(1, 0)), QColor(0, 252, 0));
  EXPECT_EQ(QColor(image.pixel(0, 1)), QColor(0, 0, 248));
  EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(248, 252, 248));
}

TEST(CliForeign, RenderKeepsAlphaInAnRgbaPng) {
  // Eight bytes make two RGBA pixels: the first red with alpha 0x80, the second opaque blue.
  const TempFile source("const uint8_t px[] = { 0xff, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff };\n");
  const TempFile png("", ".png");
  const Result r = RunCli({"render", "--pixels", "rgba", "--size", "2x1", source.path(), png.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.path()), "PNG"));
  // Half-transparent input must produce a PNG that carries alpha.
  ASSERT_TRUE(image.hasAlphaChannel());
  // Exact QRgb equality shows the alpha of 0x80 is kept as-is, not dropped or premultiplied away.
  EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 0x80));
  EXPECT_EQ(image.pixel(1, 0), qRgba(0, 0, 255, 255));
}

// A foreign picture, one with alpha too, is written through the guard of every render:
// another tool's picture source, a link to a C file and a write-protected file stay as
// they are, and nothing is written beside them.
TEST(CliForeign, RenderNeverReplacesAPictureSourceALinkToOneOrAProtectedFile) {
  // A fresh temporary folder holds every file of this test, so the directory snapshot below sees
  // nothing else.
  const bq::test::TempFolder dir;
  // Opened to every user so the helper that runs as the ordinary user can create files here; only
  // the guard should then stop a write.
  fs::permissions(dir.path(), fs::perms::all);  // a folder the ordinary user may write into
  // Files the ordinary user may write: only the guard keeps them.
  for (const char* name : {"xpm/t5x3.xpm", "xpm/t5x3a.xpm", "xbm/m10x3.xbm"}) {
    // Copies keep only the file name, so all three sit flat in the folder.
    fs::copy_file(Fixture(std::string("foreign/") + name), dir / fs::path(name).filename().string());
  }
  // A plain C-named file whose text must survive; the link below points at it.
  std::ofstream(dir / "victim.c") << "keep me";
  for (const char* name : {"t5x3.xpm", "t5x3a.xpm", "m10x3.xbm", "victim.c"}) {
    // The copied pictures and victim.c are made writable by anyone, so the file permissions cannot
    // be what protects them.
    fs::permissions(dir / name, fs::perms::all);
  }
  // The link target is relative, so it resolves to victim.c in the same folder although the link
  // itself ends in .png.
  fs::create_symlink("victim.c", dir / "link.png");
  std::ofstream(dir / "protected.png") << "keep me";
  // Read-only for everyone: this file is the case kept by permissions rather than by its contents.
  fs::permissions(dir / "protected.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Snapshots the folder as sorted name and content pairs, so two calls compare equal only if no
  // file was added, removed or changed.
  const auto contents = [&dir] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      files.emplace_back(entry.path().filename().string(), bq::test::ReadAll(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  // Taken once, after all setup and before any render, as the state every refused call must leave.
  const auto before = contents();
  struct GuardCase {
    const char* input;
    const char* output;
    const char* refusal;
  };
  // Each case renders into a file that must be refused: two picture sources, the link into a C
  // file and the read-only file. The message text is UTF-8, and the string is split after the
  // escape so the hex escape does not swallow the letter that follows.
  const GuardCase cases[] = {
      {"t5x3.xpm", "t5x3a.xpm", "Ausgabe ist eine Quelltextdatei und wird nicht \xC3\xBC" "berschrieben: "},
      {"t5x3a.xpm", "m10x3.xbm", "Ausgabe ist eine Quelltextdatei und wird nicht \xC3\xBC" "berschrieben: "},
      {"t5x3a.xpm", "link.png", "Ausgabe ist eine Quelltextdatei und wird nicht \xC3\xBC" "berschrieben: "},
      {"t5x3a.xpm", "protected.png", "Ausgabe ist schreibgesch\xC3\xBCtzt: "},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.output);
    // --format png is given because some targets do not end in .png; paths are folder joins, so
    // the refusal names the full path.
    const Result r = bq::test::RunCliAsOrdinaryUser({"render", "--format", "png", dir / c.input, dir / c.output});
    EXPECT_EQ(r.exitCode, 1);
    // The error is the fixed refusal text followed by the full output path and a newline, with
    // nothing else on stderr.
    EXPECT_EQ(r.err, c.refusal + (dir / c.output) + "\n");
    // Compared after every case, so a partial write or a leftover file beside the target fails at
    // the case that caused it.
    EXPECT_EQ(contents(), before);
  }
  // The picture with alpha is one that render writes as RGBA where nothing stands guard.
  const Result written = bq::test::RunCliAsOrdinaryUser({"render", dir / "t5x3a.xpm", dir / "new.png"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(dir / "new.png"), "PNG"));
  // The alpha in the source picture has to reach the written PNG.
  EXPECT_TRUE(image.hasAlphaChannel());
}

// list prints each pixel as x:y and the stored value, not a converted colour.
TEST(CliForeign, ListShowsTheStoredValues) {
  const TempFile source(kFourPixels);
  // Read as RGB565 the four stored words come out unchanged, row by row, x before y.
  const Result text = RunCli({"list", "--pixels", "rgb565le", "--size", "2x2", source.path()});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "0:0 = 0xF800\n1:0 = 0x07E0\n0:1 = 0x001F\n1:1 = 0xFFFF\n");
  // The same eight bytes read as rgb24 for 2 x 1 take three bytes per pixel: 00 f8 e0 and then 07
  // 1f 00.
  const Result csv = RunCli({"list", "--csv", "--pixels", "rgb24", "--size", "2x1", source.path()});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  // CSV starts with a header; palIndex and flags are 0 for these raw pixels.
  EXPECT_EQ(csv.out, "x,y,color,palIndex,flags\n0,0,0x00F8E0,0,0\n1,0,0x071F00,0,0\n");
}

// Eight bytes of RGB565 fit 2x2 exactly; 3x2 needs 12 bytes, 4 fewer than given, and 1x2 needs 4,
// so 4 are left over.
TEST(CliForeign, CheckFindsDataShortAndLongAgainstTheGivenSize) {
  const TempFile source(kFourPixels);
  struct Case {
    const char* size;
    int exitCode;
    std::string text;
    std::string json;
  };
  // text is the expected output after the file name, empty when clean; json is a fragment of the
  // JSON line.
  const Case cases[] = {
      {"2x2", 0, "", "\"status\":\"ok\",\"problems\":[]}\n"},
      {"3x2", 1, ":1: Pixeldaten zu kurz: es fehlen 4 Bytes\n",
       "\"status\":\"damaged\",\"problems\":[{\"code\":\"data-short\",\"line\":1,\"count\":4,"},
      {"1x2", 1, ":1: Pixeldaten zu lang: 4 Bytes mehr, als das Bild braucht\n",
       "\"problems\":[{\"code\":\"data-long\",\"line\":1,\"count\":4,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const Result text = RunCli({"check", "--pixels", "rgb565le", "--size", c.size, source.path()});
    EXPECT_EQ(text.exitCode, c.exitCode);
    // A clean check prints nothing at all, so the file name is only prefixed when a finding is
    // expected.
    EXPECT_EQ(text.out, c.text.empty() ? "" : source.path() + c.text);
    // Each case runs twice, as text and as --json, and both must agree on the exit code.
    const Result json = RunCli({"check", "--json", "--pixels", "rgb565le", "--size", c.size, source.path()});
    EXPECT_EQ(json.exitCode, c.exitCode);
    EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
  }
}

// Reads a whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CliForeign, CheckReportsWhatMakesAForeignArrayDifferFromItsAuthorsMeaning) {
  // The shared start of an image descriptor up to the colour-format field; each case supplies the
  // format and the rest of the header.
  const std::string lvgl = "const lv_image_dsc_t x = { .header = { .magic = LV_IMAGE_HEADER_MAGIC, .cf = ";
  // The converter's RLE sample with its raw length one pixel longer than the data gives.
  std::string rle = ReadText(Fixture("foreign/lvgl-v9/r16x2_RGB565_RLE.c"));
  // Finds the run of bytes where the stated raw length begins; the assertion stops the test if the
  // fixture's bytes change.
  const std::size_t raw = rle.find("0x40,0x00,0x00,0x00,0xa0");
  ASSERT_NE(raw, std::string::npos);
  // Only the first four characters, the 0x40, are replaced, so the rest of the found run and every
  // other byte stay as they were.
  rle.replace(raw, 4, "0x42");
  struct Case {
    const char* what;
    std::string text;
    // The placeholder FILE in lines is swapped for the temp file's path before comparing.
    std::string lines;  // after the file's name
  };
  const Case cases[] = {
      {"a format this reader does not know",
       "static const uint8_t x_map[] = { 1, 2, 3, 4 };\n" + lvgl +
           "LV_COLOR_FORMAT_NEMA_TSC4, .flags = 0, .w = 2, .h = 1, .stride = 4 }, .data_size = 4, .data = x_map };\n",
       ":2: Unbekanntes Pixelformat: NEMA_TSC4\n"},
      {"a format known by name and not read",
       "static const uint8_t x_map[] = { 1, 2, 3, 4 };\n" + lvgl +
           "LV_COLOR_FORMAT_YUY2, .flags = 0, .w = 2, .h = 1, .stride = 4 }, .data_size = 4, .data = x_map };\n",
       ":0: YUV-Farbformat YUY2 wird hier nicht gelesen\n"},
      {"a stated size beyond the limit, refused before anything is allocated",
       "static const uint8_t x_map[] = { 1, 2, 3, 4 };\n" + lvgl +
           "LV_COLOR_FORMAT_ARGB8888, .flags = 0, .w = 65535, .h = 65535, .stride = 262140 }, .data_size = 4, "
           ".data = x_map };\n",
       ":2: Die angegebene Datengröße passt nicht zu Breite, Höhe und Format (4 statt 17179344900 Bytes)\n"
       "FILE:0: Bild zu groß: 65535 x 65535 Pixel, höchstens 16777216 Pixel werden gelesen\n"},
      {"RLE data that does not decode to the stated size", rle,
       ":22: Komprimierte Daten ergeben nicht die angegebene Größe\n"},
      {"elements that are no number, read as 0",
       "#define x_width 8\n#define x_height 3\nstatic unsigned char x_bits[] = {\n  0x01, 0xfg,\n  UNDEFINED };\n",
       ":4: 2 Werte sind keine Zahl (gelesen als 0)\n"},
  };
  // Each case writes its text to a temporary file and expects exit 1 with exactly the listed
  // lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFile source(c.text);
    const Result r = RunCli({"check", source.path()});
    EXPECT_EQ(r.exitCode, 1);
    std::string expected = source.path() + c.lines;
    // Replaces every FILE in the expected text with the path; the search restarts from the
    // beginning, which works because the path does not itself contain FILE.
    for (std::size_t at; (at = expected.find("FILE")) != std::string::npos;) expected.replace(at, 4, source.path());
    EXPECT_EQ(r.out, expected);
  }
}

// The size in force where the array stands: a redefinition after an #undef counts, a
// define in a branch left out does not.
TEST(CliForeign, InfoTakesTheSizeTheCompilerSees) {
  // The #if 0 branch is skipped, and after #undef x_width is redefined as 8 while x_height is
  // simply redefined as 16. At 8 bits per row one byte makes a row, so the 16 bytes give exactly
  // 16 rows.
  const TempFile source(
      "#define x_width 16\n#define x_height 8\n#if 0\n#define x_width 4\n#endif\n#undef x_width\n#define x_width 8\n"
      "#define x_height 16\nstatic unsigned char x_bits[] = {\n 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };\n");
  // The header is read with preprocessor rules, so the layout is xbm and the last definitions in
  // force apply.
  const Result info = RunCli({"info", source.path()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("\"layout\":\"xbm\""), std::string::npos) << info.out;
  // 8 x 16 confirms both the later width and the later height won over the earlier 16 and 8.
  EXPECT_NE(info.out.find("\"width\":8,\"height\":16"), std::string::npos) << info.out;
}

// A cap of the reader reached is a finding, and a picture's own facts stay before any
// number of unrelated ones; an array beyond the cap is named as such.
TEST(CliForeign, ACapReachedIsAFindingAndThePictureKeepsItsOwnFacts) {
  std::string defines;
  for (int i = 0; i < 4100; ++i) defines += "#define U" + std::to_string(i) + " " + std::to_string(i) + "\n";
  // The size defines come after all the fillers, so they are among those skipped and still have to
  // reach the picture.
  const TempFile xbm(defines + "#define x_width 8\n#define x_height 2\nstatic unsigned char x_bits[] = { 1, 2 };\n");
  const Result info = RunCli({"info", xbm.path()});
  EXPECT_NE(info.out.find("\"layout\":\"xbm\""), std::string::npos) << info.out;
  // Even with its defines past the cap, the picture keeps its stated 8 x 2.
  EXPECT_NE(info.out.find("\"width\":8,\"height\":2"), std::string::npos) << info.out;
  const Result check = RunCli({"check", xbm.path()});
  EXPECT_EQ(check.exitCode, 1);
  // The check reports the cap as its only finding, at the line where skipping started, with the
  // count of defines passed over.
  EXPECT_EQ(check.out, xbm.path() + ":4097: Zu viele #define (höchstens 4096 zugleich): 6 übergangen\n");

  std::string arrays;
  // 4100 arrays, one per line; a4099 is the last, past the first 4096.
  for (int i = 0; i < 4100; ++i) arrays += "const uint8_t a" + std::to_string(i) + "[] = { 1, 2, 3, 4 };\n";
  const TempFile many(arrays);
  // The array asked for lies beyond the cap, so the refusal names the cap and the 4 arrays not
  // read, rather than saying the name is unknown.
  const Result beyond = RunCli({"list", "--array", "a4099", "--pixels", "gray", many.path()});
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_EQ(beyond.err,
            "Die Datei hat kein Bild im Array a4099 unter ihren ersten 4096 Arrays; die 4 weiteren werden nicht gelesen\n");
  // check over all arrays must also carry a too-many finding in its JSON.
  const Result first = RunCli({"check", "--json", "--pixels", "gray", many.path()});
  EXPECT_NE(first.out.find("\"code\":\"too-many\""), std::string::npos) << first.out;
}

// One JSON line of check as "array: code code ...", its problems' codes in order.
std::string ArrayAndCodes(const std::string& line) {
  // Finds "key":" from position from and returns the text up to the next quote with the index
  // where it began; key.size() + 4 skips the key's two quotes, the colon and the opening quote. An
  // absent key gives an empty text with npos.
  const auto value = [&line](const std::string& key, std::size_t from) {
    const std::size_t at = line.find("\"" + key + "\":\"", from);
    if (at == std::string::npos) return std::pair<std::string, std::size_t>{"", std::string::npos};
    const std::size_t start = at + key.size() + 4;
    return std::pair<std::string, std::size_t>{line.substr(start, line.find('"', start) - start), start};
  };
  // The array name comes first; an absent one gives an empty name before the colon.
  std::string result = value("array", 0).first + ":";
  // Each search starts at the previous value's start, so codes are collected in order; a line
  // without problems gives "name:" alone.
  for (auto code = value("code", 0); code.second != std::string::npos; code = value("code", code.second)) {
    result += " " + code.first;
  }
  return result;
}

// Every picture of a file is checked, each line naming its picture where there are several;
// the text and the JSON say the same, and a file that fails the check has a finding.
TEST(CliForeign, CheckSaysTheSameOfEveryPictureAsTextAndAsJson) {
  // An embedded GIF fixture read as text; it is expected to check clean under its array's name.
  const std::string gif = ReadText(Fixture("foreign/imagemagick-h/m10x3_gif.h"));
  // The struct states 5 bytes per pixel, a count the reader has no format for; with rgb24 given, 2
  // pixels take 6 bytes, and the string holds 10 bytes, so 4 are left over.
  const std::string fiveBytesAPixel =
      "/* GIMP RGB C-Source image dump (odd.c) */\n"
      "static const struct {\n"
      "  guint width;\n  guint height;\n  guint bytes_per_pixel;\n  guint8 pixel_data[2 * 1 * 5 + 1];\n"
      "} gimp_image = {\n"
      "  2, 1, 5,\n"
      "  \"\\377\\000\\000\\000\\377\\000\\000\\000\\377\\377\",\n"
      "};\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> options;
    int exitCode;
    // Expected text output with FILE for the path; empty when check prints nothing.
    std::string lines;               // "FILE" for the file's name
    // One entry per JSON line, in ArrayAndCodes form: the array and its problem codes.
    std::vector<std::string> json;   // per line: "array: code ..."
  };
  // The two-XBM text repeats across cases: the second bitmap states 3 rows of 8 bits but holds 2
  // bytes, 1 short.
  const Case cases[] = {
      {"two XBMs, the second short",
       "#define a_width 8\n#define a_height 2\nstatic char a_bits[] = {\n  0xFF, 0x00 };\n"
       "#define b_width 8\n#define b_height 3\nstatic char b_bits[] = {\n  0xFF, 0x00 };\n",
       {}, 1, "FILE:7: b_bits: Pixeldaten zu kurz: es fehlen 1 Bytes\n", {"a_bits:", "b_bits: data-short"}},
      {"two XBMs, only the first asked for",
       "#define a_width 8\n#define a_height 2\nstatic char a_bits[] = {\n  0xFF, 0x00 };\n"
       "#define b_width 8\n#define b_height 3\nstatic char b_bits[] = {\n  0xFF, 0x00 };\n",
       {"--array", "a_bits"}, 0, "", {"a_bits:"}},
      {"two XBMs, an array they do not have asked for",
       "#define a_width 8\n#define a_height 2\nstatic char a_bits[] = {\n  0xFF, 0x00 };\n",
       {"--array", "c_bits"}, 1, "FILE:0: Die Datei hat kein Bild im Array c_bits\n", {"c_bits: unreadable"}},
      {"image2cpp, the second picture cut",
       "// 'first', 8x1px\nconst unsigned char first [] PROGMEM = {\n\t0xff\n};\n"
       "// 'second', 3x2px\nconst unsigned char second [] PROGMEM = {\n\t0xa0\n};\n",
       {}, 1, "FILE:6: second: Pixeldaten zu kurz: es fehlen 1 Bytes\n", {"first:", "second: data-short"}},
      {"a GIF file in an array", gif, {}, 0, "", {"MagickImage:"}},
      {"a picture that cannot be decoded", "const char logo[] = \"<svg width='8' height='8'/>\";\n", {}, 1,
       "FILE:0: Das Feld logo enth\xC3\xA4lt eine SVG-Datei; sie wird hier nicht gelesen\n", {"logo: unreadable"}},
      {"a format given for one the reader does not know", fiveBytesAPixel, {"--pixels", "rgb24"}, 1,
       "FILE:9: Pixeldaten zu lang: 4 Bytes mehr, als das Bild braucht\n", {"gimp_image.pixel_data: data-long"}},
  };
  // Text and JSON runs of each case share their arguments; --json is inserted afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFile source(c.text);
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(source.path());
    const Result text = RunCli(args);
    EXPECT_EQ(text.exitCode, c.exitCode) << text.err;
    std::string expected = c.lines;
    // Same FILE substitution as in the earlier check test.
    for (std::size_t at; (at = expected.find("FILE")) != std::string::npos;) expected.replace(at, 4, source.path());
    EXPECT_EQ(text.out, expected);

    // Placed right after the command, before any case options and the file.
    args.insert(args.begin() + 1, "--json");
    const Result json = RunCli(args);
    EXPECT_EQ(json.exitCode, c.exitCode) << json.err;
    std::vector<std::string> objects;
    std::istringstream lines(json.out);
    std::size_t problems = 0;
    for (std::string line; std::getline(lines, line);) {
      objects.push_back(ArrayAndCodes(line));
      // Counts problem objects by their opening; the search resumes one past each hit.
      for (std::size_t at = line.find("{\"code\":"); at != std::string::npos; at = line.find("{\"code\":", at + 1)) {
        ++problems;
      }
    }
    EXPECT_EQ(objects, c.json);
    // Each text finding takes exactly one line, so the problem count over all JSON lines must
    // equal the text output's line count.
    EXPECT_EQ(problems, static_cast<std::size_t>(std::count(text.out.begin(), text.out.end(), '\n')));
    // Exit 1 exactly when there is at least one problem, and 0 only when there is none.
    EXPECT_EQ(c.exitCode == 1, problems > 0);
  }
}

TEST(CliForeign, InfoListsEveryArrayOthersTakeTheFirstOrTheNamedOne) {
  // Two arrays: the eight-byte pixels first, then six bytes; with gray 2x3 each needs exactly 6.
  const TempFile source(std::string(kFourPixels) + "const uint8_t second[] = { 1, 2, 3, 4, 5, 6 };\n");
  // With no --array, info prints one line per array, each checked against the given format and
  // size.
  const Result info = RunCli({"info", "--pixels", "gray", "--size", "2x3", source.path()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  std::istringstream lines(info.out);
  std::string first;
  std::string second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_NE(first.find("\"array\":\"four_raw\""), std::string::npos) << first;
  // 8 bytes for the 6 pixels gray 2x3 needs.
  EXPECT_NE(first.find("\"status\":\"damaged\""), std::string::npos) << first;  // 8 bytes for 6 pixels
  EXPECT_NE(second.find("\"array\":\"second\""), std::string::npos) << second;
  EXPECT_NE(second.find("\"status\":\"ok\""), std::string::npos) << second;
  const Result list = RunCli({"list", "--array", "second", "--pixels", "gray", "--size", "2x3", source.path()});
  // 26 characters cover the first two pixel lines of 11 characters each plus "0:1 ", showing the
  // named second array is read, not the first.
  EXPECT_EQ(list.out.substr(0, 26), "0:0 = 0x01\n1:0 = 0x02\n0:1 ");
  // A name that matches no array is refused with exit 1 and the name given.
  const Result missing = RunCli({"list", "--array", "third", "--pixels", "gray", source.path()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Die Datei hat kein Bild im Array third\n");
  // info names the array asked for, and no layout or name of another one.
  const Result none = RunCli({"info", "--array", "third", source.path()});
  EXPECT_EQ(none.exitCode, 1);
  // The whole line is fixed: the file, the name asked for, the report and unreadable, with no
  // layout field.
  EXPECT_EQ(none.out, "{\"file\":\"" + source.path() + "\",\"array\":\"third\",\"report\":\"Die Datei hat kein Bild im "
                      "Array third\",\"status\":\"unreadable\"}\n");
}

// A header of three bitmaps of different types beside a gamma table: info has a line for
// each picture in the file's order, --array reaches each, and the table is no picture.
TEST(CliForeign, InfoListsEveryPictureArrayOfAHeader) {
  // Three pictures stated in different ways beside a 20-entry table; the expected list leaves the
  // table out.
  const TempFile source(
      "// 'icon', 8x8px\nconst unsigned char icon[] PROGMEM = {\n  0x00, 0x3c, 0x42, 0x81, 0x81, 0x42, 0x3c, 0x00\n};\n"
      "const uint16_t photo[16] = {\n  0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0xFFFF,\n"
      "  0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0xFFFF\n};\n"
      "const uint8_t gamma8[20] = { 0,0,1,1,2,3,4,5,6,8,10,12,14,17,20,24,28,33,38,44 };\n"
      "const unsigned char logo[] = { 0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff };\n");
  const Result info = RunCli({"info", source.path()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  std::istringstream lines(info.out);
  std::vector<std::string> arrays;
  // Every output line must carry an array field; the assertion stops at one that does not.
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("\"array\":\"");
    ASSERT_NE(at, std::string::npos) << line;
    // 9 is the length of "array":" so the name starts right after it and runs to the next quote.
    arrays.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
  }
  // The order of the file is kept and gamma8 does not appear.
  EXPECT_EQ(arrays, (std::vector<std::string>{"icon", "photo", "logo"}));
  // Each listed name read back alone must give a line naming that array and exit 0.
  for (const std::string& name : arrays) {
    const Result one = RunCli({"info", "--array", name, source.path()});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_NE(one.out.find("\"array\":\"" + name + "\""), std::string::npos) << one.out;
  }
}

TEST(CliForeign, NativeFilesReadAsBeforeUnlessARawReadingIsAsked) {
  const std::string plain = Fixture("cli_plain.c");
  // The plain fixture is in the native format, so info gives no layout field.
  const Result native = RunCli({"info", plain});
  // --native on a native file changes nothing in the output.
  EXPECT_EQ(RunCli({"info", "--native", plain}).out, native.out);
  EXPECT_EQ(native.out.find("\"layout\""), std::string::npos);
  // Giving a pixel format and size reads even the native file as a raw array, named after its
  // array.
  const Result raw = RunCli({"info", "--pixels", "rgb565le", "--size", "2x2", plain});
  EXPECT_NE(raw.out.find("\"layout\":\"raw\",\"array\":\"pic\""), std::string::npos) << raw.out;
  // --native reads a foreign file as the native format: whatever that makes of it.
  const Result forced = RunCli({"info", "--native", Fixture("foreign_rose_rgb565be.c")});
  EXPECT_EQ(forced.out.find("\"layout\""), std::string::npos) << forced.out;
}

// The native format holds one picture, which is read whatever --array names; a line on
// stderr says so, and everything else is what the command gives without the option.
TEST(CliForeign, ArrayOnANativeFileIsSaidNotSilentlyIgnored) {
  // The note text is UTF-8 and names the file as given on the command line.
  const std::string plain = Fixture("cli_plain.c");
  const std::string note = "--array gilt nur f\xC3\xBCr Felder anderer Werkzeuge: " + plain +
                           " ist im eigenen Format und wird ohne --array gelesen\n";
  // Four command forms, each run with and without --array.
  const std::vector<std::string> commands[] = {{"info"}, {"check"}, {"check", "--json"}, {"list", "--csv"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = command;
    args.push_back(plain);
    const Result without = RunCli(args);
    // Inserted right after the command word, so check --json becomes check --array other --json.
    args.insert(args.begin() + 1, {"--array", "other"});
    const Result with = RunCli(args);
    EXPECT_EQ(with.exitCode, without.exitCode);
    EXPECT_EQ(with.out, without.out);
    // The only difference allowed is the note appended to stderr after whatever the run without
    // the option printed.
    EXPECT_EQ(with.err, without.err + note);
  }
  // The file is fed as standard input with - as the path, so the note names standard input instead
  // of a file.
  const Result piped = RunCli({"info", "--array", "other", "-"}, {.path = plain});
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "--array gilt nur f\xC3\xBCr Felder anderer Werkzeuge: Standardeingabe ist im eigenen Format und "
                       "wird ohne --array gelesen\n");
}

// Each bad call must exit with 2, start stderr with its message and carry the usage text that
// begins with "Aufruf:".
TEST(CliForeign, WrongOptionsAreRefusedAsAWrongCall) {
  const std::string rose = Fixture("foreign_rose_rgb565be.c");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Unknown formats, sizes with a zero or a missing height, and --native together with a reading
  // option.
  const Case cases[] = {
      {{"info", "--pixels", "yuv420p", rose}, "unbekanntes Pixelformat: yuv420p (bekannt: rgb565le rgb565be"},
      {{"render", "--pixels", "lvgl-i4", rose, "x.png"}, "unbekanntes Pixelformat: lvgl-i4"},
      {{"list", "--size", "0x4", rose}, "falsche Größe: 0x4 (erwartet BREITExHÖHE, etwa 128x64)"},
      {{"check", "--size", "12x", rose}, "falsche Größe: 12x"},
      {{"info", "--native", "--pixels", "gray", rose}, "--native schließt --pixels, --size und --array aus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2);
    // rfind from 0 checks that stderr begins with the message; the usage may follow it.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nAufruf:"), std::string::npos);
  }
}

TEST(CliForeign, StandardInputIsReadOnceForBothReaders) {
  const std::string text = kFourPixels;
  // The text comes through standard input, so one read must serve both the native attempt and the
  // raw reading.
  const Result r = RunCli({"list", "--pixels", "rgb565le", "--size", "2x2", "-"}, {.pipeText = &text});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0:0 = 0xF800\n1:0 = 0x07E0\n0:1 = 0x001F\n1:1 = 0xFFFF\n");
}

}  // namespace

namespace {

// A named pipe holding an array another tool wrote: the test keeps it open for reading and
// writing itself, so nothing waits, and the text sits in the pipe for whoever reads it.
TEST(CliForeign, ANamedPipeOrDeviceIsRefusedAsTheNativeReaderRefusesIt) {
  // The folder holds the pipe, so it goes when the test ends.
  bq::test::TempFolder folder;
  const std::string fifo = (folder.path() / "bild.c").string();
  // 0600 lets only the owner read and write the pipe.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for both reading and writing, the pipe has a writer and a reader at once, so the open
  // does not wait; O_NONBLOCK keeps later calls from waiting too.
  const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  const std::string text = kFourPixels;
  // The whole text must fit in the pipe at once; a short write would leave the read at the end
  // with less to compare.
  ASSERT_EQ(::write(held, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // /dev/zero is a character device and would give zeros without end if it were read.
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    const Result r = RunCli({"info", path});
    EXPECT_EQ(r.exitCode, 1) << path;
    // Both are refused as no ordinary file, and no layout field shows a reader got as far as the
    // contents.
    EXPECT_NE(r.out.find("(keine gewöhnliche Datei)"), std::string::npos) << path << ": " << r.out;
    EXPECT_EQ(r.out.find("\"layout\""), std::string::npos) << path << ": " << r.out;
  }
  // Nothing was taken out of the pipe: a device or pipe is not read at all.
  std::string left(text.size() + 1, '\0');
  EXPECT_EQ(::read(held, left.data(), left.size()), static_cast<ssize_t>(text.size()));
  ::close(held);
}

}  // namespace
