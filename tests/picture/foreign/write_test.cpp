// The way out: every layout and format encode writes, read back by the reader without
// options to exactly the pixels written; the reduction and its dithers; the refusals; and
// each output compiled as C99 against a stand-in of the libraries' declarations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TempFile.h"
#include "foreign/Layouts.h"
#include "foreign/PixelFormats.h"
#include "foreign/ReadForeign.h"
#include "foreign/WriteLayouts.h"

namespace bq::foreign {
namespace {

struct Size {
  std::uint32_t width, height;
};
// Odd widths, rows of one pixel, and squares whose rows and pages fill the same bytes.
constexpr Size kSizes[] = {{1, 1}, {5, 3}, {8, 8}, {13, 9}, {16, 2}, {3, 17}, {24, 16}};

// A picture the format holds exactly: random bytes of the format as the reader shows them.
// XPM holds any colour, and transparency as none.
std::vector<std::uint32_t> HeldPicture(std::string_view pixels, Size size, std::mt19937& random) {
  const std::size_t count = std::size_t{size.width} * size.height;
  std::vector<std::uint32_t> argb(count);
  if (pixels == "xpm") {
    for (std::uint32_t& p : argb) p = random() % 5 == 0 ? 0u : 0xFF000000u | (random() & 0xFFFFFFu);
    return argb;
  }
  const PixelFormat format = *FindPixelFormat(pixels);
  Description d;
  d.width = size.width;
  d.height = size.height;
  std::vector<std::uint8_t> bytes(PictureBytes(format, d));
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  DecodedPicture decoded;
  DecodePixels(bytes, format, d, decoded);
  return decoded.argb;
}

std::string TextOf(const ForeignWriter& writer) {
  std::string text;
  writer.WriteText([&text](std::string_view part) { text.append(part); });
  return text;
}

const ForeignResult& ReadBack(ForeignReader& reader, const std::string& text) {
  return reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), ReadOptions{});
}

struct Written {
  Layout layout;
  std::string_view pixels;
};

std::vector<Written> EveryLayoutAndFormat() {
  std::vector<Written> all;
  for (const Layout layout : WritableLayouts()) {
    for (const std::string_view pixels : LayoutPixelNames(layout)) all.push_back({layout, pixels});
  }
  return all;
}

TEST(ForeignWrite, EveryLayoutAndFormatReadsBackWithoutOptions) {
  std::mt19937 random(7);
  ForeignWriter writer;
  ForeignReader reader;
  for (const Written& w : EveryLayoutAndFormat()) {
    for (const Size size : kSizes) {
      SCOPED_TRACE(std::string(LayoutName(w.layout)) + " " + std::string(w.pixels) + " " +
                   std::to_string(size.width) + "x" + std::to_string(size.height));
      const std::vector<std::uint32_t> picture = HeldPicture(w.pixels, size, random);
      WriteOptions options;
      options.layout = w.layout;
      options.pixels = std::string(w.pixels);
      options.name = "logo";
      const WriteResult result = writer.Prepare({size.width, size.height, picture}, options);
      ASSERT_EQ(result.refusal, WriteRefusal::None);
      const std::vector<std::uint32_t> shown(writer.Shown().begin(), writer.Shown().end());
      EXPECT_EQ(shown, picture);
      const std::string text = TextOf(writer);
      const ForeignResult& r = ReadBack(reader, text);
      ASSERT_TRUE(r.foreign) << text;
      ASSERT_EQ(r.error, "") << text;
      EXPECT_TRUE(r.findings.empty()) << r.summary << "\n" << text;
      EXPECT_EQ(r.description.layout, w.layout) << text;
      EXPECT_EQ(r.description.size, SizeSource::Stated);
      EXPECT_FALSE(r.description.pixelsGuessed) << r.summary;
      EXPECT_EQ(r.description.pixels, w.pixels);
      EXPECT_EQ(r.picture.width, size.width);
      EXPECT_EQ(r.picture.height, size.height);
      EXPECT_EQ(r.picture.argb, picture) << text;
    }
  }
}

// A picture of every grey and colour, more than any reduced format holds.
std::vector<std::uint32_t> Gradient(Size size) {
  std::vector<std::uint32_t> argb;
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
      const std::uint32_t level = x * 255 / (size.width - 1);
      argb.push_back(0xFF000000u | level << 16 | ((level + 40 * y) & 0xFF) << 8 | (255 - level));
    }
  }
  return argb;
}

