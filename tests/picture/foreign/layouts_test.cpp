// What no layout may take: the native format, whatever else its file says, and arrays
// that state nothing (ffmpeg + xxd), which are left to the guess.
#include "LayoutTest.h"

namespace bq::foreign::test {
namespace {

namespace fs = std::filesystem;

TEST(Unclaimed, NativeFilesAndArraysThatStateNothing) {
  std::vector<fs::path> files;
  for (const char* dir : {"examples", "tests/fixtures"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(BQ_SOURCE_DIR) / dir)) {
      if (entry.is_regular_file() && entry.path().extension() == ".c") files.push_back(entry.path());
    }
  }
  files.push_back(kFixtures / "xxd/t5x3_rgb565le.c");
  files.push_back(kFixtures / "xxd/m10x3_monob.c");
  ASSERT_GE(files.size(), 10u);
  for (const fs::path& file : files) {
    Read r;
    ReadFile(file, r);
    EXPECT_TRUE(r.ok) << file;
    EXPECT_TRUE(r.pictures.empty()) << file << " taken as " << LayoutName(r.pictures[0].layout);
  }
  // xxd's bytes are read exactly, for the guess.
  Read r;
  ReadFile(kFixtures / "xxd/t5x3_rgb565le.c", r);
  ASSERT_EQ(r.facts.arrays.size(), 1u);
  EXPECT_EQ(r.facts.arrays[0].name, "t5x3_rgb565le_raw");
  ASSERT_EQ(r.facts.arrays[0].bytes.size(), 30u);
  EXPECT_EQ(r.facts.arrays[0].bytes[1], 0xF8);
  ASSERT_NE(r.facts.Scalar("t5x3_rgb565le_raw_len"), nullptr);
  EXPECT_EQ(r.facts.Scalar("t5x3_rgb565le_raw_len")->value.number, 30);
}

TEST(Unclaimed, ANativeArrayIsNotTakenEvenWhereAForeignStatementFitsIt) {
  // A native 2 x 2 picture of 8 words beside a stated 4 x 2 size, which a 16-bit layout
  // would take.
  Read r;
  ReadText("// 4 x 2 Pixel\n#define BILD_WIDTH 4\n#define BILD_HEIGHT 2\nconst unsigned short bild[] = {0x0401, // Format\n"
           "0x0000, 2, 2,\n// Palette\n1,\n0xFFFF,\n// Palettenende\n0x0000, 0x0000 };\n",
           r);
  std::vector<Description> all;
  RecogniseTft(r.facts, all);
  EXPECT_EQ(all.size(), 1u);
  EXPECT_TRUE(r.pictures.empty());
}

TEST(Unclaimed, DescriptorsWithoutTheirData) {
  const char* texts[] = {
      "const lv_img_dsc_t p = { .header.cf = LV_IMG_CF_TRUE_COLOR, .header.w = 1, .header.h = 1, .data = elsewhere };",
      "uint8_t m[] = { 1 };\nconst lv_image_dsc_t p = { .header = { .cf = LV_COLOR_FORMAT_L8, .w = 1 }, .data = m };",
      "#define x_width 8\nstatic char x_bits[] = { 0xff };",
      "static char *x[] = {\"1 1 2 1\", \"a c red\"};",
      "static unsigned int width = 1;\nstatic char *header_data = \"!!!!\";",
      "#define G_WIDTH (1)\n#define G_HEIGHT (1)\nstatic const unsigned char G_pixel_data[4] = (\"abc\");",
  };
  for (const char* text : texts) {
    Read r;
    ReadText(text, r);
    EXPECT_TRUE(r.pictures.empty()) << text;
  }
}

}  // namespace
}  // namespace bq::foreign::test
