// bildquelle-cli encode --layout: each layout written from a picture file and rendered back
// by the same program without options; the command's frame (-o, "-", --force) and its
// refusals.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunCli.h"
#include "TempFile.h"

namespace {

namespace fs = std::filesystem;
using bq::test::ReadAll;
using bq::test::Result;
using bq::test::Stdin;
using bq::test::TempFolder;

// Standard input defaults to /dev/null, so a command that reads it meets end of file at once
// instead of waiting; the piped case passes a picture's path here to feed that file in.
Result RunCli(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
  return bq::test::RunCli(args, Stdin{.path = input});
}

// Pixels a format holds exactly: black and white for 1 bit, RGB565's levels (low bits 0) for
// TFT, anything, transparent too, for XPM and RGBA.
enum class Colours { Mono, Rgb565, Any };

// Each pixel's colour comes from n = x * 7 + y * 13. For Mono, (0,0) has n = 0 and is white, and
// (1,0) has n = 7, 35 % 3 = 2, and is black. For Rgb565 at (1,0), red 56, green 28 and blue 248
// all have their low bits clear. For Any, the diagonal x == y is fully transparent, which gives 9
// transparent pixels at the default 11 x 9. EXPECT rather than ASSERT, since gtest's ASSERT needs
// a void function.
std::string WritePng(const std::string& path, Colours colours, int width = 11, int height = 9) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int n = x * 7 + y * 13;
      switch (colours) {
        case Colours::Mono: image.setPixel(x, y, (n * 5 % 3 == 0) ? 0xFFFFFFFFu : 0xFF000000u); break;
        case Colours::Rgb565: image.setPixelColor(x, y, QColor(n * 8 % 256, n * 4 % 256, (255 - n) & 0xF8)); break;
        case Colours::Any:
          image.setPixelColor(x, y, x == y ? QColor(0, 0, 0, 0) : QColor(n * 37 % 256, n * 53 % 256, n % 256));
          break;
      }
    }
  }
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

// Converts to ARGB32 so pixel() gives comparable 32-bit values however the PNG stored them. A file
// that fails to load gives a null image, which the size checks then catch.
QImage Argb(const std::string& path) {
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
}

