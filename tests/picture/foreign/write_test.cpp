// The way out: every layout and format encode writes, read back by the reader without
// options to exactly the pixels written; the reduction and its dithers; the refusals; and
// each output compiled as C99 against a stand-in of the libraries' declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TempFile.h"
#include "foreign/Layouts.h"
#include "foreign/PixelFormats.h"
#include "foreign/ReadForeign.h"
#include "foreign/WriteLayouts.h"
#include "foreign/WriteLvgl.h"
#include "foreign/WriteLvgl8.h"

namespace bq::foreign {
namespace {

struct Size {
  std::uint32_t width, height;
};
// Odd widths, rows of one pixel, and squares whose rows and pages fill the same bytes.
constexpr Size kSizes[] = {{1, 1}, {5, 3}, {8, 8}, {13, 9}, {16, 2}, {3, 17}, {24, 16}};

// The pixel format table's row whose bytes hold what an LVGL 9 colour format holds:
// RGB565A8 the colours and alpha of lvgl-argb8565, the others their own row.
std::string LvglTableRow(std::string_view lvgl) {
  if (lvgl == "RGB565A8") return "lvgl-argb8565";
  const std::map<std::string_view, std::string> rows{
      {"RGB565", "rgb565le"}, {"RGB565_SWAPPED", "rgb565be"}, {"RGB888", "bgr24"}, {"XRGB8888", "bgr0"},
      {"ARGB8888", "bgra"},   {"L8", "gray"},                {"A1", "lvgl-a1"},    {"A2", "lvgl-a2"},
      {"A4", "lvgl-a4"},      {"A8", "lvgl-a8"},             {"ARGB8565", "lvgl-argb8565"},
      {"I1", "lvgl-i1"},      {"I2", "lvgl-i2"},             {"I4", "lvgl-i4"},    {"I8", "lvgl-i8"}};
  return rows.at(lvgl);
}

// A picture the format holds exactly: random bytes of the format as the reader shows them.
// XPM holds any colour, and transparency as none; an indexed format as many colours of any
// alpha as its palette has entries, LVGL 9's indexed formats too.
std::vector<std::uint32_t> HeldPicture(Layout layout, std::string_view pixels, Size size, std::mt19937& random) {
  const std::size_t count = std::size_t{size.width} * size.height;
  std::vector<std::uint32_t> argb(count);
  if (pixels == "xpm") {
    for (std::uint32_t& p : argb) p = random() % 5 == 0 ? 0u : 0xFF000000u | (random() & 0xFFFFFFu);
    return argb;
  }
  if (layout == Layout::LvglV9 && pixels == "AL88") {
    // The converter's grey of a grey is not always the grey itself: the greys that are.
    for (std::uint32_t& p : argb) {
      do p = (random() & 0xFF) * 0x010101u | static_cast<std::uint32_t>(random()) << 24;
      while (LvglGrey(p, false) != (p & 0xFF));
    }
    return argb;
  }
  const PixelFormat format = *FindPixelFormat(layout == Layout::LvglV9 ? LvglTableRow(pixels) : pixels);
  if (format.kind == PixelKind::Indexed) {
    std::vector<std::uint32_t> palette(std::size_t{1} << format.bitsPerPixel);
    for (std::uint32_t& colour : palette) colour = static_cast<std::uint32_t>(random());
    for (std::uint32_t& p : argb) p = palette[random() % palette.size()];
    return argb;
  }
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
  Compression compression = Compression::None;
};

// Every layout and format, lvgl-v9's also run-length coded and LZ4-compressed.
std::vector<Written> EveryLayoutAndFormat(bool compressed = false) {
  std::vector<Written> all;
  for (const Layout layout : WritableLayouts()) {
    for (const std::string_view pixels : LayoutPixelNames(layout)) {
      all.push_back({layout, pixels});
      if (!compressed || layout != Layout::LvglV9) continue;
      for (const Compression c : {Compression::LvglRle, Compression::LvglLz4}) all.push_back({layout, pixels, c});
    }
  }
  return all;
}

std::string NameOf(const Written& w) {
  const char* compression = w.compression == Compression::LvglRle   ? " RLE"
                            : w.compression == Compression::LvglLz4 ? " LZ4"
                                                                    : "";
  return std::string(LayoutName(w.layout)) + " " + std::string(w.pixels) + compression;
}

// What the reader says of a format written: lvgl-v9 states LVGL's name, lvgl-v8 its own
// word for it (its true colour is read from the deepest of its blocks, in that block's
// pixels), the others the table's.
std::string ReadFormat(const ForeignResult& r, Layout layout) {
  if (layout == Layout::LvglV9) return r.description.statedFormat;
  if (layout == Layout::LvglV8) return std::string(Lvgl8PixelsFor(r.description.statedFormat).value_or(""));
  return r.description.pixels;
}

TEST(ForeignWrite, EveryLayoutAndFormatReadsBackWithoutOptions) {
  std::mt19937 random(7);
  ForeignWriter writer;
  ForeignReader reader;
  for (const Written& w : EveryLayoutAndFormat(true)) {
    for (const Size size : kSizes) {
      SCOPED_TRACE(NameOf(w) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      const std::vector<std::uint32_t> picture = HeldPicture(w.layout, w.pixels, size, random);
      WriteOptions options;
      options.layout = w.layout;
      options.pixels = std::string(w.pixels);
      options.name = "logo";
      options.compression = w.compression;
      // Rows padded to odd strides too, which the run-length code pads to whole pixels.
      options.align = w.layout == Layout::LvglV9 ? size.height % 5 + 1 : 1;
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
      EXPECT_EQ(ReadFormat(r, w.layout), w.pixels);
      EXPECT_EQ(r.description.compression, w.compression);
      EXPECT_EQ(r.picture.width, size.width);
      EXPECT_EQ(r.picture.height, size.height);
      EXPECT_EQ(r.picture.argb, picture) << text;
    }
  }
}

// The run-length code's last literal stretch holds at most 127 pixels like every other: a
// picture that ends in many different pixels and a short run reads back as written.
TEST(ForeignWrite, LvglRunLengthEndsInALiteralOfAtMost127Pixels) {
  std::vector<std::uint32_t> picture;
  for (std::uint32_t x = 0; x < 120; ++x) picture.push_back(0xFF000000u | (x * 8) << 16 | (255 - x * 2) << 8);
  picture.insert(picture.end(), 15, 0xFF0000FFu);
  ForeignWriter writer;
  WriteOptions options;
  options.layout = Layout::LvglV9;
  options.pixels = "RGB565";
  options.name = "logo";
  options.compression = Compression::LvglRle;
  ASSERT_EQ(writer.Prepare({135, 1, picture}, options).refusal, WriteRefusal::None);
  const std::vector<std::uint32_t> shown(writer.Shown().begin(), writer.Shown().end());
  ForeignReader reader;
  const std::string text = TextOf(writer);
  const ForeignResult& r = ReadBack(reader, text);
  EXPECT_TRUE(r.findings.empty()) << r.summary << "\n" << text;
  EXPECT_EQ(r.picture.argb, shown);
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
  for (const Written& w : EveryLayoutAndFormat(true)) {
    for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer}) {
      SCOPED_TRACE(NameOf(w) + " dither " + std::to_string(static_cast<int>(dither)));
      WriteOptions options;
      options.layout = w.layout;
      options.pixels = std::string(w.pixels);
      options.dither = dither;
      options.compression = w.compression;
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

// A ramp from black to white, the same in every row: more greys than any palette below 256.
std::vector<std::uint32_t> GreyRamp(Size size) {
  std::vector<std::uint32_t> argb;
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x)
      argb.push_back(0xFF000000u | (x * 255 / (size.width - 1)) * 0x010101u);
  }
  return argb;
}

double MeanGrey(std::span<const std::uint32_t> argb, Size size, std::uint32_t fromX, std::uint32_t toX) {
  double sum = 0;
  std::size_t count = 0;
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = fromX; x < toX; ++x, ++count) sum += argb[std::size_t{y} * size.width + x] & 0xFF;
  }
  return sum / static_cast<double>(count);
}

