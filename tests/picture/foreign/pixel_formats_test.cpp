// Every row of the pixel format table read from small byte strings whose pixels are known:
// both byte orders, channel orders, bit orders, padding of rows, strides, alpha, palettes.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foreign/PixelFormats.h"

namespace bq::foreign {
namespace {

constexpr std::uint32_t kRed = 0xFFF80000;    // 5 bits widened: low bits stay 0
constexpr std::uint32_t kGreen = 0xFF00FC00;  // 6 bits widened
constexpr std::uint32_t kBlue = 0xFF0000F8;
constexpr std::uint32_t kW = 0xFFFFFFFF;
constexpr std::uint32_t kK = 0xFF000000;

struct Case {
  std::string name;
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> argb;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " " << c.width << "x" << c.height; }

class PixelFormatRead : public testing::TestWithParam<Case> {};

TEST_P(PixelFormatRead, DecodesEveryPixel) {
  const Case& c = GetParam();
  const auto format = FindPixelFormat(c.name);
  ASSERT_TRUE(format.has_value());
  Description d;
  d.width = c.width;
  d.height = c.height;
  EXPECT_EQ(PictureBytes(*format, d), c.bytes.size());
  DecodedPicture p;
  DecodePixels(c.bytes, *format, d, p);
  EXPECT_EQ(p.argb, c.argb);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PixelFormatRead,
    testing::Values(
        Case{"rgb565le", 3, 1, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, {kRed, kGreen, kBlue}},
        Case{"rgb565be", 3, 1, {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F}, {kRed, kGreen, kBlue}},
        Case{"bgr565le", 3, 1, {0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8}, {kRed, kGreen, kBlue}},
        Case{"bgr565be", 3, 1, {0x00, 0x1F, 0x07, 0xE0, 0xF8, 0x00}, {kRed, kGreen, kBlue}},
        // 8-bit channels exactly as stored, an odd width over two rows.
        Case{"rgb24", 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
             {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112}},
        Case{"bgr24", 1, 1, {1, 2, 3}, {0xFF030201}},
        Case{"rgba", 1, 1, {1, 2, 3, 0x80}, {0x80010203}},
        Case{"bgra", 1, 1, {1, 2, 3, 0x80}, {0x80030201}},
        Case{"argb", 1, 1, {0x80, 1, 2, 3}, {0x80010203}},
        Case{"abgr", 1, 1, {0x80, 1, 2, 3}, {0x80030201}},
        Case{"rgb0", 1, 1, {1, 2, 3, 0x12}, {0xFF010203}},
        Case{"bgr0", 1, 1, {1, 2, 3, 0x12}, {0xFF030201}},
        Case{"0rgb", 1, 1, {0x12, 1, 2, 3}, {0xFF010203}},
        Case{"0bgr", 1, 1, {0x12, 1, 2, 3}, {0xFF030201}},
        Case{"gray", 3, 1, {0x00, 0x80, 0xFF}, {kK, 0xFF808080, kW}},
        // 3-3-2: the highest level of each channel is full.
        Case{"rgb8", 3, 1, {0xE0, 0x1C, 0x03}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
        Case{"bgr8", 3, 1, {0x07, 0x38, 0xC0}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
        // 1 bit: rows of 10 pixels padded to two bytes; the padding bits play no part.
        Case{"monob", 10, 2, {0xA0, 0x7F, 0x01, 0x80},
             {kW, kK, kW, kK, kK, kK, kK, kK, kK, kW, kK, kK, kK, kK, kK, kK, kK, kW, kW, kK}},
        Case{"monow", 10, 1, {0xA0, 0x40}, {kK, kW, kK, kW, kW, kW, kW, kW, kW, kK}},
        Case{"monob-lsb", 10, 1, {0x05, 0x02}, {kW, kK, kW, kK, kK, kK, kK, kK, kK, kW}},
        Case{"monow-lsb", 10, 1, {0x05, 0x02}, {kK, kW, kK, kW, kW, kW, kW, kW, kW, kK}},
        // Pages of 8 rows, one byte per column, bit 0 on top; 10 rows take two pages.
        Case{"mono-pages", 2, 10, {0x01, 0x80, 0x02, 0x00},
             {kW, kK, kK, kK, kK, kK, kK, kK, kK, kK, kK, kK, kK, kK, kK, kW, kK, kK, kW, kK}},
        Case{"lvgl-a4", 3, 1, {0xF8, 0x00}, {0xFF000000, 0x88000000, 0x00000000}},
        Case{"lvgl-a1", 3, 1, {0xA0}, {0xFF000000, 0x00000000, 0xFF000000}},
        Case{"ya8", 1, 1, {0x40, 0x80}, {0x80404040}},
        Case{"lvgl-argb8565", 2, 1, {0x00, 0xF8, 0x80, 0x1F, 0x00, 0xFF}, {0x80F80000, 0xFF0000F8}},
        // 2 and 4 bits of grey, the first pixel in the highest or in the lowest bits; rows
        // padded to whole bytes.
        Case{"gray2", 5, 2, {0x1B, 0x40, 0xE4, 0x03},
             {kK, 0xFF555555, 0xFFAAAAAA, kW, 0xFF555555, kW, 0xFFAAAAAA, 0xFF555555, kK, kK}},
        Case{"gray2-lsb", 5, 2, {0xE4, 0x01, 0x1B, 0x00},
             {kK, 0xFF555555, 0xFFAAAAAA, kW, 0xFF555555, kW, 0xFFAAAAAA, 0xFF555555, kK, kK}},
        Case{"gray4", 3, 1, {0xF0, 0x80}, {kW, kK, 0xFF888888}},
        Case{"gray4-lsb", 3, 1, {0x0F, 0x08}, {kW, kK, 0xFF888888}},
        // E-paper colour sets: each value names a colour; one the set lacks shows black.
        Case{"epd-bwr", 5, 1, {0x1E, 0x40}, {kK, kW, 0xFFFF0000, kK, kW}},
        Case{"epd-bwry", 5, 1, {0x1B, 0xC0}, {kK, kW, 0xFFFFFF00, 0xFFFF0000, 0xFFFF0000}},
        Case{"epd-7color", 9, 1, {0x01, 0x23, 0x45, 0x67, 0xF0},
             {kK, kW, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFFFF00, 0xFFFF8000, kK, kK}},
        // lcd-image-converter's own: 13 and 3 bits in one stream across bytes, inverted colours
        // (alpha stays).
        Case{"lcd-r4g5b4", 2, 1, {0xF0, 0x00, 0x03, 0xC0}, {0xFFFF0000, 0xFF0000FF}},
        Case{"lcd-gray3", 5, 1, {0x4F, 0x8A}, {0xFF484848, 0xFF6D6D6D, kW, kK, 0xFFB6B6B6}},
        Case{"lcd-r5g6b5-inv", 1, 1, {0x07, 0xFF}, {kRed}},
        Case{"lcd-a8r8g8b8-inv", 1, 1, {0x80, 0xFF, 0x00, 0x00}, {0x8000FFFF}}));

TEST(PixelFormats, LcdNamesOutsideTheirGrammarAreNoFormat) {
  for (const char* name : {"lcd-", "lcd-r9g5b4", "lcd-r4g5", "lcd-r4g5b4x", "lcd-gray9", "lcd-gray", "lcd-b4g5r4", "r4g5b4"}) {
    EXPECT_FALSE(FindPixelFormat(name).has_value()) << name;
  }
  EXPECT_EQ(FindPixelFormat("lcd-a2r2g2b2")->blockBytes, 1u);
  EXPECT_EQ(FindPixelFormat("lcd-r8g8b8-inv")->blockBytes, 3u);
}

TEST(PixelFormats, IndexesReadThePaletteMostSignificantBitsFirst) {
  Description d;
  d.width = 5;
  d.height = 1;
  d.palette = {0xFF000000, 0xFFFF0000, 0x8000FF00, 0xFF0000FF};
  DecodedPicture p;
  DecodePixels(std::vector<std::uint8_t>{0x1B, 0x40}, *FindPixelFormat("lvgl-i2"), d, p);
  EXPECT_EQ(p.argb, (std::vector<std::uint32_t>{0xFF000000, 0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0xFFFF0000}));
  EXPECT_EQ(p.stored, (std::vector<std::uint32_t>{0, 1, 2, 3, 1}));
  EXPECT_TRUE(p.hasAlpha);  // a pixel of the translucent entry
  d.width = 4;
  d.palette[2] = 0xFF00FF00;  // the indexes 0, 1, 2, 0 leave the last entry unused
  d.palette[3] = 0x00000000;
  DecodePixels(std::vector<std::uint8_t>{0x18}, *FindPixelFormat("lvgl-i2"), d, p);
  EXPECT_FALSE(p.hasAlpha) << "the transparent entry is not used";
}

TEST(PixelFormats, StrideAndRowAlignmentSkipTheRowsPadding) {
  const auto f = FindPixelFormat("rgb565le");
  Description d;
  d.width = 1;
  d.height = 2;
  d.stride = 4;
  DecodedPicture p;
  DecodePixels(std::vector<std::uint8_t>{0x00, 0xF8, 0xAA, 0xAA, 0x1F, 0x00}, *f, d, p);
  EXPECT_EQ(p.argb, (std::vector<std::uint32_t>{kRed, kBlue}));
  d.stride = 0;
  d.rowAlignBytes = 4;
  EXPECT_EQ(RowBytes(*f, 1, 0, 4), 4u);
  DecodePixels(std::vector<std::uint8_t>{0x00, 0xF8, 0xAA, 0xAA, 0x1F, 0x00, 0, 0}, *f, d, p);
  EXPECT_EQ(p.argb, (std::vector<std::uint32_t>{kRed, kBlue}));
}

TEST(PixelFormats, AlphaPlaneFollowsTheColours) {
  Description d;
  d.width = 2;
  d.height = 1;
  d.alphaPlane = true;
  const auto f = FindPixelFormat("rgb565le");
  EXPECT_EQ(PictureBytes(*f, d), 6u);
  DecodedPicture p;
  DecodePixels(std::vector<std::uint8_t>{0x00, 0xF8, 0x1F, 0x00, 0x40, 0xFF}, *f, d, p);
  EXPECT_EQ(p.argb, (std::vector<std::uint32_t>{0x40F80000, 0xFF0000F8}));
  EXPECT_EQ(p.stored, (std::vector<std::uint32_t>{0x40F800, 0xFF001F}));
  EXPECT_EQ(p.storedDigits, 6u);
  EXPECT_TRUE(p.hasAlpha);
  // A 32-bit format given for such a layout: the alpha of the plane, the stored value the
  // colour's own (the alpha has no room above it).
  d.width = 1;
  DecodePixels(std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x04, 0x40}, *FindPixelFormat("bgra"), d, p);
  EXPECT_EQ(p.argb, (std::vector<std::uint32_t>{0x40030201}));
  EXPECT_EQ(p.stored, (std::vector<std::uint32_t>{0x01020304}));
}

TEST(PixelFormats, BytesBeyondTheEndReadAsZero) {
  Description d;
  d.width = 2;
  d.height = 1;
  DecodedPicture p;
  DecodePixels(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x12}, *FindPixelFormat("rgb24"), d, p);
  EXPECT_EQ(p.argb, (std::vector<std::uint32_t>{kW, 0xFF120000}));
}

TEST(PixelFormats, TwinsAreRowsOfTheTable) {
  struct TwinCase {
    const char* from;
    bool swapBytes;
    bool swapRedBlue;
    const char* to;
  };
  const TwinCase cases[] = {
      {"rgb565le", true, false, "rgb565be"}, {"rgb565le", false, true, "bgr565le"},
      {"rgb565be", true, true, "bgr565le"},  {"rgba", false, true, "bgra"},
      {"bgra", true, false, "argb"},         {"rgba", true, false, "abgr"},
      {"rgb0", true, false, "0bgr"},         {"rgb24", true, false, "bgr24"},
      {"rgb8", false, true, "rgb8"},         {"gray", true, true, "gray"},
  };
  for (const TwinCase& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(Twin(*FindPixelFormat(c.from), c.swapBytes, c.swapRedBlue).name, c.to);
  }
}

// The same pixels, their bytes swapped within each block, read by the byte-swapped twin.
TEST(PixelFormats, EveryRowReadsSwappedBytesThroughItsTwin) {
  const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0x1E, 0x2D, 0x3C};
  for (const PixelFormat& f : PixelFormats()) {
    SCOPED_TRACE(std::string(f.name));
    Description d;
    d.width = static_cast<std::uint32_t>(bytes.size() * 8 / f.bitsPerPixel);
    d.height = 1;
    if (f.kind == PixelKind::Pages) continue;
    std::vector<std::uint8_t> swapped = bytes;
    for (std::size_t at = 0; at + f.blockBytes <= swapped.size(); at += f.blockBytes) {
      std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(at),
                   swapped.begin() + static_cast<std::ptrdiff_t>(at + f.blockBytes));
    }
    DecodedPicture straight;
    DecodedPicture twin;
    DecodePixels(bytes, f, d, straight);
    DecodePixels(swapped, Twin(f, true, false), d, twin);
    EXPECT_EQ(straight.argb, twin.argb);
  }
}

