// LVGL v8 and v9 descriptors over the converters' own outputs.
#include "LayoutTest.h"
#include "foreign/ReadForeign.h"

namespace bq::foreign::test {
namespace {

using C = Compression;
using L = Layout;

// Each Expected record names a fixture and what its description must hold. The V8 and V9
// instantiations share this one test body, and the shorter V9 records leave the later fields to
// the defaults of Expected.
class LvglFiles : public ::testing::TestWithParam<Expected> {};

TEST_P(LvglFiles, AreDescribedExactlyAsTheirTextStatesThem) { ExpectDescribed(GetParam()); }

// Both t5x3 true-colour files, swapped or not, expect the same rgb565le format and the same
// counts, so both are read through the one 16-bit block. Only the RGB565A8 record sets the boolean
// field true.
INSTANTIATE_TEST_SUITE_P(
    V8, LvglFiles,
    ::testing::Values(
        // True colour: the 16-bit block without swapped bytes of the four the file holds.
        Expected{"lvgl-v8/t5x3.c", L::LvglV8, "t5x3_map", "rgb565le", "CF_TRUE_COLOR", 5, 3, 0, 1, 15, 30, 0, 0, false, C::None, 30},
        Expected{"lvgl-v8/t5x3_swap.c", L::LvglV8, "t5x3_map", "rgb565le", "CF_TRUE_COLOR", 5, 3, 0, 1, 15, 30, 0, 0, false, C::None, 30},
        Expected{"lvgl-v8/t5x3a_tca.c", L::LvglV8, "t5x3a_map", "lvgl-argb8565", "CF_TRUE_COLOR_ALPHA", 5, 3, 0, 1, 30, 45, 0, 0, false, C::None, 45},
        Expected{"lvgl-v8/m10x3_i1.c", L::LvglV8, "m10x3_map", "lvgl-i1", "CF_INDEXED_1BIT", 10, 3, 0, 1, 8, -1, 0, 2, false, C::None, 14},
        Expected{"lvgl-v8/t5x3_i4.c", L::LvglV8, "t5x3_map", "lvgl-i4", "CF_INDEXED_4BIT", 5, 3, 0, 1, 64, -1, 0, 16, false, C::None, 73},
        Expected{"lvgl-v8/t5x3a_a4.c", L::LvglV8, "t5x3a_map", "lvgl-a4", "CF_ALPHA_4BIT", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 9},
        Expected{"lvgl-v8/t5x3a_565a8.c", L::LvglV8, "t5x3a_map", "rgb565le", "CF_RGB565A8", 5, 3, 0, 1, 0, -1, 0, 0, true, C::None, 45},
        Expected{"lvgl-v8/t5x3_raw.c", L::LvglV8, "t5x3_map", "png", "CF_RAW_CHROMA_KEYED, PNG", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, -1}));

// The number after the height follows each row's length in bytes. 5 pixels of L8 are 5 bytes and
// of RGB565 are 10; 10 pixels of I1 take 2 and 5 of I4 take 3. The align8 file rounds 10 up to 16,
// and the compressed 16 x 2 RGB565 pictures give 32.
INSTANTIATE_TEST_SUITE_P(
    V9, LvglFiles,
    ::testing::Values(
        Expected{"lvgl-v9/t5x3_L8.c", L::LvglV9, "t5x3_L8_map", "gray", "L8", 5, 3, 5},
        Expected{"lvgl-v9/m10x3_I1.c", L::LvglV9, "m10x3_I1_map", "lvgl-i1", "I1", 10, 3, 2, 1, 8, -1, 0, 2},
        Expected{"lvgl-v9/t5x3_I4.c", L::LvglV9, "t5x3_I4_map", "lvgl-i4", "I4", 5, 3, 3, 1, 64, -1, 0, 16},
        Expected{"lvgl-v9/t5x3a_A4.c", L::LvglV9, "t5x3a_A4_map", "lvgl-a4", "A4", 5, 3, 3},
        Expected{"lvgl-v9/t5x3a_AL88.c", L::LvglV9, "t5x3a_AL88_map", "ya8", "AL88", 5, 3, 10},
        Expected{"lvgl-v9/t5x3_RGB565.c", L::LvglV9, "t5x3_RGB565_map", "rgb565le", "RGB565", 5, 3, 10},
        Expected{"lvgl-v9/t5x3_RGB565_SWAPPED.c", L::LvglV9, "t5x3_RGB565_SWAPPED_map", "rgb565be", "RGB565_SWAPPED", 5, 3, 10},
        Expected{"lvgl-v9/t5x3_RGB565_align8.c", L::LvglV9, "t5x3_RGB565_align8_map", "rgb565le", "RGB565", 5, 3, 16},
        Expected{"lvgl-v9/t5x3a_RGB565A8.c", L::LvglV9, "t5x3a_RGB565A8_map", "rgb565le", "RGB565A8", 5, 3, 10, 1, 0, -1, 0, 0, true},
        Expected{"lvgl-v9/t5x3a_ARGB8565.c", L::LvglV9, "t5x3a_ARGB8565_map", "lvgl-argb8565", "ARGB8565", 5, 3, 15},
        Expected{"lvgl-v9/t5x3_RGB888.c", L::LvglV9, "t5x3_RGB888_map", "bgr24", "RGB888", 5, 3, 15},
        Expected{"lvgl-v9/t5x3a_ARGB8888.c", L::LvglV9, "t5x3a_ARGB8888_map", "bgra", "ARGB8888", 5, 3, 20},
        Expected{"lvgl-v9/t5x3_XRGB8888.c", L::LvglV9, "t5x3_XRGB8888_map", "bgr0", "XRGB8888", 5, 3, 20},
        // Compressed: the 12-byte header stays in the data for the decoder.
        Expected{"lvgl-v9/r16x2_RGB565_RLE.c", L::LvglV9, "r16x2_RGB565_RLE_map", "rgb565le", "RGB565", 16, 2, 32, 1, 0, -1, 0, 0, false, C::LvglRle},
        Expected{"lvgl-v9/r16x2_RGB565_LZ4.c", L::LvglV9, "r16x2_RGB565_LZ4_map", "rgb565le", "RGB565", 16, 2, 32, 1, 0, -1, 0, 0, false, C::LvglLz4}));

// ExpectPaletteStart compares the first palette entries as ARGB words. 0xFFFF8000 (red FF, green
// 80, blue 00) is therefore stored as the bytes 00 80 FF FF, blue first and alpha last.
TEST(LvglPalettes, AreBlueGreenRedAlphaEntriesBeforeThePixels) {
  ExpectPaletteStart("lvgl-v8/m10x3_i1.c", {0xFFFFFFFF, 0xFF000000});
  ExpectPaletteStart("lvgl-v8/t5x3_i4.c", {0xFFFFFFFF, 0xFF808080, 0xFFFF0000, 0xFFFF8000, 0xFFC86432});
  ExpectPaletteStart("lvgl-v9/t5x3_I4.c", {0xFF010203, 0xFFFF00FF, 0xFF0000FF, 0xFF0080FF});
}

TEST(LvglPalettes, TheOlderFieldOrderAndNineZeroDottedFieldsReadAlike) {
  Read r;
  // Both descriptors point at the one array m. The v8 one puts always_zero before w and cf after
  // data_size; the v9 one sets 3 x 1 RGB565 with stride 6, which is 3 pixels of 2 bytes and
  // matches m's six elements.
  ReadText("uint8_t m[] = { 1, 2, 3, 4, 5, 6 };\nconst lv_img_dsc_t a = { .header.always_zero = 0, .header.w = 3, .header.h = 1, "
           ".data_size = 6, .header.cf = LV_IMG_CF_TRUE_COLOR, .data = m };\n"
           "const lv_img_dsc_t b = { .header.magic = LV_IMAGE_HEADER_MAGIC, .header.cf = LV_COLOR_FORMAT_RGB565, .header.w = 3, "
           ".header.h = 1, .header.stride = 6, .data_size = 6, .data = (const uint8_t *) m };\n",
           r);
  ASSERT_EQ(r.pictures.size(), 1u);  // one array, described once: v9 comes first
  EXPECT_EQ(r.pictures[0].layout, Layout::LvglV9);
  EXPECT_EQ(r.pictures[0].stride, 6u);
  std::vector<Description> v8;
  // Running the v8 recogniser alone on the same facts shows the v8 descriptor still reads in its
  // older field order, even though it lost to v9 above.
  RecogniseLvglV8(r.facts, v8);
  ASSERT_EQ(v8.size(), 1u);
  EXPECT_EQ(v8[0].pixels, "rgb565le");
  EXPECT_EQ(v8[0].statedDataSize, 6);
  EXPECT_TRUE(v8[0].findings.empty());
}

// Builds a 3 x 2 v9 descriptor over a six-byte array, with cf, stride and data_size spliced in as
// text. With L8, 3 x 2 pixels need exactly 6 bytes, so a stated size of 7 is the only
// disagreement.
std::string V9(const char* cf, const char* stride, const char* size) {
  return std::string("uint8_t m[] = { 1, 2, 3, 4, 5, 6 };\nconst lv_image_dsc_t p = {\n  .header = { .cf = LV_COLOR_FORMAT_") + cf +
         ", .w = 3, .h = 2, .stride = " + stride + " },\n  .data_size = " + size + ",\n  .data = m,\n};\n";
}

// An indexed picture whose array ends inside its palette lacks the rest of the palette as
// well as the pixels.
TEST(LvglFindings, APaletteCutShortCountsInTheMissingBytes) {
  // I8 means 256 palette entries of 4 bytes, then one row of 2 pixels at stride 2: 1026 bytes in
  // all. The array holds 10, so 1016 are missing, which is the count checked below.
  const std::string text = "uint8_t m[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };\nconst lv_image_dsc_t p = { .header = { "
                           ".cf = LV_COLOR_FORMAT_I8, .w = 2, .h = 1, .stride = 2 }, .data_size = sizeof(m), .data = m };";
  ForeignReader reader;
  // The result comes back by reference, so reader must outlive r.
  const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].problem, ForeignProblem::DataShort);
  EXPECT_EQ(r.findings[0].count, 256u * 4 + 2 - 10);
}

