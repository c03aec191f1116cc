// LVGL v8 and v9 descriptors over the converters' own outputs.
#include "LayoutTest.h"
#include "TempFile.h"
#include "foreign/LvglBlocks.h"
#include "foreign/PixelFormats.h"
#include "foreign/ReadForeign.h"

namespace bq::foreign::test {
namespace {

using C = Compression;
using L = Layout;

class LvglFiles : public ::testing::TestWithParam<Expected> {};

TEST_P(LvglFiles, AreDescribedExactlyAsTheirTextStatesThem) { ExpectDescribed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    V8, LvglFiles,
    ::testing::Values(
        // True colour: the 32-bit block, the deepest of the four the file holds (after 8 bits
        // and twice 16); the size stated in pixels is its bytes.
        Expected{"lvgl-v8/t5x3.c", L::LvglV8, "t5x3_map", "bgr0", "CF_TRUE_COLOR", 5, 3, 0, 1, 75, 60, 0, 0, false, C::None, 60},
        Expected{"lvgl-v8/t5x3_swap.c", L::LvglV8, "t5x3_map", "bgr0", "CF_TRUE_COLOR", 5, 3, 0, 1, 75, 60, 0, 0, false, C::None, 60},
        Expected{"lvgl-v8/t5x3a_tca.c", L::LvglV8, "t5x3a_map", "bgra", "CF_TRUE_COLOR_ALPHA", 5, 3, 0, 1, 120, 60, 0, 0, false, C::None, 60},
        Expected{"lvgl-v8/m10x3_i1.c", L::LvglV8, "m10x3_map", "lvgl-i1", "CF_INDEXED_1BIT", 10, 3, 0, 1, 8, -1, 0, 2, false, C::None, 14},
        Expected{"lvgl-v8/t5x3_i4.c", L::LvglV8, "t5x3_map", "lvgl-i4", "CF_INDEXED_4BIT", 5, 3, 0, 1, 64, -1, 0, 16, false, C::None, 73},
        Expected{"lvgl-v8/t5x3a_a4.c", L::LvglV8, "t5x3a_map", "lvgl-a4", "CF_ALPHA_4BIT", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 9},
        Expected{"lvgl-v8/t5x3a_565a8.c", L::LvglV8, "t5x3a_map", "rgb565le", "CF_RGB565A8", 5, 3, 0, 1, 0, -1, 0, 0, true, C::None, 45},
        Expected{"lvgl-v8/t5x3_raw.c", L::LvglV8, "t5x3_map", "png", "CF_RAW_CHROMA_KEYED, PNG", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, -1}));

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

TEST(LvglPalettes, AreBlueGreenRedAlphaEntriesBeforeThePixels) {
  ExpectPaletteStart("lvgl-v8/m10x3_i1.c", {0xFFFFFFFF, 0xFF000000});
  ExpectPaletteStart("lvgl-v8/t5x3_i4.c", {0xFFFFFFFF, 0xFF808080, 0xFFFF0000, 0xFFFF8000, 0xFFC86432});
  ExpectPaletteStart("lvgl-v9/t5x3_I4.c", {0xFF010203, 0xFFFF00FF, 0xFF0000FF, 0xFF0080FF});
}

TEST(LvglPalettes, TheOlderFieldOrderAndNineZeroDottedFieldsReadAlike) {
  Read r;
  ReadText("uint8_t m[] = { 1, 2, 3, 4, 5, 6 };\nconst lv_img_dsc_t a = { .header.always_zero = 0, .header.w = 3, .header.h = 1, "
           ".data_size = 6, .header.cf = LV_IMG_CF_TRUE_COLOR, .data = m };\n"
           "const lv_img_dsc_t b = { .header.magic = LV_IMAGE_HEADER_MAGIC, .header.cf = LV_COLOR_FORMAT_RGB565, .header.w = 3, "
           ".header.h = 1, .header.stride = 6, .data_size = 6, .data = (const uint8_t *) m };\n",
           r);
  ASSERT_EQ(r.pictures.size(), 1u);  // one array, described once: v9 comes first
  EXPECT_EQ(r.pictures[0].layout, Layout::LvglV9);
  EXPECT_EQ(r.pictures[0].stride, 6u);
  std::vector<Description> v8;
  RecogniseLvglV8(r.facts, v8);
  ASSERT_EQ(v8.size(), 1u);
  EXPECT_EQ(v8[0].pixels, "rgb565le");
  EXPECT_EQ(v8[0].statedDataSize, 6);
  EXPECT_TRUE(v8[0].findings.empty());
}

std::string V9(const char* cf, const char* stride, const char* size) {
  return std::string("uint8_t m[] = { 1, 2, 3, 4, 5, 6 };\nconst lv_image_dsc_t p = {\n  .header = { .cf = LV_COLOR_FORMAT_") + cf +
         ", .w = 3, .h = 2, .stride = " + stride + " },\n  .data_size = " + size + ",\n  .data = m,\n};\n";
}

// An indexed picture whose array ends inside its palette lacks the rest of the palette as
// well as the pixels.
TEST(LvglFindings, APaletteCutShortCountsInTheMissingBytes) {
  const std::string text = "uint8_t m[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };\nconst lv_image_dsc_t p = { .header = { "
                           ".cf = LV_COLOR_FORMAT_I8, .w = 2, .h = 1, .stride = 2 }, .data_size = sizeof(m), .data = m };";
  ForeignReader reader;
  const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].problem, ForeignProblem::DataShort);
  EXPECT_EQ(r.findings[0].count, 256u * 4 + 2 - 10);
}