TEST(ForeignWrite, PaletteDithersKeepTheGreyOfAnAreaWhereTheNearestColourCannot) {
  // Into a palette of two the ramp's dark half has one colour without a dither; a dither
  // mixes the two so that the area keeps its mean grey, Bayer by a pattern of 8 rows.
  const Size size{256, 32};
  const std::vector<std::uint32_t> ramp = GreyRamp(size);
  const double wanted = MeanGrey(ramp, size, 64, 128);
  ForeignWriter writer;
  for (const auto& [layout, pixels] : {std::pair{Layout::LvglV8, "lvgl-i1"}, std::pair{Layout::LvglV9, "I1"}}) {
    for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer}) {
      SCOPED_TRACE(std::string(pixels) + " dither " + std::to_string(static_cast<int>(dither)));
      WriteOptions options;
      options.layout = layout;
      options.pixels = pixels;
      options.dither = dither;
      ASSERT_EQ(writer.Prepare({size.width, size.height, ramp}, options).refusal, WriteRefusal::None);
      const std::span<const std::uint32_t> shown = writer.Shown();
      std::vector<std::uint32_t> colours(shown.begin(), shown.end());
      std::sort(colours.begin(), colours.end());
      colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
      ASSERT_EQ(colours.size(), 2u);
      const double got = MeanGrey(shown, size, 64, 128);
      if (dither == Dither::None) {
        EXPECT_EQ(got, colours[0] & 0xFF);
      } else {
        EXPECT_NEAR(got, wanted, dither == Dither::Atkinson ? 12 : 4);
      }
      if (dither == Dither::Bayer) {
        EXPECT_TRUE(std::equal(shown.begin(), shown.end() - 8 * size.width, shown.begin() + 8 * size.width));
        EXPECT_FALSE(std::equal(shown.begin(), shown.begin() + size.width, shown.begin() + size.width));
      }
    }
  }
}