TEST(LvglFindings, StatedSizesAndFormatsThatDisagree) {
  // The v8 1-bit case is a 2-entry palette of 4 bytes each plus one row byte, 9 bytes in all,
  // against a stated 10. The v8 pixel-count case states 2 * LV_COLOR_SIZE / 8 bytes, which is 2
  // pixels where 1 x 1 needs one. The compressed case carries the array's first byte, 7, into its
  // finding.
  const FindingCase cases[] = {
      {"v9 data size", V9("L8", "3", "7"), ForeignProblem::SizeMismatch, "7 statt 6 Bytes", true},
      {"v9 stride too small", V9("RGB565", "4", "sizeof(m)"), ForeignProblem::SizeMismatch,
       "Zeilenabstand 4 statt mindestens 6 Bytes", true},
      {"v9 unknown format", V9("YUY2", "3", "6"), ForeignProblem::UnknownFormat, "YUY2", false},
      {"v9 unknown compression", "uint8_t m[] = { 7, 0, 0, 0 };\nconst lv_image_dsc_t p = { .header = { .cf = LV_COLOR_FORMAT_L8, "
                                 ".flags = LV_IMAGE_FLAGS_COMPRESSED, .w = 1, .h = 1 }, .data = m };",
       ForeignProblem::UnknownFormat, "Kompression 7", false},
      {"v8 pixel count", "uint8_t m[] = {1,2};\nconst lv_img_dsc_t p = { .header.cf = LV_IMG_CF_TRUE_COLOR, .header.w = 1, "
                         ".header.h = 1, .data_size = 2 * LV_COLOR_SIZE / 8, .data = m };",
       ForeignProblem::SizeMismatch, "2 statt 1 Pixel", true},
      {"v8 data size", "uint8_t m[] = {1,2,3,4,5,6,7,8,9};\nconst lv_img_dsc_t p = { .header.cf = LV_IMG_CF_INDEXED_1BIT, .header.w = 1, "
                       ".header.h = 1, .data_size = 10, .data = m };",
       ForeignProblem::SizeMismatch, "10 statt 9 Bytes", true},
      {"v8 raw that is no PNG", "uint8_t m[] = {1,2};\nconst lv_img_dsc_t p = { .header.cf = LV_IMG_CF_RAW, .header.w = 1, "
                                ".header.h = 1, .data_size = 2, .data = m };",
       ForeignProblem::UnknownFormat, "CF_RAW", false},
      {"v8 true colour without a 16-bit block", "uint8_t m[] = {\n#if LV_COLOR_DEPTH == 32\n1,2,3,4\n#endif\n};\nconst lv_img_dsc_t p = "
                                                "{ .header.cf = LV_IMG_CF_TRUE_COLOR, .header.w = 1, .header.h = 1, .data = m };",
       ForeignProblem::UnknownFormat, "CF_TRUE_COLOR ohne 16-Bit-Block", false},
  };
  for (const FindingCase& c : cases) ExpectFinding(c);
}