TEST(LvglFindings, StatedSizesAndFormatsThatDisagree) {
  const FindingCase cases[] = {
      {"v9 data size", V9("L8", "3", "7"), ForeignProblem::SizeMismatch, "7 statt 6 Bytes", true},
      {"v9 stride too small", V9("RGB565", "4", "sizeof(m)"), ForeignProblem::SizeMismatch,
       "Zeilenabstand 4 statt mindestens 6 Bytes", true},
      {"v9 unknown format", V9("NEMA_TSC4", "3", "6"), ForeignProblem::UnknownFormat, "NEMA_TSC4", false},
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
      {"v8 true colour without a 32- or 16-bit block", "uint8_t m[] = {\n#if LV_COLOR_DEPTH == 8\n1\n#endif\n};\nconst lv_img_dsc_t p = "
                                                       "{ .header.cf = LV_IMG_CF_TRUE_COLOR, .header.w = 1, .header.h = 1, .data = m };",
       ForeignProblem::UnknownFormat, "CF_TRUE_COLOR ohne 32- oder 16-Bit-Block", false},
      {"v9 RGB565 without a 16-bit block", "uint8_t m[] = {\n#if LV_COLOR_DEPTH == 32\n1,2,3,4\n#else\n5,6\n#endif\n};\n"
                                           "const lv_image_dsc_t p = { .header = { .cf = LV_COLOR_FORMAT_RGB565, .w = 1, .h = 1 }, .data = m };",
       ForeignProblem::UnknownFormat, "RGB565 ohne 16-Bit-Block", false},
  };
  for (const FindingCase& c : cases) ExpectFinding(c);
}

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
    ReadText(std::string("uint8_t m[] = { 0 };\nconst lv_image_dsc_t p = { .header = { .cf = LV_COLOR_FORMAT_ARGB8888, ") + c.size +
                 " }, .data_size = sizeof(m), .data = m };",
             r);
    ASSERT_EQ(r.pictures.size(), 1u) << c.size;
    EXPECT_EQ(r.pictures[0].refusal, c.refusal);
  }
}


// ---- Colour-depth blocks ----

TEST(LvglDepthBlocks, ConditionsNameTheirDepthAndByteOrder) {
  struct Case {
    const char* condition;
    std::uint32_t depth;
    bool swapped;
    bool swapNamed;
  };
  const Case cases[] = {
      {"LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8", 8, false, false},
      {"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0", 16, false, true},
      {"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0", 16, true, true},
      {"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 1", 16, true, true},
      {"LV_COLOR_DEPTH == 16 && !LV_COLOR_16_SWAP", 16, false, true},
      {"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP", 16, true, true},
      {"LV_COLOR_16_SWAP == 0", 16, false, true},
      {"LV_COLOR_DEPTH == 16", 16, false, false},
      {"LV_COLOR_DEPTH==32", 32, false, false},
      {"LV_COLOR_DEPTH == 24", 24, false, false},
      {"LV_COLOR_DEPTH != 16", 0, false, false},
      {"LV_COLOR_DEPTH == 12", 0, false, false},
      {"else", 0, false, false},
  };
  for (const Case& c : cases) {
    const DepthBlock b = DepthOfCondition(c.condition);
    EXPECT_EQ(b.depth, c.depth) << c.condition;
    EXPECT_EQ(b.swapped, c.swapped) << c.condition;
    EXPECT_EQ(b.swapNamed, c.swapNamed) << c.condition;
  }
}