TEST(ForeignWrite, LvglRgb565DithersKeepAColourBetweenTwoLevels) {
  // A field of blue 4 lies between the 5-bit levels 0 and 8: the converter's cut makes it 0,
  // a dither mixes the two levels so that the field keeps its blue; its alpha stays.
  const Size size{64, 32};
  const std::vector<std::uint32_t> field(std::size_t{size.width} * size.height, 0xFF040404u);
  ForeignWriter writer;
  for (const char* pixels : {"RGB565", "RGB565_SWAPPED", "RGB565A8", "ARGB8565"}) {
    for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer}) {
      SCOPED_TRACE(std::string(pixels) + " dither " + std::to_string(static_cast<int>(dither)));
      WriteOptions options;
      options.layout = Layout::LvglV9;
      options.pixels = pixels;
      options.dither = dither;
      ASSERT_EQ(writer.Prepare({size.width, size.height, field}, options).refusal, WriteRefusal::None);
      const std::span<const std::uint32_t> shown = writer.Shown();
      EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; }));
      const double blue = MeanGrey(shown, size, 0, size.width);
      if (dither == Dither::None) {
        EXPECT_EQ(blue, 0);
      } else {
        EXPECT_NEAR(blue, 4, 1.5);
      }
    }
  }
}

TEST(ForeignWrite, LvglAlphaLevelsAreCutAsTheConverterCutsThemOrDithered) {
  // Black fading in along each row: A1 without a dither cuts every alpha below 128 to 0, as
  // LVGL's converter does; a dither mixes the two levels so that the area keeps its opacity.
  const Size size{256, 32};
  std::vector<std::uint32_t> ramp;
  for (const std::uint32_t grey : GreyRamp(size)) ramp.push_back((grey & 0xFF) << 24);
  const auto meanAlpha = [&size](std::span<const std::uint32_t> argb) {
    std::vector<std::uint32_t> alphaAsGrey;
    for (const std::uint32_t p : argb) alphaAsGrey.push_back(p >> 24);
    return MeanGrey(alphaAsGrey, size, 64, 128);
  };
  const double wanted = meanAlpha(ramp);
  ForeignWriter writer;
  for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer}) {
    SCOPED_TRACE(static_cast<int>(dither));
    WriteOptions options;
    options.layout = Layout::LvglV9;
    options.pixels = "A1";
    options.dither = dither;
    ASSERT_EQ(writer.Prepare({size.width, size.height, ramp}, options).refusal, WriteRefusal::None);
    EXPECT_NEAR(meanAlpha(writer.Shown()), dither == Dither::None ? 0.0 : wanted, 12);
  }
}

