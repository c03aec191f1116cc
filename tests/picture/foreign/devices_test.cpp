// The arrays of the small-display tools: lcd-image-converter, image2cpp, UTFT and TFT_eSPI.
#include "LayoutTest.h"

namespace bq::foreign::test {
namespace {

using C = Compression;
using L = Layout;

class DeviceFiles : public ::testing::TestWithParam<Expected> {};

TEST_P(DeviceFiles, AreDescribedExactlyAsTheirTextStatesThem) { ExpectDescribed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    LcdImageConverter, DeviceFiles,
    ::testing::Values(
        // Pixels smaller than their blocks: the stream is read from each block's last byte.
        Expected{"lcd-image-converter/t5x3_565.c", L::LcdImageConverter, "image_data_t5x3", "rgb565be", "Color R5G6B5", 5, 3, 0, 4, 0, -1, 4, 0, false, C::None, 36},
        Expected{"lcd-image-converter/t5x3_888.c", L::LcdImageConverter, "image_data_t5x3", "rgb24", "Color R8G8B8", 5, 3, 0, 4, 0, -1, 4, 0, false, C::None, 48},
        Expected{"lcd-image-converter/t5x3_g4.c", L::LcdImageConverter, "image_data_t5x3", "gray4", "Grayscale 4", 5, 3, 0, 2, 0, -1, 2, 0, false, C::None, 12},
        // A pixel that fills its block is the block's number; byte blocks are the stream.
        Expected{"lcd-image-converter/t5x3_565_16le.c", L::LcdImageConverter, "image_data_t5x3", "rgb565le", "Color R5G6B5", 5, 3, 0, 2, 0, -1, 0, 0, false, C::None, 30},
        Expected{"lcd-image-converter/t5x3_565_16be.c", L::LcdImageConverter, "image_data_t5x3", "rgb565le", "Color R5G6B5", 5, 3, 0, 2, 0, -1, 0, 0, false, C::None, 30},
        Expected{"lcd-image-converter/t5x3_565_8.c", L::LcdImageConverter, "image_data_t5x3", "rgb565be", "Color R5G6B5", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 30},
        Expected{"lcd-image-converter/t5x3a_argb.c", L::LcdImageConverter, "image_data_t5x3a", "bgra", "Color A8R8G8B8", 5, 3, 0, 4, 0, -1, 0, 0, false, C::None, 60},
        Expected{"lcd-image-converter/m10x3_mono.c", L::LcdImageConverter, "image_data_m10x3", "monob", "Monochrome", 10, 3, 0, 1, 0, -1, 0, 0, false, C::None, 6}));

INSTANTIATE_TEST_SUITE_P(
    Image2cppTft, DeviceFiles,
    ::testing::Values(
        Expected{"image2cpp/m10x3_horizontal.c", L::Image2cpp, "epd_bitmap_m10x3", "monob", "1 Bit waagrecht", 10, 3},
        Expected{"image2cpp/m10x3_vertical.c", L::Image2cpp, "epd_bitmap_m10x3", "mono-pages", "1 Bit senkrecht", 10, 3},
        Expected{"image2cpp/t5x3_565.c", L::Image2cpp, "epd_bitmap_t5x3", "rgb565le", "565", 5, 3},
        Expected{"image2cpp/t5x3_888.c", L::Image2cpp, "epd_bitmap_t5x3", "bgr0", "888", 5, 3},
        Expected{"tft/t5x3_utft.c", L::Tft, "t5x3", "rgb565le", "RGB565", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 30},
        Expected{"tft/t5x3_espi.h", L::Tft, "info", "rgb565le", "RGB565", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 30},
        Expected{"tft/t5x3_define.h", L::Tft, "logo", "rgb565le", "RGB565", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 30}));

TEST(Image2cpp, SeveralPicturesOfAFileComeInTheOrderOfTheirArrays) {
  Read r;
  ReadFile(kFixtures / "image2cpp/two_8x8.c", r);
  ASSERT_EQ(r.pictures.size(), 2u);
  EXPECT_EQ(r.pictures[0].arrayName, "epd_bitmap_first");
  // 8 x 8 bits fill the same bytes in both 1-bit orders: the horizontal one is taken and
  // said to be a guess.
  EXPECT_TRUE(r.pictures[0].pixelsGuessed);
  EXPECT_EQ(r.pictures[1].arrayName, "epd_bitmap_second");
  EXPECT_EQ(r.pictures[1].width, 3u);
  EXPECT_FALSE(r.pictures[1].pixelsGuessed);
}

TEST(DeviceFindings, WhatThisReaderDoesNotKnowIsNamed) {
  const FindingCase cases[] = {
      {"lcd rle", "/*\n* preset name: Monochrome\n* data block size: 8 bit(s), uint8_t\n* RLE compression enabled: yes\n"
                  "* conversion type: Monochrome, x\n* bits per pixel: 1\n*/\nstatic const uint8_t d[1] = { 0x80 };\n"
                  "const tImage i = { d, 1, 1, 8 };",
       ForeignProblem::UnknownFormat, "Monochrome mit RLE", false},
      {"lcd preset", "/*\n* preset name: Color R4G5B4\n* data block size: 16 bit(s), uint16_t\n* conversion type: Color, x\n"
                     "* bits per pixel: 13\n*/\nstatic const uint16_t d[1] = { 0x80 };\nconst tImage i = { d, 1, 1, 16 };",
       ForeignProblem::UnknownFormat, "Color R4G5B4, 13 Bit je Pixel", false},
      {"lcd block size", "/*\n* preset name: Monochrome\n* data block size: 8 bit(s), uint8_t\n* conversion type: Monochrome\n"
                         "* bits per pixel: 1\n*/\nstatic const uint16_t d[1] = { 0x80 };\nconst tImage i = { d, 1, 1, 16 };",
       ForeignProblem::SizeMismatch, "Blöcke von 16 statt 8 Bit", true},
  };
  for (const FindingCase& c : cases) ExpectFinding(c);
}

TEST(DeviceLayouts, TakeOnlyWhatTheDataAgreesWith) {
  const char* texts[] = {
      // image2cpp: 7 bytes fit neither 1-bit order of 10 x 3.
      "// 'm', 10x3px\nconst unsigned char m[] = { 1, 2, 3, 4, 5, 6, 7 };",
      // A TFT array one value short of its stated size.
      "const uint16_t logoWidth = 2;\nconst uint16_t logoHeight = 2;\nconst uint16_t logo[] = { 1, 2, 3 };",
      // A Dimensions comment is no statement for one of two arrays.
      "// Dimensions : 2x1 pixels\nconst uint16_t a[] = { 1, 2 };\nconst uint16_t b[] = { 3, 4 };",
      // lcd-image-converter blocks that are not the array's elements.
      "/*\n* data block size: 16 bit(s)\n* conversion type: Monochrome\n* bits per pixel: 1\n*/\n"
      "static const uint8_t d[2] = { 0x80, 0 };\nconst tImage i = { d, 1, 1, 16 };",
  };
  for (const char* text : texts) {
    Read r;
    ReadText(text, r);
    EXPECT_TRUE(r.pictures.empty()) << text;
  }
}

}  // namespace
}  // namespace bq::foreign::test