// The limit, 16777216, is 4096 x 4096 pixels. 4097 x 4096 is one column over it, while 4096 x 4096
// sits exactly on it and is not refused. A zero width is refused with its own message.
TEST(LvglFindings, AStatedSizeBeyondTheLimitsIsRefusedNotAllocated) {
  struct Case {
    const char* size;
    const char* refusal;
  };
  const Case cases[] = {
      {".w = 65535, .h = 65535", "Bild zu groß: 65535 x 65535 Pixel, höchstens 16777216 Pixel werden gelesen"},
      {".w = 4097, .h = 4096", "Bild zu groß: 4097 x 4096 Pixel, höchstens 16777216 Pixel werden gelesen"},
      {".w = 0, .h = 3", "Bild ohne Pixel: 0 x 3"},
      {".w = 4096, .h = 4096", ""},
  };
  for (const Case& c : cases) {
    Read r;
    // The array holds a single byte, so any refusal must come from the stated width and height
    // alone, before any pixel storage is sized.
    ReadText(std::string("uint8_t m[] = { 0 };\nconst lv_image_dsc_t p = { .header = { .cf = LV_COLOR_FORMAT_ARGB8888, ") + c.size +
                 " }, .data_size = sizeof(m), .data = m };",
             r);
    // A refused descriptor still yields exactly one picture, which carries the refusal text; when
    // there is no refusal, that text is empty.
    ASSERT_EQ(r.pictures.size(), 1u) << c.size;
    EXPECT_EQ(r.pictures[0].refusal, c.refusal);
  }
}

}  // namespace
}  // namespace bq::foreign::test