TEST(ForeignWrite, TransparentRowsStopTheErrorsOfTheRowsAbove) {
  // The first row's colours in two orders hand on other errors, but transparent pixels take
  // none and hand none on: what lies below two transparent rows (as far as Atkinson's
  // reaches) comes out the same. The palette is the same, as the colours and their counts are.
  const Size size{16, 9};
  std::vector<std::uint32_t> picture = Gradient(size);
  std::fill_n(picture.begin() + size.width, 2 * size.width, 0u);
  std::vector<std::uint32_t> reversed = picture;
  std::reverse(reversed.begin(), reversed.begin() + size.width);
  ForeignWriter writer;
  for (const Dither dither : {Dither::FloydSteinberg, Dither::Atkinson}) {
    WriteOptions options;
    options.layout = Layout::LvglV8;
    options.pixels = "lvgl-i4";
    options.dither = dither;
    ASSERT_EQ(writer.Prepare({size.width, size.height, picture}, options).refusal, WriteRefusal::None);
    const std::vector<std::uint32_t> first(writer.Shown().begin() + 3 * size.width, writer.Shown().end());
    ASSERT_EQ(writer.Prepare({size.width, size.height, reversed}, options).refusal, WriteRefusal::None);
    const std::vector<std::uint32_t> second(writer.Shown().begin() + 3 * size.width, writer.Shown().end());
    EXPECT_EQ(first, second) << static_cast<int>(dither);
  }
}

TEST(ForeignWrite, AlphaLevelsThresholdAtHalfOrSpreadAMidAlpha) {
  // Half opacity into 1 bit: all opaque without a dither, about half with a diffusing one,
  // exactly half in Bayer's tile of 8 x 8, the same in every tile.
  const Size size{32, 32};
  const std::vector<std::uint32_t> half(size.width * size.height, 0x80123456);
  ForeignWriter writer;
  for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Atkinson, Dither::Bayer}) {
    SCOPED_TRACE(static_cast<int>(dither));
    WriteOptions options;
    options.layout = Layout::LvglV8;
    options.pixels = "lvgl-a1";
    options.dither = dither;
    ASSERT_EQ(writer.Prepare({size.width, size.height, half}, options).refusal, WriteRefusal::None);
    const std::span<const std::uint32_t> shown = writer.Shown();
    const auto opaque = std::count(shown.begin(), shown.end(), 0xFF000000u);
    EXPECT_EQ(opaque + std::count(shown.begin(), shown.end(), 0u), static_cast<long>(half.size()));
    if (dither == Dither::None) {
      EXPECT_EQ(opaque, static_cast<long>(half.size()));
    } else if (dither == Dither::Bayer) {
      EXPECT_EQ(opaque, static_cast<long>(half.size() / 2));
      for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], shown[(i / size.width % 8) * size.width + i % size.width % 8]) << i;
      }
    } else {
      EXPECT_NEAR(static_cast<double>(opaque) / static_cast<double>(half.size()), 0.5, 0.05);
    }
  }
}

