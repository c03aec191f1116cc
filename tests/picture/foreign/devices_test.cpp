// The arrays of the small-display tools: lcd-image-converter, image2cpp, UTFT and TFT_eSPI.
#include "LayoutTest.h"

#include <fstream>
#include <iterator>

#include "foreign/ReadForeign.h"

namespace bq::foreign::test {
namespace {

using C = Compression;
using L = Layout;

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        Expected{"lcd-image-converter/m10x3_mono.c", L::LcdImageConverter, "image_data_m10x3", "monob", "Monochrome", 10, 3, 0, 1, 0, -1, 0, 0, false, C::None, 6},
        // Formats beyond the table: 13-bit pixels, grey of 3 bits, inverted pictures.
        Expected{"lcd-image-converter/t5x3_r4g5b4.c", L::LcdImageConverter, "image_data_t5x3", "lcd-r4g5b4", "Color R4G5B4", 5, 3, 0, 4, 0, -1, 4, 0, false, C::None, 36},
        Expected{"lcd-image-converter/t5x3_r4g5b4_8.c", L::LcdImageConverter, "image_data_t5x3", "lcd-r4g5b4", "Color R4G5B4", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 27},
        Expected{"lcd-image-converter/t5x3_g3.c", L::LcdImageConverter, "image_data_t5x3", "lcd-gray3", "Grayscale 3", 5, 3, 0, 2, 0, -1, 2, 0, false, C::None, 6},
        Expected{"lcd-image-converter/t5x3_g4_inv.c", L::LcdImageConverter, "image_data_t5x3", "lcd-gray4-inv", "Grayscale 4", 5, 3, 0, 2, 0, -1, 2, 0, false, C::None, 12},
        Expected{"lcd-image-converter/t5x3_565_inv.c", L::LcdImageConverter, "image_data_t5x3", "lcd-r5g6b5-inv", "Color R5G6B5", 5, 3, 0, 4, 0, -1, 4, 0, false, C::None, 36},
        // Run-length coded: the declared size counts the coded blocks.
        Expected{"lcd-image-converter/r16x2_565_rle.c", L::LcdImageConverter, "image_data_r16x2", "rgb565le", "Color R5G6B5", 16, 2, 0, 2, 0, -1, 0, 0, false, C::LcdRle, 22},
        Expected{"lcd-image-converter/r16x2_888_rle.c", L::LcdImageConverter, "image_data_r16x2", "rgb24", "Color R8G8B8", 16, 2, 0, 4, 0, -1, 4, 0, false, C::LcdRle, 60},
        Expected{"lcd-image-converter/r16x2_g8_rle_8.c", L::LcdImageConverter, "image_data_r16x2", "gray", "Grayscale 8", 16, 2, 0, 1, 0, -1, 0, 0, false, C::LcdRle, 11}));