// Whole rows are read by loops made for their format; they must give what the reading a
// pixel at a time gives, for every row of the table, odd widths, strides, padded rows, an
// alpha plane, a palette shorter than the indexes, and data that ends within a row.
TEST(PixelFormats, WholeRowsReadAsPixelByPixel) {
  std::vector<std::uint8_t> bytes(4096);
  std::uint32_t seed = 12345;
  for (std::uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  struct Shape {
    std::uint32_t width;
    std::uint32_t stride;
    std::uint32_t rowAlignBytes;
    bool alphaPlane;
    std::size_t size;  // bytes given
  };
  const Shape shapes[] = {
      {1, 0, 1, false, 4096}, {7, 0, 1, false, 4096}, {33, 0, 1, false, 4096}, {16, 0, 4, false, 4096},
      {5, 29, 1, false, 4096}, {9, 0, 1, true, 4096}, {13, 0, 1, false, 200}, {1024, 0, 1, false, 3000},
  };
  for (const PixelFormat& f : PixelFormats()) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(f.name) + " width " + std::to_string(shape.width) + " stride " +
                   std::to_string(shape.stride) + " bytes " + std::to_string(shape.size));
      Description d;
      d.width = shape.width;
      d.height = 12;
      d.stride = shape.stride;
      d.rowAlignBytes = shape.rowAlignBytes;
      d.alphaPlane = shape.alphaPlane;
      for (std::uint32_t i = 0; i < 200; ++i) d.palette.push_back(0x01020304u * i + (i % 3 == 0 ? 0x80000000u : 0u));
      const std::span<const std::uint8_t> given(bytes.data(), shape.size);
      DecodedPicture rows;
      DecodedPicture pixels;
      DecodePixels(given, f, d, rows);
      DecodePixelsOneByOne(given, f, d, pixels);
      EXPECT_EQ(rows.argb, pixels.argb);
      EXPECT_EQ(rows.stored, pixels.stored);
      EXPECT_EQ(rows.hasAlpha, pixels.hasAlpha);
      EXPECT_EQ(rows.storedDigits, pixels.storedDigits);
    }
  }
}