TEST(ForeignWrite, XpmKeepsEveryColourUnlessADitherIsChosen) {
  const Size size{37, 11};
  const std::vector<std::uint32_t> gradient = Gradient(size);
  const std::size_t colours = [&] {
    std::vector<std::uint32_t> sorted = gradient;
    std::sort(sorted.begin(), sorted.end());
    return static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
  }();
  ASSERT_GT(colours, 256u);
  ForeignWriter writer;
  ForeignReader reader;
  for (const Dither dither : {Dither::None, Dither::FloydSteinberg}) {
    WriteOptions options;
    options.layout = Layout::Xpm;
    options.dither = dither;
    ASSERT_EQ(writer.Prepare({size.width, size.height, gradient}, options).refusal, WriteRefusal::None);
    const ForeignResult& r = ReadBack(reader, TextOf(writer));
    EXPECT_EQ(r.description.palette.size(), dither == Dither::None ? colours : 256u);
    EXPECT_TRUE(std::equal(r.picture.argb.begin(), r.picture.argb.end(), writer.Shown().begin(), writer.Shown().end()));
    if (dither == Dither::None) {
      EXPECT_EQ(r.picture.argb, gradient);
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
      {Layout::LvglV8, "rgb565le", std::nullopt, WriteRefusal::Transparent, {}},
      // LVGL 8's true colour shows its 32-bit block, where every colour is kept.
      {Layout::LvglV8, "lvgl-argb8565", std::nullopt, WriteRefusal::None, picture},
      {Layout::LvglV8, "lvgl-i2", std::nullopt, WriteRefusal::None, picture},
      {Layout::LvglV8, "lvgl-a4", std::nullopt, WriteRefusal::None, {0xFF000000, 0x88000000, 0}},
      {Layout::LvglV9, "ARGB8888", std::nullopt, WriteRefusal::None, picture},
      {Layout::LvglV9, "I2", std::nullopt, WriteRefusal::None, picture},
      {Layout::LvglV9, "RGB565", std::nullopt, WriteRefusal::Transparent, {}},
      {Layout::LvglV9, "L8", std::nullopt, WriteRefusal::Transparent, {}},
      // LVGL's converter lays pixels over the background as (c * a + b * (255 - a)) >> 8.
      {Layout::LvglV9, "RGB888", 0xFFFFFF, WriteRefusal::None, {0xFFFF0000, 0xFF7EFE7E, 0xFFFEFEFE}},
      {Layout::LvglV9, "ARGB8888", 0x000000, WriteRefusal::None, {0xFFFF0000, 0xFF007F00, 0xFF000000}},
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

TEST(ForeignWrite, AKeyColourTakesTheTransparentPixelsAndMakesTheRestOpaque) {
  const std::vector<std::uint32_t> picture{0xFFFF0000, 0x8000FF00, 0x7F0000FF};
  ForeignWriter writer;
  for (const auto& [layout, pixels] : {std::pair{Layout::Raw, "rgb24"}, std::pair{Layout::Raw, "rgba"},
                                       std::pair{Layout::LvglV8, "lvgl-i4"}, std::pair{Layout::Xpm, "xpm"},
                                       std::pair{Layout::LvglV9, "RGB888"}, std::pair{Layout::LvglV9, "ARGB8888"}}) {
    WriteOptions options;
    options.layout = layout;
    options.pixels = pixels;
    options.key = 0xFF00FF;
    ASSERT_EQ(writer.Prepare({3, 1, picture}, options).refusal, WriteRefusal::None) << pixels;
    EXPECT_EQ(std::vector<std::uint32_t>(writer.Shown().begin(), writer.Shown().end()),
              (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFFFF00FF}))
        << pixels;
  }
}

TEST(ForeignWrite, Lvgl8RefusesASideItsHeaderCannotHold) {
  ForeignWriter writer;
  WriteOptions options;
  options.layout = Layout::LvglV8;
  for (const std::uint32_t side : {2047u, 2048u}) {
    const std::vector<std::uint32_t> row(side, 0xFF000000u);
    for (const Size size : {Size{side, 1}, Size{1, side}}) {
      const WriteResult result = writer.Prepare({size.width, size.height, row}, options);
      EXPECT_EQ(result.refusal, side == 2048 ? WriteRefusal::SideTooLarge : WriteRefusal::None) << side;
      if (side == 2048) {
        EXPECT_EQ(result.mostSide, 2047u);
      }
    }
  }
}

// The 16-bit blocks of a file of LVGL 8's converter, as the text between the block's #if and
// its #endif without the comment.
std::string Block(const std::string& text, const std::string& condition) {
  const std::size_t at = text.find("#if " + condition + "\n");
  if (at == std::string::npos) return "";
  const std::size_t rows = text.find("*/\n", at) + 3;
  return text.substr(rows, text.find("#endif", at) - rows);
}

TEST(ForeignWrite, Lvgl8TrueColourBlocksHoldTheConverterBytes) {
  const std::filesystem::path file =
      std::filesystem::path(BQ_SOURCE_DIR) / "tests" / "fixtures" / "foreign" / "lvgl-v8" / "t5x3.c";
  const std::string converted = test::ReadAll(file);
  ForeignReader reader;
  const ForeignResult& read = ReadBack(reader, converted);
  ASSERT_EQ(read.error, "");
  const std::vector<std::uint32_t> picture = read.picture.argb;
  ForeignWriter writer;
  WriteOptions options;
  options.layout = Layout::LvglV8;
  options.name = "t5x3";
  ASSERT_EQ(writer.Prepare({5, 3, picture}, options).refusal, WriteRefusal::None);
  const std::string written = TextOf(writer);
  for (const char* condition :
       {"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0", "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0"}) {
    EXPECT_NE(Block(converted, condition), "");
    EXPECT_EQ(Block(written, condition), Block(converted, condition)) << condition;
  }
  EXPECT_NE(written.find(".header.cf = LV_IMG_CF_TRUE_COLOR,\n"), std::string::npos);
  EXPECT_NE(written.find(".data_size = 15 * LV_COLOR_SIZE / 8,\n  .data = t5x3_map,\n"), std::string::npos) << written;
}

TEST(ForeignWrite, PixelsTakeTheTableNamesAndTheLayoutsWords) {
  EXPECT_EQ(PixelsFor(Layout::Tft, "RGB565"), "rgb565le");
  EXPECT_EQ(PixelsFor(Layout::Tft, "rgb565be"), "rgb565be");
  EXPECT_EQ(PixelsFor(Layout::Tft, "rgb24"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::Image2cpp, "mono-pages"), "mono-pages");
  EXPECT_EQ(PixelsFor(Layout::Xbm, "monob"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::Raw, "bgr8"), "bgr8");
  EXPECT_EQ(PixelsFor(Layout::Raw, "lvgl-i4"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "CF_INDEXED_4BIT"), "lvgl-i4");
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "LV_IMG_CF_TRUE_COLOR_ALPHA"), "lvgl-argb8565");
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "true_color"), "rgb565le");
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "CF_ALPHA_2_BIT"), "lvgl-a2");
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "RGB565"), "rgb565le");
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "pal8"), "lvgl-i8");
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "lvgl-a8"), "lvgl-a8");
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "rgb24"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::LvglV8, "CF_RAW"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "I4"), "I4");
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "lvgl-i4"), "I4");
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "rgb565be"), "RGB565_SWAPPED");
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "bgra"), "ARGB8888");
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "gray"), "L8");
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "pal8"), "I8");
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "rgb24"), std::nullopt);
  EXPECT_EQ(PixelsFor(Layout::LvglV9, "rgb565"), std::nullopt);
}