// LVGL writes a handful of blocks; an array of many is no map of depths, and the reading
// of its conditions stays bounded for each of the descriptors that name it.
TEST(LvglDepthBlocks, AnArrayOfMoreBlocksThanLvglWritesIsNoMapOfDepths) {
  CArray array;
  array.blocks.assign(17, CArray::Block{"LV_COLOR_DEPTH == 32", 0, 0, 1});
  EXPECT_FALSE(HasDepthBlocks(array));
  EXPECT_FALSE(ChooseDepthBlock(array, std::vector<std::uint32_t>{32}));
  array.blocks.resize(16);
  EXPECT_TRUE(HasDepthBlocks(array));
  EXPECT_TRUE(ChooseDepthBlock(array, std::vector<std::uint32_t>{32}));
}

// One #if block of a map: its condition and its bytes.
struct MapBlock {
  const char* condition;
  const char* bytes;
};

std::string Map(std::initializer_list<MapBlock> blocks) {
  std::string text = "const uint8_t m[] = {\n";
  for (const MapBlock& b : blocks) text += std::string("#if ") + b.condition + "\n  " + b.bytes + ",\n#endif\n";
  return text + "};\n";
}

// A 2 x 1 picture, different in every block: 8 bits red, red; 16 bits green, blue; 16 bits
// swapped red, red; 32 bits grey, white (with alpha: half-transparent red, blue).
constexpr MapBlock k8{"LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8", "0xe0, 0xe0"};
constexpr MapBlock k16{"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0", "0xe0, 0x07, 0x1f, 0x00"};
constexpr MapBlock k16Swapped{"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0", "0xf8, 0x00, 0xf8, 0x00"};
constexpr MapBlock k32{"LV_COLOR_DEPTH == 32", "0x80, 0x80, 0x80, 0xff, 0xff, 0xff, 0xff, 0xff"};
constexpr MapBlock k16Alpha{"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0", "0xe0, 0x07, 0xff, 0x1f, 0x00, 0xff"};
constexpr MapBlock k32Alpha{"LV_COLOR_DEPTH == 32", "0x00, 0x00, 0xff, 0x80, 0xff, 0x00, 0x00, 0xff"};

std::string V8(std::initializer_list<MapBlock> blocks, const char* cf = "TRUE_COLOR") {
  return Map(blocks) + "const lv_img_dsc_t p = { .header.cf = LV_IMG_CF_" + cf +
         ", .header.w = 2, .header.h = 1, .data_size = 2 * LV_COLOR_SIZE / 8, .data = m };\n";
}

std::string V9(std::initializer_list<MapBlock> blocks, const char* cf, const char* stride = "") {
  return Map(blocks) + "const lv_image_dsc_t p = { .header = { .cf = LV_COLOR_FORMAT_" + cf + ", .w = 2, .h = 1" + stride +
         " }, .data_size = sizeof(m), .data = m };\n";
}

const ForeignResult& ReadAndDecode(ForeignReader& reader, const std::string& text) {
  return reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
}

TEST(LvglDepthBlocks, APictureIsReadFromTheOneBlockThatFitsItsFormat) {
  struct Case {
    const char* name;
    std::string text;
    const char* block;
    const char* pixels;
    std::vector<std::uint32_t> argb;
  };
  const std::vector<std::uint32_t> grey{0xFF808080, 0xFFFFFFFF};
  const std::vector<std::uint32_t> greenBlue{0xFF00FC00, 0xFF0000F8};
  const Case cases[] = {
      {"v8 true colour: the 32-bit block of four", V8({k8, k16, k16Swapped, k32}), k32.condition, "bgr0", grey},
      {"v8 true colour: the 16-bit block without 32", V8({k8, k16Swapped, k16}), k16.condition, "rgb565le", greenBlue},
      {"v8 true colour: only swapped bytes", V8({k8, k16Swapped}), k16Swapped.condition, "rgb565be", {0xFFF80000, 0xFFF80000}},
      {"v8 true colour with alpha", V8({k16Alpha, k32Alpha}, "TRUE_COLOR_ALPHA"), k32.condition, "bgra",
       {0x80FF0000, 0xFF0000FF}},
      {"v8 true colour with alpha, 16 bits", V8({k8, k16Alpha}, "TRUE_COLOR_ALPHA"), k16.condition, "lvgl-argb8565",
       {0xFF00FC00, 0xFF0000F8}},
      {"v9 native: the deepest", V9({k16, k32}, "NATIVE"), k32.condition, "bgr0", grey},
      {"v9 native: the one its stride fits", V9({k16, k32}, "NATIVE", ", .stride = 4"), k16.condition, "rgb565le", greenBlue},
      {"v9 ARGB8888", V9({k16, k32}, "ARGB8888"), k32.condition, "bgra", grey},
      {"v9 RGB565", V9({k32, k16, k8}, "RGB565"), k16.condition, "rgb565le", greenBlue},
      // Palette and indexes from the same block: blue and white from the 32-bit one.
      {"v9 I1", V9({{"LV_COLOR_DEPTH == 16", "0x00, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff, 0x40"},
                    {"LV_COLOR_DEPTH == 32", "0xff, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0x80"}},
                   "I1"),
       "LV_COLOR_DEPTH == 32", "lvgl-i1", {0xFFFFFFFF, 0xFF0000FF}},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    const ForeignResult& r = ReadAndDecode(reader, c.text);
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_TRUE(r.findings.empty()) << c.name << ": " << r.findings[0].detail;
    EXPECT_EQ(r.description.block, c.block) << c.name;
    EXPECT_EQ(r.description.pixels, c.pixels) << c.name;
    EXPECT_EQ(r.picture.argb, c.argb) << c.name;
  }
}