// A palette's entries are values of a table row, one block each; an entry the bytes hold
// only in part is not one.
TEST(PixelFormats, ColoursAreWholeBlocksOfTheirRow) {
  const std::vector<std::uint8_t> bgra = {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0xFF, 0x01, 0x02};
  std::vector<std::uint32_t> colours{7, 7, 7, 7};
  DecodeColours(bgra, *FindPixelFormat("bgra"), 16, colours);
  EXPECT_EQ(colours, (std::vector<std::uint32_t>{0x40302010, 0xFF8000FF}));
  DecodeColours(bgra, *FindPixelFormat("rgb24"), 2, colours);
  EXPECT_EQ(colours, (std::vector<std::uint32_t>{0xFF102030, 0xFF40FF00}));
}

TEST(PixelFormats, RawNamesAreTheFirstRowsAndUnique) {
  std::vector<std::string_view> names;
  for (const PixelFormat& f : PixelFormats()) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(RawPixelFormats().size(), 29u);
  EXPECT_EQ(RawPixelFormats().back().name, "epd-7color");
}

TEST(PixelFormats, WidenKeepsEightBitsAndShiftsFiveAndSix) {
  EXPECT_EQ(Widen(0xAB, 8), 0xABu);
  EXPECT_EQ(Widen(31, 5), 248u);
  EXPECT_EQ(Widen(63, 6), 252u);
  EXPECT_EQ(Widen(1, 1), 255u);
  EXPECT_EQ(Widen(3, 2), 255u);
  EXPECT_EQ(Widen(15, 4), 255u);
  EXPECT_EQ(Widen(7, 3), 255u);
}

}  // namespace
}  // namespace bq::foreign