TEST(ForeignWrite, ReducedAndDitheredPicturesReadBackAsWritten) {
  const Size size{37, 11};
  const std::vector<std::uint32_t> gradient = Gradient(size);
  ForeignWriter writer;
  ForeignReader reader;
  for (const Written& w : EveryLayoutAndFormat()) {
    for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer}) {
      SCOPED_TRACE(std::string(LayoutName(w.layout)) + " " + std::string(w.pixels) + " dither " +
                   std::to_string(static_cast<int>(dither)));
      WriteOptions options;
      options.layout = w.layout;
      options.pixels = std::string(w.pixels);
      options.dither = dither;
      ASSERT_EQ(writer.Prepare({size.width, size.height, gradient}, options).refusal, WriteRefusal::None);
      const ForeignResult& r = ReadBack(reader, TextOf(writer));
      ASSERT_EQ(r.error, "");
      EXPECT_TRUE(std::equal(r.picture.argb.begin(), r.picture.argb.end(), writer.Shown().begin(), writer.Shown().end()));
    }
  }
}

TEST(ForeignWrite, OneBitThresholdsAtMidGreyWithoutDither) {
  const std::vector<std::uint32_t> greys{0xFF000000, 0xFF7F7F7F, 0xFF808080, 0xFFFFFFFF};
  const std::vector<std::uint32_t> expected{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF};
  ForeignWriter writer;
  for (const Layout layout : {Layout::Image2cpp, Layout::Xbm}) {
    WriteOptions options;
    options.layout = layout;
    ASSERT_EQ(writer.Prepare({4, 1, greys}, options).refusal, WriteRefusal::None);
    EXPECT_EQ(std::vector<std::uint32_t>(writer.Shown().begin(), writer.Shown().end()), expected);
  }
}

TEST(ForeignWrite, PanelSetsTakeTheNearestColourOfTheSet) {
  const std::vector<std::uint32_t> colours{0xFF202020, 0xFFF0E0F0, 0xFFE01010, 0xFFF0F020, 0xFFFF9010, 0xFF2020C0};
  struct Case {
    const char* pixels;
    std::vector<std::uint32_t> shown;
  };
  const Case cases[] = {
      {"epd-bwr", {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF, 0xFFFF0000, 0xFF000000}},
      {"epd-bwry", {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFFFFFF00, 0xFFFFFF00, 0xFF000000}},
      {"epd-7color", {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFFFFFF00, 0xFFFF8000, 0xFF0000FF}},
  };
  ForeignWriter writer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    WriteOptions options;
    options.layout = Layout::Raw;
    options.pixels = c.pixels;
    ASSERT_EQ(writer.Prepare({6, 1, colours}, options).refusal, WriteRefusal::None);
    EXPECT_EQ(std::vector<std::uint32_t>(writer.Shown().begin(), writer.Shown().end()), c.shown);
  }
}

TEST(ForeignWrite, DithersSpreadALevelBetweenTwoOverTheArea) {
  // A flat grey of 25 %: without dither all black; each dither makes about a quarter white,
  // Atkinson's fewer, as it drops a quarter of each error.
  const Size size{32, 32};
  const std::vector<std::uint32_t> grey(size.width * size.height, 0xFF404040);
  ForeignWriter writer;
  for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer}) {
    WriteOptions options;
    options.layout = Layout::Image2cpp;
    options.dither = dither;
    ASSERT_EQ(writer.Prepare({size.width, size.height, grey}, options).refusal, WriteRefusal::None);
    const auto white = std::count(writer.Shown().begin(), writer.Shown().end(), 0xFFFFFFFFu);
    if (dither == Dither::None) {
      EXPECT_EQ(white, 0);
    } else {
      const double share = static_cast<double>(white) / static_cast<double>(grey.size());
      EXPECT_NEAR(share, dither == Dither::Atkinson ? 0.18 : 64.0 / 255, 0.03) << static_cast<int>(dither);
    }
  }
}