// Sixteen bits whose block does not settle LV_COLOR_16_SWAP leave the byte order open, as
// they do without blocks.
TEST(LvglDepthBlocks, ABlockWithoutTheSwapSettingLeavesTheByteOrderOpen) {
  for (const char* condition : {"LV_COLOR_DEPTH == 16", "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0"}) {
    Read r;
    ReadText(V8({k8, {condition, "0xe0, 0x07, 0x1f, 0x00"}}), r);
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(r.pictures[0].block, condition);
    EXPECT_EQ(r.pictures[0].openOrder, std::string_view(condition).find("SWAP") == std::string_view::npos ? OpenOrder::Bytes : OpenOrder::None)
        << condition;
  }
}

// The converter's four blocks of one picture, each block a different one: the 32-bit one
// shows, and the stated size in pixels holds for it.
TEST(LvglDepthBlocks, TheConvertersFourBlocksShowTheDeepest) {
  const std::string text = bq::test::ReadAll(kFixtures / "lvgl-v8/depths2x2.c");
  ForeignReader reader;
  const ForeignResult& r = ReadAndDecode(reader, text);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(r.description.block, "LV_COLOR_DEPTH == 32");
  EXPECT_EQ(r.picture.argb, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFFFF00}));
  EXPECT_FALSE(r.picture.hasAlpha);
}

// A data size in bytes written for one depth holds for the map of all of them.
TEST(LvglDepthBlocks, AStatedDataSizeOfAnyDepthsBlockFits) {
  Read r;
  ReadText(Map({k8, k16, k32}) + "const lv_img_dsc_t p = { .header.cf = LV_IMG_CF_TRUE_COLOR, .header.w = 2, .header.h = 1, "
                                 ".data_size = 4, .data = m };\n",
           r);
  ASSERT_EQ(r.pictures.size(), 1u);
  EXPECT_EQ(r.pictures[0].pixels, "bgr0");
  EXPECT_TRUE(r.pictures[0].findings.empty());
}

// ---- LVGL 9's other colour formats ----