// For each case: encode, ask info what it sees, render back to PNG, and require every visible
// pixel to equal the source's. Each case uses colours its format holds exactly, so any difference
// is a fault rather than rounding.
TEST(CliLayout, EveryLayoutRendersBackAsThePicture) {
  struct Case {
    std::vector<std::string> options;
    Colours colours;
    const char* layout;  // what info says of the output
  };
  // The last option of each case names it in the trace, such as "rgb565be", "4" or "bayer"; the
  // first case's label is simply "tft".
  const Case cases[] = {
      {{"--layout", "tft"}, Colours::Rgb565, "tft"},
      {{"--layout", "tft", "--pixels", "rgb565be"}, Colours::Rgb565, "tft"},
      {{"--layout", "image2cpp"}, Colours::Mono, "image2cpp"},
      {{"--layout", "image2cpp", "--pixels", "mono-pages"}, Colours::Mono, "image2cpp"},
      {{"--layout", "image2cpp", "--pixels", "monob-lsb"}, Colours::Mono, "image2cpp"},
      {{"--layout", "xbm"}, Colours::Mono, "xbm"},
      {{"--layout", "xpm"}, Colours::Any, "xpm"},
      {{"--layout", "raw", "--pixels", "rgba"}, Colours::Any, "raw"},
      {{"--layout", "raw", "--pixels", "RGB565"}, Colours::Rgb565, "raw"},
      {{"--layout", "lvgl-v8"}, Colours::Rgb565, "lvgl-v8"},
      {{"--layout", "lvgl-v8", "--pixels", "CF_INDEXED_1BIT"}, Colours::Mono, "lvgl-v8"},
      {{"--layout", "lvgl-v8", "--pixels", "CF_TRUE_COLOR_ALPHA"}, Colours::Rgb565, "lvgl-v8"},
      {{"--layout", "lvgl-v9"}, Colours::Rgb565, "lvgl-v9"},
      {{"--layout", "lvgl-v9", "--pixels", "ARGB8888", "--compress", "lz4"}, Colours::Any, "lvgl-v9"},
      {{"--layout", "lvgl-v9", "--pixels", "I8", "--compress", "rle", "--align", "4"}, Colours::Any, "lvgl-v9"},
      {{"--layout", "lvgl-v9", "--pixels", "I8", "--dither", "bayer"}, Colours::Any, "lvgl-v9"},
  };
  const TempFolder dir;
  for (const Case& c : cases) {
    // The picture is rewritten each round, because the colour set changes from case to case while
    // the path stays the same.
    const std::string picture = WritePng(dir / "picture.png", c.colours);
    std::vector<std::string> args{"encode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // --force is needed because out.c is left over from the previous case; without it every case
    // after the first would be refused.
    args.insert(args.end(), {"--force", picture, dir / "out.c"});
    SCOPED_TRACE(c.options.back());
    const Result encoded = RunCli(args);
    // ASSERT stops here, so a failed encode doesn't go on to run info and render on a stale out.c.
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    const Result info = RunCli({"info", dir / "out.c"});
    // info prints JSON; a substring search checks only the fields that matter, without depending
    // on their order.
    EXPECT_NE(info.out.find(std::string("\"layout\":\"") + c.layout + "\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"size\":\"stated\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"status\":\"ok\""), std::string::npos) << info.out;
    const Result rendered = RunCli({"render", dir / "out.c", dir / "back.png"});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    const QImage source = Argb(picture), back = Argb(dir / "back.png");
    // A size mismatch would make the pixel loop read out of range, so it ends the test first.
    ASSERT_EQ(back.size(), source.size());
    for (int y = 0; y < source.height(); ++y) {
      for (int x = 0; x < source.width(); ++x) {
        const QRgb s = source.pixel(x, y), b = back.pixel(x, y);
        // A transparent pixel keeps no colour in XPM.
        if (qAlpha(s) == 0 && qAlpha(b) == 0) continue;
        // On the first differing pixel, dumps the generated source; being an ASSERT, it prints it
        // once rather than for every pixel.
        ASSERT_EQ(b, s) << x << "," << y << "\n" << ReadAll(dir / "out.c");
      }
    }
  }
}

// LVGL 9's AL88 written and read back: a grey level and an alpha per pixel, the alpha exact,
// the grey within the one level the converter's luma may cut.
TEST(CliLayout, Al88ReadsBackItsGreyAndAlpha) {
  const TempFolder dir;
  // 16 x 4 greys with varying alpha; (x * 17 + y * 64) % 256 gives, for example, 17 at (1,0) and
  // 64 at (0,1).
  QImage image(16, 4, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int level = (x * 17 + y * 64) % 256;
      // Alpha is (x * 16 + y * 5 + 1) % 256: 1 at (0,0), and at (15,3) it is 256 % 256 = 0, a
      // fully transparent pixel.
      image.setPixelColor(x, y, QColor(level, level, level, (x * 16 + y * 5 + 1) % 256));
    }
  }
  ASSERT_TRUE(image.save(QString::fromStdString(dir / "grey.png"), "PNG"));
  // No --force is needed here: the folder is fresh, so grey.c doesn't exist yet.
  const Result encoded = RunCli({"encode", "--layout", "lvgl-v9", "--pixels", "AL88", dir / "grey.png", dir / "grey.c"});
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  const Result info = RunCli({"info", dir / "grey.c"});
  // info reports AL88 by the name ya8.
  EXPECT_NE(info.out.find("\"pixels\":\"ya8\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"status\":\"ok\""), std::string::npos) << info.out;
  const Result rendered = RunCli({"render", dir / "grey.c", dir / "back.png"});
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  const QImage source = Argb(dir / "grey.png"), back = Argb(dir / "back.png");
  ASSERT_EQ(back.size(), source.size());
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      const QRgb s = source.pixel(x, y), b = back.pixel(x, y);
      // Alpha must match for every pixel, the transparent ones included.
      EXPECT_EQ(qAlpha(b), qAlpha(s)) << x << "," << y;
      // Grey is checked only where alpha is above 0, since a transparent pixel keeps no colour.
      if (qAlpha(s) == 0) continue;
      EXPECT_EQ(qRed(b), qGreen(b)) << x << "," << y;
      EXPECT_EQ(qRed(b), qBlue(b)) << x << "," << y;
      // The read-back grey must have red = green = blue, and may differ from the source's level by
      // at most 1.
      EXPECT_LE(std::abs(qRed(b) - qRed(s)), 1) << x << "," << y;
    }
  }
}