// Every pixel of the outputs as the tool's matrix made it (tools/lcd_image_converter_fixtures.py
// prints them): 13-bit pixels across blocks of each size, odd widths, both byte orders
// (the text does not say which: the swap reads "big-endian"), run-length data of each block
// size, inverted pictures shown as they were before the inversion.
TEST(LcdImageConverter, EveryPixelIsReadAsTheToolStoredIt) {
  const std::vector<std::uint32_t> t5x3r4g5b4 = {0x1e00, 0x1f0, 0xf,   0x1fff, 0x0,   0x1ff0, 0x1ff, 0x1e0f,
                                                 0x1108, 0x265, 0x1f00, 0x10f, 0x808, 0x18c3, 0x0};
  const std::vector<std::uint32_t> t5x3argb = {0xffff0000, 0x8000ff00, 0xff,       0x40ffffff, 0xff000000,
                                               0xffffff00, 0x8000ffff, 0xff00ff,   0x40808080, 0xff123456,
                                               0xffff8000, 0x800080ff, 0x400080,   0x40c86432, 0xff010203};
  const std::vector<std::uint32_t> r16x2rgb24 = {0xff0000, 0xff0000, 0xff0000, 0xff0000, 0xff0000, 0xff0000, 0x10203,
                                                 0x40506,  0x70809,  0xa0b0c,  0xff,     0xff,     0xff,     0xff,
                                                 0xff,     0xff,     0xffffff, 0xffffff, 0xffffff, 0xffffff, 0xffffff,
                                                 0xffffff, 0xffffff, 0xffffff, 0xffffff, 0xffffff, 0xffffff, 0xffffff,
                                                 0xffffff, 0xffffff, 0xffffff, 0xffffff};
  std::vector<std::uint32_t> r16x2rgb565(r16x2rgb24.size());
  std::vector<std::uint32_t> r16x2gray(r16x2rgb24.size());
  const std::uint32_t r16x2Greys[] = {0x57, 0x1, 0x4, 0x7, 0xa, 0x27, 0xff};
  for (std::size_t i = 0; i < r16x2rgb24.size(); ++i) {
    const std::uint32_t c = r16x2rgb24[i];
    r16x2rgb565[i] = (c >> 19 & 0x1f) << 11 | (c >> 10 & 0x3f) << 5 | (c >> 3 & 0x1f);
    r16x2gray[i] = i < 6 ? r16x2Greys[0] : i < 10 ? r16x2Greys[i - 5] : i < 16 ? r16x2Greys[5] : r16x2Greys[6];
  }
  struct Case {
    const char* file;
    bool swapBytes;
    const char* pixels;
    std::vector<std::uint32_t> stored;
    std::uint32_t firstArgb;  // what the first pixel shows
  };
  const Case cases[] = {
      {"t5x3_r4g5b4.c", false, "lcd-r4g5b4", t5x3r4g5b4, 0xFFFF0000},
      {"t5x3_r4g5b4_8.c", false, "lcd-r4g5b4", t5x3r4g5b4, 0xFFFF0000},
      {"t5x3_r4g5b4_16be.c", true, "lcd-r4g5b4", t5x3r4g5b4, 0xFFFF0000},
      {"t5x3a_argb_16be.c", true, "argb", t5x3argb, 0xFFFF0000},
      {"t5x3_888_8.c", false, "rgb24", {0xff0000, 0xff00, 0xff, 0xffffff, 0x0, 0xffff00, 0xffff, 0xff00ff, 0x808080,
                                        0x123456, 0xff8000, 0x80ff, 0x400080, 0xc86432, 0x10203}, 0xFFFF0000},
      {"t5x3_g3.c", false, "lcd-gray3", {0x2, 0x3, 0x1, 0x7, 0x0, 0x6, 0x5, 0x3, 0x4, 0x1, 0x4, 0x3, 0x1, 0x3, 0x0},
       0xFF484848},
      // Inverted: red was stored as cyan's levels and shows red again.
      {"t5x3_g4_inv.c", false, "lcd-gray4-inv", {0xa, 0x7, 0xd, 0x0, 0xf, 0x2, 0x5, 0x7, 0x7, 0xd, 0x6, 0x9, 0xd, 0x8, 0xf},
       0xFF555555},
      {"t5x3_565_inv.c", false, "lcd-r5g6b5-inv", {0x7ff, 0xf81f, 0xffe0, 0x0, 0xffff, 0x1f, 0xf800, 0x7e0, 0x7bef, 0xee55,
                                                   0x3ff, 0xfbe0, 0xbfef, 0x34d9, 0xffff}, 0xFFF80000},
      {"r16x2_565_rle.c", false, "rgb565le", r16x2rgb565, 0xFFF80000},
      {"r16x2_888_rle.c", false, "rgb24", r16x2rgb24, 0xFFFF0000},
      {"r16x2_g8_rle_8.c", false, "gray", r16x2gray, 0xFF575757},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadWhole(kFixtures / "lcd-image-converter" / c.file);
    ReadOptions options;
    options.swapBytes = c.swapBytes;
    const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.findings.empty()) << FindingMessage(r.findings[0]);
    EXPECT_EQ(r.description.pixels, c.pixels);
    EXPECT_EQ(r.picture.stored, c.stored);
    ASSERT_FALSE(r.picture.argb.empty());
    EXPECT_EQ(r.picture.argb[0], c.firstArgb);
  }
  // Read without the swap, the swapped blocks give other colours: the byte order matters.
  const std::string text = ReadWhole(kFixtures / "lcd-image-converter/t5x3_r4g5b4_16be.c");
  EXPECT_NE(reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {}).picture.stored, t5x3r4g5b4);
}