TEST(LvglV9Formats, EveryColourFormatWithAlphaReadsItsOwnBits) {
  struct Case {
    const char* cf;
    const char* bytes;
    const char* pixels;
    std::vector<std::uint32_t> argb;
    std::vector<std::uint32_t> stored;
  };
  const Case cases[] = {
      // L 0x40 at alpha 0x80; L 0xFF opaque; L 0x12 transparent.
      {"AL88", "0x40, 0x80, 0xff, 0xff, 0x12, 0x00", "ya8", {0x80404040, 0xFFFFFFFF, 0x00121212}, {0x8040, 0xFFFF, 0x0012}},
      // A1 R5 G5 B5, little-endian: opaque red 0xFC00; transparent 5-bit blue 0x001F; opaque
      // grey 0x8000 | 0x10 << 10 | 0x10 << 5 | 0x10.
      {"ARGB1555", "0x00, 0xfc, 0x1f, 0x00, 0x10, 0xc2", "lvgl-argb1555", {0xFFF80000, 0x000000F8, 0xFF808080},
       {0xFC00, 0x001F, 0xC210}},
      // A4 R4 G4 B4, little-endian: 0xF00F opaque blue; 0x8421 at alpha 0x88; 0x0FFF transparent white.
      {"ARGB4444", "0x0f, 0xf0, 0x21, 0x84, 0xff, 0x0f", "lvgl-argb4444", {0xFF0000FF, 0x88442211, 0x00FFFFFF},
       {0xF00F, 0x8421, 0x0FFF}},
      // A2 R2 G2 B2: 0xF0 opaque red; 0x9B (alpha 2, red 1, green 2, blue 3); 0x3F transparent white.
      {"ARGB2222", "0xf0, 0x9b, 0x3f", "lvgl-argb2222", {0xFFFF0000, 0xAA55AAFF, 0x00FFFFFF}, {0xF0, 0x9B, 0x3F}},
      // B, G, R, A multiplied by A: red 0x80 at alpha 0x80 is red 0xFF; 0x40 at 0x80 is 0x80;
      // a transparent pixel is black; an opaque one as it is.
      {"ARGB8888_PREMULTIPLIED", "0x00, 0x40, 0x80, 0x80, 0x11, 0x22, 0x33, 0x00, 0x01, 0x02, 0x03, 0xff",
       "lvgl-argb8888-premultiplied", {0x80FF8000, 0x00000000, 0xFF030201}, {0x00408080, 0x11223300, 0x010203FF}},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    const std::string text = std::string("uint8_t m[] = { ") + c.bytes + " };\nconst lv_image_dsc_t p = { .header = { .cf = " +
                             "LV_COLOR_FORMAT_" + c.cf + ", .w = 3, .h = 1 }, .data_size = sizeof(m), .data = m };\n";
    const ForeignResult& r = ReadAndDecode(reader, text);
    ASSERT_EQ(r.error, "") << c.cf;
    EXPECT_TRUE(r.findings.empty()) << c.cf << ": " << r.findings[0].detail;
    EXPECT_EQ(r.description.pixels, c.pixels) << c.cf;
    EXPECT_TRUE(r.picture.hasAlpha) << c.cf;
    EXPECT_EQ(r.picture.argb, c.argb) << c.cf;
    EXPECT_EQ(r.picture.stored, c.stored) << c.cf;
  }
}

// ARGB8888 flagged as premultiplied reads as the premultiplied format.
TEST(LvglV9Formats, ThePremultipliedFlagDividesTheColoursBack) {
  ForeignReader reader;
  const ForeignResult& r = ReadAndDecode(reader, "uint8_t m[] = { 0x00, 0x40, 0x80, 0x80 };\nconst lv_image_dsc_t p = { "
                                                 ".header = { .cf = LV_COLOR_FORMAT_ARGB8888, .flags = LV_IMAGE_FLAGS_PREMULTIPLIED, "
                                                 ".w = 1, .h = 1 }, .data = m };\n");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.picture.argb, std::vector<std::uint32_t>{0x80FF8000});
}

// The whole-row loops and the pixel-by-pixel reading agree on the new formats.
TEST(LvglV9Formats, RowsAndSinglePixelsAgree) {
  for (const char* name : {"lvgl-argb1555", "lvgl-argb4444", "lvgl-argb2222", "lvgl-argb8888-premultiplied"}) {
    const std::optional<PixelFormat> f = FindPixelFormat(name);
    ASSERT_TRUE(f) << name;
    Description d;
    d.width = 256;
    d.height = 2;
    std::vector<std::uint8_t> bytes(PictureBytes(*f, d));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    DecodedPicture rows, single;
    DecodePixels(bytes, *f, d, rows);
    DecodePixelsOneByOne(bytes, *f, d, single);
    EXPECT_EQ(rows.argb, single.argb) << name;
    EXPECT_EQ(rows.stored, single.stored) << name;
  }
}

TEST(LvglV9Formats, YuvFormatsAreRefusedByName) {
  ForeignReader reader;
  for (const char* cf : {"I420", "I422", "I444", "I400", "NV21", "NV12", "YUY2", "UYVY"}) {
    const std::string text = std::string("uint8_t m[] = { 1, 2, 3, 4, 5, 6, 7, 8 };\nconst lv_image_dsc_t p = { .header = { ") +
                             ".cf = LV_COLOR_FORMAT_" + cf + ", .w = 2, .h = 2 }, .data = m };\n";
    const ForeignResult& r = ReadAndDecode(reader, text);
    EXPECT_EQ(r.error, std::string("YUV-Farbformat ") + cf + " wird hier nicht gelesen");
    EXPECT_TRUE(r.findings.empty()) << cf << ": " << r.findings[0].detail;
    EXPECT_EQ(r.picture.width, 0u) << cf;
  }
}

}  // namespace
}  // namespace bq::foreign::test
