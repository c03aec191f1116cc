// Compressed pixel data: LVGL's RLE and LZ4 as its converter writes them, GIMP's RLE, and
// data that does not decode to what it says.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foreign/Decompress.h"

namespace bq::foreign {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Written by LVGL's LVGLImage.py --compress RLE from the same picture.
const Bytes kLvglRle = {
    0x01, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xa0, 0x00, 0xf8, 0x00, 0xf8, 0x00,
    0xf8, 0x00, 0xf8, 0x00, 0xf8, 0x00, 0xf8, 0x00, 0x00, 0x20, 0x00, 0x21, 0x00, 0x41, 0x08, 0x1f, 0x00, 0x1f,
    0x00, 0x1f, 0x00, 0x1f, 0x00, 0x1f, 0x00, 0x1f, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff,
};
// And with --compress LZ4.
const Bytes kLvglLz4 = {0x02, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x27, 0x00,
                        0xf8, 0x02, 0x00, 0x96, 0x00, 0x20, 0x00, 0x21, 0x00, 0x41, 0x08, 0x1f, 0x00, 0x02,
                        0x00, 0x1f, 0xff, 0x01, 0x00, 0x07, 0x50, 0xff, 0xff, 0xff, 0xff, 0xff};

// The converter wrote the RLE data as one literal of all 32 pixels: the LZ4 data must
// give the same bytes.
TEST(Decompress, LvglRleAndLz4GiveTheSamePixels) {
  const Bytes pixels(kLvglRle.begin() + 13, kLvglRle.end());
  ASSERT_EQ(pixels.size(), 64u);
  Bytes out;
  EXPECT_TRUE(InflateLvgl(kLvglRle, 2, 64, out));
  EXPECT_EQ(out, pixels);
  EXPECT_TRUE(InflateLvgl(kLvglLz4, 2, 64, out));
  EXPECT_EQ(out, pixels);
}

TEST(Decompress, LvglRunsRepeatTheNextBlock) {
  // A run of 3 red pixels, then 1 literal blue one.
  const Bytes data = {1, 0, 0, 0, 6, 0, 0, 0, 8, 0, 0, 0, 0x03, 0x00, 0xF8, 0x81, 0x1F, 0x00};
  Bytes out;
  EXPECT_TRUE(InflateLvgl(data, 2, 8, out));
  EXPECT_EQ(out, (Bytes{0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x1F, 0x00}));
}

// The converter pads data that is no whole number of pixels (RGB565A8 of an odd pixel
// count: 2-byte pixels, then one alpha byte a pixel) with zero bytes before the run-length
// code; the raw length is the data's own. The padding is not part of the picture.
TEST(Decompress, LvglRunLengthPaddedToWholePixelsGivesTheRawLength) {
  // 5 bytes: one literal of 3 pixels of 2 bytes, the last byte padding.
  const Bytes literal = {1, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 0x83, 0x1F, 0x00, 0xE0, 0x07, 0x80, 0x00};
  Bytes out;
  EXPECT_TRUE(InflateLvgl(literal, 2, 5, out));
  EXPECT_EQ(out, (Bytes{0x1F, 0x00, 0xE0, 0x07, 0x80}));
  // 7 bytes of ARGB8565 pixels (3 bytes): a run of 3, the last pixel two bytes of padding.
  const Bytes run = {1, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 0x03, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(InflateLvgl(run, 3, 7, out));
  EXPECT_EQ(out, Bytes(7, 0xFF));
  // Padding beyond a whole pixel is damage.
  const Bytes tooLong = {1, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0x03, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(InflateLvgl(tooLong, 3, 5, out));
}

TEST(Decompress, DamagedLvglDataIsFound) {
  struct Damage {
    const char* what;
    Bytes data;
  };
  Bytes cut = kLvglRle;
  cut.resize(cut.size() - 5);
  Bytes longer = kLvglRle;
  longer[8] = 0x42;  // raw length 66: the data ends before
  Bytes lz4Cut = kLvglLz4;
  lz4Cut.resize(lz4Cut.size() - 3);
  Bytes method = kLvglRle;
  method[0] = 3;
  Bytes extra = kLvglRle;
  extra.push_back(0x81);
  const Damage cases[] = {{"cut", cut},      {"raw length beyond the data", longer},
                          {"lz4 cut", lz4Cut}, {"unknown method", method},
                          {"header only", Bytes(kLvglRle.begin(), kLvglRle.begin() + 12)},
                          {"no header", Bytes{1, 0, 0}}, {"more than the length says", extra}};
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    EXPECT_FALSE(InflateLvgl(c.data, 2, 1 << 20, out));
    EXPECT_LE(out.size(), 66u);
  }
}

// The limit is the picture's own size, checked before: a raw length beyond it is damage,
// and no more than the limit is ever made room for.
TEST(Decompress, LvglRawLengthBeyondThePictureIsDamageAndAllocatesNoMore) {
  for (const std::uint8_t method : {std::uint8_t{1}, std::uint8_t{2}}) {
    const Bytes data = {method, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00};
    Bytes out;
    EXPECT_FALSE(InflateLvgl(data, 2, 4096, out));
    EXPECT_LE(out.capacity(), 4096u);
  }
  // What decodes is kept up to the picture's size: the first 64 bytes of the sample.
  Bytes longer = kLvglRle;
  longer[8] = 0x42;
  Bytes out;
  EXPECT_FALSE(InflateLvgl(longer, 2, 64, out));
  EXPECT_EQ(out, Bytes(kLvglRle.begin() + 13, kLvglRle.end()));
}

TEST(Decompress, GimpRunsCrossRowEnds) {
  // RGB pixels: a run of 3 red, then 2 literal pixels; a 5 x 1 or 1 x 5 picture alike.
  const Bytes data = {0x83, 0xFF, 0, 0, 0x02, 0, 0xFF, 0, 0, 0, 0xFF};
  Bytes out;
  EXPECT_TRUE(InflateGimpRle(data, 3, 15, out));
  EXPECT_EQ(out, (Bytes{0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
}

TEST(Decompress, DamagedGimpDataIsFound) {
  const Bytes ok = {0x83, 0xFF, 0, 0, 0x02, 0, 0xFF, 0, 0, 0, 0xFF};
  Bytes out;
  EXPECT_FALSE(InflateGimpRle(Bytes(ok.begin(), ok.end() - 1), 3, 15, out)) << "literal cut short";
  EXPECT_FALSE(InflateGimpRle(ok, 3, 18, out)) << "ends before the picture is full";
  EXPECT_FALSE(InflateGimpRle(ok, 3, 12, out)) << "a run beyond the picture";
  EXPECT_FALSE(InflateGimpRle(Bytes{0x81}, 3, 3, out)) << "a run without its pixel";
  EXPECT_FALSE(InflateGimpRle(Bytes{0x80, 1, 2, 3, 0x81, 4, 5, 6}, 3, 3, out)) << "a run of no pixels";
  EXPECT_FALSE(InflateGimpRle(Bytes{0x00, 0x81, 4, 5, 6}, 3, 3, out)) << "no literal pixels";
  EXPECT_LE(out.size(), 3u);
}

}  // namespace
}  // namespace bq::foreign