// LVGL 9's stride: the row's bytes rounded up to whole multiples of the alignment; each
// row's padding stays 0. Width, height and stride are 16-bit fields of the header.
TEST(ForeignWrite, LvglRowsArePaddedToTheAlignmentAndTheHeaderBoundsTheSize) {
  const std::vector<std::uint32_t> picture(5 * 2, 0xFFFFFFFFu);
  ForeignWriter writer;
  WriteOptions options;
  options.layout = Layout::LvglV9;
  options.pixels = "RGB888";
  options.align = 4;
  ASSERT_EQ(writer.Prepare({5, 2, picture}, options).refusal, WriteRefusal::None);
  const std::string text = TextOf(writer);
  EXPECT_NE(text.find(".stride = 16,"), std::string::npos) << text;
  EXPECT_NE(text.find("0xff,0xff,0xff,0x00,\n    0xff"), std::string::npos) << text;
  options.pixels = "I1";
  ASSERT_EQ(writer.Prepare({5, 2, picture}, options).refusal, WriteRefusal::None);
  EXPECT_NE(TextOf(writer).find(".stride = 4,"), std::string::npos);
  const std::vector<std::uint32_t> row(16384, 0xFF000000u);
  options.pixels = "ARGB8888";
  options.align = 1;
  EXPECT_EQ(writer.Prepare({16384, 1, row}, options).refusal, WriteRefusal::SideTooLarge);
  options.pixels = "RGB565";
  EXPECT_EQ(writer.Prepare({16384, 1, row}, options).refusal, WriteRefusal::None);
  const std::vector<std::uint32_t> column(65536, 0xFF000000u);
  EXPECT_EQ(writer.Prepare({1, 65536, column}, options).refusal, WriteRefusal::SideTooLarge);
  // Rows padded to 65535 bytes each: 256 MiB for 4096 pixels, beyond any array a reader takes.
  options.align = 65535;
  const std::span<const std::uint32_t> pixels(column);
  EXPECT_EQ(writer.Prepare({1, 4096, pixels.first(4096)}, options).refusal, WriteRefusal::SideTooLarge);
  EXPECT_EQ(writer.Prepare({1, 512, pixels.first(512)}, options).refusal, WriteRefusal::None);
}