// Every refusal must give its exit code and message, and leave no output file. Exit code 2 marks a
// bad option or combination; 1 marks a picture the chosen format can't hold.
TEST(CliLayout, RefusalsSayWhyAndWriteNothing) {
  const TempFolder dir;
  const std::string picture = WritePng(dir / "picture.png", Colours::Any);
  struct Case {
    std::vector<std::string> options;
    int exitCode;
    const char* message;
  };
  // Messages are matched as substrings of stderr, so some end partway through a list, like
  // "schreibt RGB565, ".
  const Case cases[] = {
      {{"--layout", "gimp-c"}, 2, "--layout gimp-c: dieses Layout kann encode noch nicht schreiben"},
      {{"--layout", "image-file"}, 2, "--layout image-file: dieses Layout kann encode noch nicht schreiben"},
      {{"--layout", "bmp"}, 2, "--layout: unbekanntes Layout: bmp (bekannt: tft image2cpp xbm xpm raw lvgl-v9 lvgl-v8)"},
      {{"--layout", "lvgl-v8", "--pixels", "rgb24"},
       2,
       "--pixels rgb24: das Layout lvgl-v8 schreibt rgb565le, lvgl-argb8565, lvgl-i1"},
      {{"--layout", "tft", "--key", "weiß"},
       2,
       "--key: ein Farbwort von 0 bis 0xFFFF oder eine Farbe als #RRGGBB, nicht weiß"},
      {{"--layout", "tft", "--key", "0xF81F", "--background", "#000000"},
       2,
       "--key und --background schließen einander aus"},
      {{"--layout", "tft", "--compress", "rle"}, 2, "--compress nur mit --layout lvgl-v9"},
      {{"--compress", "rle"}, 2, "--compress nur mit --layout"},
      {{"--layout", "lvgl-v9", "--compress", "zip"}, 2, "--compress: rle, lz4 oder none, nicht zip"},
      {{"--layout", "lvgl-v9", "--align", "0"}, 2, "--align: eine Zahl von 1 bis 65535 Bytes, nicht 0"},
      {{"--layout", "lvgl-v9", "--pixels", "RGB666"}, 2, "--pixels RGB666: das Layout lvgl-v9 schreibt RGB565, "},
      {{"--layout", "lvgl-v9", "--pixels", "L8"}, 1, "Das Bild hat 9 durchsichtige Pixel, und L8 hat kein Alpha"},
      {{"--layout", "tft", "--pixels", "rgb24"}, 2, "--pixels rgb24: das Layout tft schreibt rgb565le, rgb565be"},
      {{"--layout", "xbm", "--colors", "4"}, 2, "--colors gilt nicht mit --layout"},
      {{"--layout", "tft", "--background", "weiß"}, 2, "--background: eine Farbe als #RRGGBB oder 0xRRGGBB"},
      {{"--pixels", "rgb24"}, 2, "--pixels nur mit --layout"},
      {{"--dither", "bayer", "--colors", "4"}, 2, "--dither bayer nur mit --layout"},
      {{"--layout", "tft"}, 1, "Das Bild hat 9 durchsichtige Pixel, und rgb565le hat kein Alpha; mit --background"},
      {{"--layout", "lvgl-v8"}, 1, "Das Bild hat 9 durchsichtige Pixel, und rgb565le hat kein Alpha; mit --background"},
      {{"--layout", "raw", "--pixels", "rgb24"}, 1, "mit --key FARBE bekommen die durchsichtigen diese Farbe"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"encode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // No --force is given; since no case may write out.c, the fs::exists check below holds for
    // each case independently.
    args.insert(args.end(), {picture, dir / "out.c"});
    const Result r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.c")) << c.message;
  }
  // With a background the transparent pixels become it.
  const Result laid = RunCli({"encode", "--layout", "tft", "--background", "#000000", picture, dir / "out.c"});
  EXPECT_EQ(laid.exitCode, 0) << laid.err;
  // LVGL 8's header holds 11 bits of width and height.
  const std::string wide = WritePng(dir / "wide.png", Colours::Rgb565, 2048, 1);
  const Result tooWide = RunCli({"encode", "--layout", "lvgl-v8", wide, dir / "wide.c"});
  EXPECT_EQ(tooWide.exitCode, 1);
  EXPECT_NE(tooWide.err.find("Bild zu groß für lvgl-v8: 2048 x 1 Pixel, Breite und Höhe sind höchstens 2047"),
            std::string::npos)
      << tooWide.err;
  EXPECT_FALSE(fs::exists(dir / "wide.c"));
}

TEST(CliLayout, TransparentPixelsTakeTheKeyAsAColourWordOrAsRgb) {
  const TempFolder dir;
  // The transparent pixels are again the diagonal, x == y.
  const std::string picture = WritePng(dir / "picture.png", Colours::Any);
  // 0xF81F is the native colour word the viewer shows as (248, 0, 248).
  for (const auto& [key, colour] : {std::pair{"0xF81F", 0xFFF800F8u}, std::pair{"#FF00FF", 0xFFFF00FFu}}) {
    const Result encoded =
        RunCli({"encode", "--layout", "raw", "--pixels", "rgb24", "--key", key, "--force", picture, dir / "out.c"});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    ASSERT_EQ(RunCli({"render", dir / "out.c", dir / "back.png"}).exitCode, 0);
    const QImage source = Argb(picture), back = Argb(dir / "back.png");
    for (int y = 0; y < source.height(); ++y) {
      for (int x = 0; x < source.width(); ++x) {
        // Only the diagonal takes the key colour; every other pixel must come back exactly, which
        // rgb24's eight bits per channel allow.
        EXPECT_EQ(back.pixel(x, y), x == y ? colour : source.pixel(x, y)) << key << " " << x << "," << y;
      }
    }
  }
}

TEST(CliLayout, OutputsGoToFilesDirectoriesAndStandardOutputAsEncodesDo) {
  const TempFolder dir;
  const std::string a = WritePng(dir / "a.png", Colours::Mono, 5, 3);
  const std::string b = WritePng(dir / "b.png", Colours::Mono, 3, 2);
  fs::create_directory(dir / "out");
  // With -o naming a directory, each input gets its own file named after its stem, with the .xbm
  // extension and arrays prefixed a_ and b_.
  const Result many = RunCli({"encode", "--layout", "xbm", "--dither", a, b, "-o", dir / "out"});
  ASSERT_EQ(many.exitCode, 0) << many.err;
  EXPECT_NE(ReadAll(dir / "out/a.xbm").find("#define a_width 5\n#define a_height 3\n"), std::string::npos);
  EXPECT_NE(ReadAll(dir / "out/b.xbm").find("static unsigned char b_bits[] = {"), std::string::npos);
  // An existing output is kept without --force and replaced with it.
  const Result again = RunCli({"encode", "--layout", "xbm", a, dir / "out/b.xbm"});
  // Exit code 1, and the file must still hold b's array, showing it was not touched.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(ReadAll(dir / "out/b.xbm").find("b_bits"), std::string::npos);
  // --name replaces the file-derived prefix, so the arrays become icon_*.
  const Result forced = RunCli({"encode", "--layout", "xbm", "--force", "--name", "icon", a, dir / "out/b.xbm"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_NE(ReadAll(dir / "out/b.xbm").find("icon_bits"), std::string::npos);
  // Standard input to standard output, the array named after nothing given.
  const Result piped = RunCli({"encode", "--layout", "raw", "--pixels", "monob", "-", "-"}, a);
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  // With no file name to go by, the arrays are prefixed bild_; the size 5 x 3 is a.png's.
  EXPECT_NE(piped.out.find("unsigned int bild_width = 5;\nunsigned int bild_height = 3;\n"
                           "const char bild_pixels[] = \"monob\";\n"),
            std::string::npos)
      << piped.out;
}

}  // namespace