TEST(ForeignWrite, TransparencyIsKeptLaidOverTheBackgroundOrRefused) {
  // Opaque red, half-transparent green, transparent blue.
  const std::vector<std::uint32_t> picture{0xFFFF0000, 0x8000FF00, 0x000000FF};
  ForeignWriter writer;
  struct Case {
    Layout layout;
    const char* pixels;
    std::optional<std::uint32_t> background;
    WriteRefusal refusal;
    std::vector<std::uint32_t> shown;
  };
  const Case cases[] = {
      {Layout::Raw, "rgba", std::nullopt, WriteRefusal::None, picture},
      {Layout::Xpm, "xpm", std::nullopt, WriteRefusal::None, {0xFFFF0000, 0xFF00FF00, 0}},
      {Layout::Raw, "rgb24", std::nullopt, WriteRefusal::Transparent, {}},
      {Layout::Tft, "rgb565le", std::nullopt, WriteRefusal::Transparent, {}},
      {Layout::Raw, "rgb24", 0xFFFFFF, WriteRefusal::None, {0xFFFF0000, 0xFF7FFF7F, 0xFFFFFFFF}},
      {Layout::Xpm, "xpm", 0x000000, WriteRefusal::None, {0xFFFF0000, 0xFF008000, 0xFF000000}},
  };
  for (const Case& c : cases) {
    WriteOptions options;
    options.layout = c.layout;
    options.pixels = c.pixels;
    options.background = c.background;
    const WriteResult result = writer.Prepare({3, 1, picture}, options);
    EXPECT_EQ(result.refusal, c.refusal) << c.pixels;
    EXPECT_EQ(result.transparent, 1u);
    if (c.refusal == WriteRefusal::None) {
      EXPECT_EQ(std::vector<std::uint32_t>(writer.Shown().begin(), writer.Shown().end()), c.shown) << c.pixels;
    }
  }
}

TEST(ForeignWrite, PixelsTakeTheTableNamesAndTheLayoutsWords) {
  EXPECT_EQ(PixelsFor(Layout::Tft, "RGB565"), "rgb565le");
  EXPECT_EQ(PixelsFor(Layout::Tft, "rgb565be"), "rgb565be");
  EXPECT_EQ(PixelsFor(Layout::Tft, "rgb24"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::Image2cpp, "mono-pages"), "mono-pages");
  EXPECT_EQ(PixelsFor(Layout::Xbm, "monob"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::Raw, "bgr8"), "bgr8");
  EXPECT_EQ(PixelsFor(Layout::Raw, "lvgl-i4"), std::nullopt);
}

// What a sketch or program that includes the array uses of it, so that nothing is unused.
std::string UseOf(Layout layout) {
  switch (layout) {
    case Layout::Tft: return "return logo[0] + logoWidth + logoHeight;";
    case Layout::Image2cpp: return "return logo[0];";
    case Layout::Xbm: return "return logo_bits[0] + logo_width + logo_height;";
    case Layout::Xpm: return "return logo[0][0];";
    default: return "return logo[0] + (int)logo_len + (int)logo_width + (int)logo_height + logo_pixels[0];";
  }
}

// The least of the libraries' declarations the arrays need: the fixed-width types and
// PROGMEM, which puts data into flash on the devices and means nothing elsewhere.
constexpr const char* kStandIn =
    "#include <stdint.h>\n"
    "#define PROGMEM __attribute__((section(\".progmem.data\")))\n";

TEST(ForeignWrite, EveryOutputCompilesAsC99) {
  if (std::system("gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no gcc";
  test::TempFolder folder;
  std::ofstream(folder / "standin.h") << kStandIn;
  const std::vector<std::uint32_t> picture = Gradient({5, 3});
  ForeignWriter writer;
  for (const Written& w : EveryLayoutAndFormat()) {
    SCOPED_TRACE(std::string(LayoutName(w.layout)) + " " + std::string(w.pixels));
    WriteOptions options;
    options.layout = w.layout;
    options.pixels = std::string(w.pixels);
    options.name = "logo";
    ASSERT_EQ(writer.Prepare({5, 3, picture}, options).refusal, WriteRefusal::None);
    std::ofstream(folder / "logo.c") << TextOf(writer);
    std::ofstream(folder / "main.c") << "#include \"standin.h\"\n#include \"logo.c\"\nint main(void) { "
                                     << UseOf(w.layout) << " }\n";
    const std::string command = "gcc -std=c99 -Wall -Wextra -pedantic -Werror -c -o /dev/null '" +
                                (folder / "main.c") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << test::ReadAll(folder / "logo.c");
  }
}

}  // namespace
}  // namespace bq::foreign