// More colours than an indexed format holds: the native encoder's reduction to as many,
// transparent pixels one entry of their own.
TEST(ForeignWrite, LvglIndexedPicturesOfMoreColoursAreReduced) {
  const Size size{37, 11};
  std::vector<std::uint32_t> picture = Gradient(size);
  picture[0] = 0x00123456u;
  ForeignWriter writer;
  for (const int bits : {1, 2, 4, 8}) {
    WriteOptions options;
    options.layout = Layout::LvglV9;
    options.pixels = "I" + std::to_string(bits);
    ASSERT_EQ(writer.Prepare({size.width, size.height, picture}, options).refusal, WriteRefusal::None);
    std::vector<std::uint32_t> colours(writer.Shown().begin(), writer.Shown().end());
    EXPECT_EQ(colours[0], 0u);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    // As many as the palette holds; the cut's boxes may round to one colour.
    EXPECT_LE(colours.size(), std::size_t{1} << bits) << bits;
    EXPECT_GT(colours.size(), std::size_t{1} << (bits - 1)) << bits;
  }
}

// What a sketch or program that includes the array uses of it, so that nothing is unused.
std::string UseOf(Layout layout) {
  switch (layout) {
    case Layout::Tft: return "return logo[0] + logoWidth + logoHeight;";
    case Layout::Image2cpp: return "return logo[0];";
    case Layout::Xbm: return "return logo_bits[0] + logo_width + logo_height;";
    case Layout::Xpm: return "return logo[0][0];";
    case Layout::LvglV8: return "return (int)logo.header.w + (int)logo.header.h + (int)logo.data_size + logo.data[0];";
    case Layout::LvglV9: return "return (int)logo.header.w + (int)logo.data_size + logo.data[0];";
    default: return "return logo[0] + (int)logo_len + (int)logo_width + (int)logo_height + logo_pixels[0];";
  }
}

// The least of the libraries' declarations the arrays need: the fixed-width types and
// PROGMEM, which puts data into flash on the devices and means nothing elsewhere.
constexpr const char* kStandIn =
    "#include <stdint.h>\n"
    "#define PROGMEM __attribute__((section(\".progmem.data\")))\n";

// LVGL 8's lvgl.h as far as an image descriptor needs it, for a 16-bit colour depth.
constexpr const char* kLvgl8StandIn =
    "#include <stdint.h>\n"
    "#define LV_COLOR_DEPTH 16\n"
    "#define LV_COLOR_16_SWAP 0\n"
    "#define LV_COLOR_SIZE 16\n"
    "#define LV_IMG_PX_SIZE_ALPHA_BYTE 3\n"
    "#define LV_ATTRIBUTE_LARGE_CONST\n"
    "enum { LV_IMG_CF_TRUE_COLOR = 4, LV_IMG_CF_TRUE_COLOR_ALPHA, LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED,\n"
    "  LV_IMG_CF_INDEXED_1BIT, LV_IMG_CF_INDEXED_2BIT, LV_IMG_CF_INDEXED_4BIT, LV_IMG_CF_INDEXED_8BIT,\n"
    "  LV_IMG_CF_ALPHA_1BIT, LV_IMG_CF_ALPHA_2BIT, LV_IMG_CF_ALPHA_4BIT, LV_IMG_CF_ALPHA_8BIT };\n"
    "typedef struct { uint32_t cf : 5; uint32_t always_zero : 3; uint32_t reserved : 2;\n"
    "  uint32_t w : 11; uint32_t h : 11; } lv_img_header_t;\n"
    "typedef struct { lv_img_header_t header; uint32_t data_size; const uint8_t * data; } lv_img_dsc_t;\n";