// A preset renamed, or changed after it was named: the data follows the bits per pixel
// line, and where that line does not fill the array's blocks but the name's channels do,
// the name. Each case reads as the tool's own output it was made from.
TEST(LcdImageConverter, APresetNameThatDisagreesWithItsBitsIsReadByTheBitsAndTheData) {
  struct Case {
    const char* file;
    const char* written;  // the fixture's line ...
    const char* changed;  // ... as the renamed preset has it
  };
  const Case cases[] = {
      {"t5x3_888.c", "preset name: Color R8G8B8", "preset name: Color R5G6B5"},
      {"t5x3_565.c", "preset name: Color R5G6B5", "preset name: Color R8G8B8"},
      {"t5x3_565_16le.c", "preset name: Color R5G6B5", "preset name: Color R4G5B4"},
      {"t5x3a_argb.c", "preset name: Color A8R8G8B8", "preset name: Color R8G8B8"},
      // 16 bits fill 3 blocks a row, the data has 4: the name's 24 bits fill them.
      {"t5x3_888.c", "bits per pixel: 24", "bits per pixel: 16"},
  };
  ForeignReader reader;
  const auto read = [&reader](const std::string& text) -> const ForeignResult& {
    return reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.changed);
    const std::string written = ReadWhole(kFixtures / "lcd-image-converter" / c.file);
    const std::size_t at = written.find(c.written);
    ASSERT_NE(at, std::string::npos);
    std::string changed = written;
    changed.replace(at, std::string_view(c.written).size(), c.changed);
    const ForeignResult& expected = read(written);
    const std::string pixels = expected.description.pixels;
    const std::vector<std::uint32_t> argb = expected.picture.argb;
    const ForeignResult& r = read(changed);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.findings.empty()) << FindingMessage(r.findings[0]);
    EXPECT_EQ(r.description.pixels, pixels);
    EXPECT_EQ(r.picture.argb, argb);
  }
}

TEST(LcdImageConverter, RunLengthDataThatDoesNotDecodeToThePictureIsDamage) {
  // Grey 8 in byte blocks, 4 x 1: a run of 3, then one literal.
  const std::string head = "/*\n* preset name: Grayscale 8\n* data block size: 8 bit(s), uint8_t\n* RLE compression enabled: yes\n"
                           "* conversion type: Grayscale, x\n* bits per pixel: 8\n*/\nstatic const uint8_t d[] = { ";
  const std::string tail = " };\nconst tImage i = { d, 4, 1, 8 };\n";
  struct Case {
    const char* what;
    const char* data;
    bool damaged;
  };
  const Case cases[] = {
      {"whole", "0x03, 0x10, 0xff, 0x20", false},
      {"a run beyond the picture", "0x04, 0x10, 0xff, 0x20", true},
      {"a literal cut short", "0x03, 0x10, 0xfe, 0x20", true},
      {"a count of 0", "0x00, 0x03, 0x10, 0xff, 0x20", true},
      {"data left over", "0x03, 0x10, 0xff, 0x20, 0x01", true},
      {"too few pixels", "0x03, 0x10", true},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = head + c.data + tail;
    const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.findings.size(), c.damaged ? 1u : 0u);
    if (c.damaged) {
      EXPECT_EQ(r.findings[0].problem, ForeignProblem::CompressedDamage);
    } else {
      EXPECT_EQ(r.picture.stored, (std::vector<std::uint32_t>{0x10, 0x10, 0x10, 0x20}));
    }
  }
}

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

// Beside pictures that agree with their comments, one whose data was cut or grown is still
// a picture of the file, read in its element type's format and found short or long; alone,
// it is no sign of the layout.
TEST(Image2cpp, APictureWhoseDataDisagreesWithItsCommentBesideOthersIsFoundShortOrLong) {
  struct Case {
    const char* what;
    std::string text;
    const char* pixels;
    ForeignProblem problem;
    std::uint64_t count;
  };
  const std::string agreeing = "// 'first', 8x1px\nconst unsigned char a [] PROGMEM = { 0xff };\n";
  const Case cases[] = {
      {"bytes cut", "// 'second', 3x2px\nconst unsigned char b [] PROGMEM = { 0xa0 };\n", "monob",
       ForeignProblem::DataShort, 1},
      {"bytes grown", "// 'second', 3x2px\nconst unsigned char b [] PROGMEM = { 0xa0, 0x40, 0, 0, 0 };\n", "monob",
       ForeignProblem::DataLong, 3},
      {"565 values cut", "// 'second', 2x2px\nconst uint16_t b [] PROGMEM = { 0xf800, 0x07e0, 0x001f };\n", "rgb565le",
       ForeignProblem::DataShort, 2},
      {"888 values grown", "// 'second', 1x1px\nconst unsigned long b [] PROGMEM = { 0xff0000, 0x00ff00 };\n", "bgr0",
       ForeignProblem::DataLong, 4},
  };
  const auto bytes = [](const std::string& t) { return std::as_bytes(std::span<const char>(t.data(), t.size())); };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string both = agreeing + c.text;
    ASSERT_EQ(reader.Read(bytes(both), {}).pictures.size(), 2u);
    ReadOptions second;
    second.array = "b";
    const ForeignResult& r = reader.Decode(second);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.description.layout, L::Image2cpp);
    EXPECT_EQ(r.description.pixels, c.pixels);
    ASSERT_EQ(r.findings.size(), 1u);
    EXPECT_EQ(r.findings[0].problem, c.problem);
    EXPECT_EQ(r.findings[0].count, c.count);

    Read alone;
    ReadText(c.text, alone);
    EXPECT_TRUE(alone.pictures.empty());
  }
}