// LVGL 9's declarations an image descriptor uses, as lvgl.h gives them; the converter's
// file includes "lvgl/lvgl.h" unless told otherwise.
constexpr const char* kLvgl9StandIn =
    "#include <stddef.h>\n"
    "#include <stdint.h>\n"
    "#define LV_ATTRIBUTE_LARGE_CONST\n"
    "#define LV_IMAGE_HEADER_MAGIC 0x19\n"
    "#define LV_IMAGE_FLAGS_COMPRESSED 0x0008\n"
    "typedef enum {\n"
    "  LV_COLOR_FORMAT_L8 = 0x06, LV_COLOR_FORMAT_I1 = 0x07, LV_COLOR_FORMAT_I2 = 0x08,\n"
    "  LV_COLOR_FORMAT_I4 = 0x09, LV_COLOR_FORMAT_I8 = 0x0A, LV_COLOR_FORMAT_A1 = 0x0B,\n"
    "  LV_COLOR_FORMAT_A2 = 0x0C, LV_COLOR_FORMAT_A4 = 0x0D, LV_COLOR_FORMAT_A8 = 0x0E,\n"
    "  LV_COLOR_FORMAT_RGB888 = 0x0F, LV_COLOR_FORMAT_ARGB8888 = 0x10, LV_COLOR_FORMAT_XRGB8888 = 0x11,\n"
    "  LV_COLOR_FORMAT_RGB565 = 0x12, LV_COLOR_FORMAT_ARGB8565 = 0x13, LV_COLOR_FORMAT_RGB565A8 = 0x14,\n"
    "  LV_COLOR_FORMAT_AL88 = 0x15, LV_COLOR_FORMAT_RGB565_SWAPPED = 0x1B\n"
    "} lv_color_format_t;\n"
    "typedef struct {\n"
    "  uint32_t magic : 8; uint32_t cf : 8; uint32_t flags : 16;\n"
    "  uint32_t w : 16; uint32_t h : 16; uint32_t stride : 16; uint32_t reserved_2 : 16;\n"
    "} lv_image_header_t;\n"
    "typedef struct {\n"
    "  lv_image_header_t header; uint32_t data_size; const uint8_t * data; const void * reserved;\n"
    "} lv_image_dsc_t;\n";

TEST(ForeignWrite, EveryOutputCompilesAsC99) {
  if (std::system("gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no gcc";
  test::TempFolder folder;
  std::ofstream(folder / "standin.h") << kStandIn;
  std::ofstream(folder / "lvgl.h") << kLvgl8StandIn;
  std::filesystem::create_directory(folder / "lvgl");
  std::ofstream(folder / "lvgl/lvgl.h") << kLvgl9StandIn;
  const std::vector<std::uint32_t> picture = Gradient({5, 3});
  ForeignWriter writer;
  // The compressed forms differ from the plain ones in their flags alone.
  std::vector<Written> outputs = EveryLayoutAndFormat();
  outputs.push_back({Layout::LvglV9, "RGB565", Compression::LvglRle});
  outputs.push_back({Layout::LvglV9, "I4", Compression::LvglLz4});
  for (const Written& w : outputs) {
    SCOPED_TRACE(NameOf(w));
    WriteOptions options;
    options.layout = w.layout;
    options.pixels = std::string(w.pixels);
    options.name = "logo";
    options.compression = w.compression;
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