// image2cpp's alpha mode writes 1-bit rows, 1 where a pixel is opaque: beside a colour
// picture of the same name and size they are its mask.
TEST(Image2cpp, AMaskOfTheSamePictureGivesTheColourPictureItsAlpha) {
  ForeignReader reader;
  const std::string text = ReadWhole(kFixtures / "image2cpp/t5x3a_565_mask.c");
  const auto bytes = [](const std::string& t) { return std::as_bytes(std::span<const char>(t.data(), t.size())); };
  const ForeignResult& r = reader.Read(bytes(text), {});
  ASSERT_EQ(r.pictures.size(), 2u);
  EXPECT_EQ(r.description.arrayName, "epd_bitmap_t5x3a");
  EXPECT_EQ(r.description.maskArray, "mask_t5x3a");
  EXPECT_EQ(r.summary, "image2cpp, 565, Maske mask_t5x3a, 5 x 3 angegeben");
  EXPECT_TRUE(r.findings.empty());
  EXPECT_TRUE(r.picture.hasAlpha);
  ASSERT_EQ(r.picture.argb.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    const bool opaque = i % 5 == 0 || i % 5 == 4;  // alpha 255, 128, 0, 64, 255 at the threshold 128
    EXPECT_EQ(r.picture.argb[i] >> 24, opaque ? 0xFFu : 0u) << i;
  }
  EXPECT_EQ(r.picture.argb[0], 0xFFF80000u);
  EXPECT_EQ(r.picture.stored[1], 0x07E0u);  // the stored colour stays what it is
  // The mask is a picture of its own, white where opaque.
  ReadOptions mask;
  mask.array = "mask_t5x3a";
  const ForeignResult& m = reader.Decode(mask);
  EXPECT_EQ(m.description.pixels, "monob");
  EXPECT_FALSE(m.picture.hasAlpha);
  EXPECT_EQ(m.picture.argb[0], 0xFFFFFFFFu);
  EXPECT_EQ(m.picture.argb[1], 0xFF000000u);

  // No mask where the names or sizes differ, or two 1-bit arrays could be it.
  const std::string colour = "// 'a', 2x1px\nconst uint16_t c [] = { 0xf800, 0x001f };\n";
  const char* others[] = {
      "// 'b', 2x1px\nconst unsigned char m [] = { 0x80 };\n",
      "// 'a', 2x2px\nconst unsigned char m [] = { 0x80, 0x40 };\n",
      "// 'a', 2x1px\nconst unsigned char m [] = { 0x80 };\n// 'a', 2x1px\nconst unsigned char n [] = { 0x40 };\n",
  };
  for (const char* other : others) {
    SCOPED_TRACE(other);
    const std::string both = colour + other;
    const ForeignResult& o = reader.Read(bytes(both), {});
    EXPECT_EQ(o.description.maskArray, "");
    EXPECT_FALSE(o.picture.hasAlpha);
  }
}

TEST(DeviceFindings, WhatThisReaderDoesNotKnowIsNamed) {
  const FindingCase cases[] = {
      {"lcd scan", "/*\n* preset name: Monochrome\n* data block size: 8 bit(s), uint8_t\n* conversion type: Monochrome, x\n"
                   "* bits per pixel: 1\n*  main scan direction: bottom_to_top\n*  line scan direction: forward\n*/\n"
                   "static const uint8_t d[1] = { 0x80 };\nconst tImage i = { d, 1, 1, 8 };",
       ForeignProblem::UnknownFormat, "Monochrome, Abtastung bottom_to_top, forward", false},
      {"lcd custom preset", "/*\n* preset name: Meine Farben\n* data block size: 16 bit(s), uint16_t\n* conversion type: Custom, x\n"
                            "* bits per pixel: 16\n*/\nstatic const uint16_t d[1] = { 0x80 };\nconst tImage i = { d, 1, 1, 16 };",
       ForeignProblem::UnknownFormat, "Meine Farben, 16 Bit je Pixel", false},
      // 11 bits are no usual preset's, and the name's 13 need two byte blocks.
      {"lcd colour bits that do not add up", "/*\n* preset name: Color R4G5B4\n* data block size: 8 bit(s), uint8_t\n"
                                             "* conversion type: Color, x\n* bits per pixel: 11\n*/\n"
                                             "static const uint8_t d[1] = { 0x80 };\nconst tImage i = { d, 1, 1, 8 };",
       ForeignProblem::UnknownFormat, "Color R4G5B4, 11 Bit je Pixel", false},
      // The grey presets fill 16 bits of a block: the tool leaves the high half of a 32-bit one empty.
      {"lcd grey in 32-bit blocks", "/*\n* preset name: Grayscale 8\n* data block size: 32 bit(s), uint32_t\n"
                                    "* conversion type: Grayscale, x\n* bits per pixel: 8\n*/\n"
                                    "static const uint32_t d[1] = { 0x80 };\nconst tImage i = { d, 1, 1, 32 };",
       ForeignProblem::UnknownFormat, "Grayscale 8, nur 16 von 32 Bit je Block belegt", false},
      {"lcd rows run together", "/*\n* preset name: Grayscale 4\n* data block size: 16 bit(s), uint16_t\n"
                                "* conversion type: Grayscale, x\n* split to rows: no\n* bits per pixel: 4\n*/\n"
                                "static const uint16_t d[1] = { 0x80 };\nconst tImage i = { d, 3, 1, 16 };",
       ForeignProblem::UnknownFormat, "Grayscale 4, Zeilen ohne Auffüllung auf ganze Blöcke", false},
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

// What a file states of its order wins over what its length suggests: 8 x 8 pixels fill
// the same 8 bytes as rows and as pages.
TEST(DeviceLayouts, AStatedOrderOrFormatIsTaken) {
  struct Case {
    const char* text;
    Layout layout;
    const char* pixels;
    bool guessed;
  };
  const Case cases[] = {
      {"// 'm', 8x8px\nconst unsigned char m[] = { 1, 2, 3, 4, 5, 6, 7, 8 };", Layout::Image2cpp, "monob", true},
      {"// 'm', 8x8px\n// Horizontal - 1 bit per pixel\nconst unsigned char m[] = { 1, 2, 3, 4, 5, 6, 7, 8 };",
       Layout::Image2cpp, "monob", false},
      {"// 'm', 8x8px\n// Vertical - 1 bit per pixel\nconst unsigned char m[] = { 1, 2, 3, 4, 5, 6, 7, 8 };",
       Layout::Image2cpp, "mono-pages", false},
      {"// 'm', 8x8px\n// Horizontal - 1 bit per pixel, LSB first\nconst unsigned char m[] = { 1, 2, 3, 4, 5, 6, 7, 8 };",
       Layout::Image2cpp, "monob-lsb", false},
      // A stated mode the data does not fit is no statement.
      {"// 'm', 16x4px\n// Vertical - 1 bit per pixel\nconst unsigned char m[] = { 1, 2, 3, 4, 5, 6, 7, 8 };", Layout::Image2cpp,
       "monob", false},
      {"const uint16_t logoWidth = 1;\nconst uint16_t logoHeight = 1;\nconst uint16_t logo[] = { 0xf800 };",
       Layout::Tft, "rgb565le", false},
      {"// Pixels        : rgb565be (bytes swapped)\nconst uint16_t logoWidth = 1;\nconst uint16_t logoHeight = 1;\n"
       "const uint16_t logo[] = { 0x00f8 };",
       Layout::Tft, "rgb565be", false},
      {"unsigned char p[] = { 1, 2, 3 };\nunsigned int p_width = 1;\nunsigned int p_height = 1;\n"
       "const char p_pixels[] = \"rgb24\";",
       Layout::Raw, "rgb24", false},
  };
  for (const Case& c : cases) {
    Read r;
    ReadText(c.text, r);
    ASSERT_EQ(r.pictures.size(), 1u) << c.text;
    EXPECT_EQ(r.pictures[0].layout, c.layout) << c.text;
    EXPECT_EQ(r.pictures[0].pixels, c.pixels) << c.text;
    EXPECT_EQ(r.pictures[0].pixelsGuessed, c.guessed) << c.text;
    EXPECT_EQ(r.pictures[0].size, SizeSource::Stated) << c.text;
  }
  // A raw array whose companion names no format of the table is left to the guess.
  Read unnamed;
  ReadText("unsigned char p[] = { 1, 2, 3 };\nunsigned int p_width = 1;\nunsigned int p_height = 1;\n"
           "const char p_pixels[] = \"lvgl-i4\";",
           unnamed);
  EXPECT_TRUE(unnamed.pictures.empty());
}

}  // namespace
}  // namespace bq::foreign::test
