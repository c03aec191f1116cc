// A width given without a height: the height follows from the layout's own rule (the
// decompressed size, the alpha plane, pages of 8 rows), so that an intact picture given its
// true width reads as its stated size does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "LayoutTest.h"
#include "foreign/ReadForeign.h"

namespace bq::foreign::test {
namespace {

// The whole file as bytes, opened in binary so nothing is translated. A missing file gives an
// empty string.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A byte view over the string's storage, valid only while that string lives.
std::span<const std::byte> Bytes(const std::string& text) { return std::as_bytes(std::span<const char>(text.data(), text.size())); }

// Each fixture is read first with no options, where it must read cleanly at its stated size. It is
// then decoded again with only its width given, and the height derived by its layout must match,
// with the same pixels and no findings.
TEST(GivenWidth, AnIntactPictureReadsAsItsStatedSize) {
  const char* const files[] = {
      "lvgl-v9/r16x2_RGB565_LZ4.c", "lvgl-v9/r16x2_RGB565_RLE.c",           "lvgl-v9/t5x3a_RGB565A8.c",
      "lvgl-v8/t5x3a_565a8.c",      "gimp-c/r16x2_rle.c",                   "lcd-image-converter/r16x2_565_rle.c",
      "lvgl-v9/t5x3_I4.c",          "lcd-image-converter/r16x2_g8_rle_8.c", "xpm/t5x3a.xpm",
      "gimp-h/t5x3.h",
  };
  ForeignReader reader;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string text = FileText(kFixtures / file);
    const ForeignResult& stated = reader.Read(Bytes(text), {});
    ASSERT_EQ(stated.error, "");
    ASSERT_TRUE(stated.findings.empty());
    // Copied out before Decode is called on the same reader.
    const std::vector<std::uint32_t> argb = stated.picture.argb;
    const std::uint32_t width = stated.description.width;
    const std::uint32_t height = stated.description.height;
    ReadOptions given;
    given.width = width;
    // Decode takes no bytes, so it works on the text of the previous Read, here with only the
    // width set.
    const ForeignResult& r = reader.Decode(given);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.description.height, height);
    EXPECT_TRUE(r.findings.empty()) << (r.findings.empty() ? "" : FindingMessage(r.findings[0]));
    EXPECT_EQ(r.picture.argb, argb);
  }
}

// Eight bytes of mono-pages at width 4 hold two pages of 4 columns, and each page is 8 rows high,
// which gives a height of 16.
TEST(GivenWidth, PagesOfEightRowsGiveEightRowsEach) {
  const std::string text = "unsigned char pages[] = { 1, 2, 3, 4, 5, 6, 7, 8 };\n";
  ReadOptions given;
  given.pixels = "mono-pages";
  given.width = 4;
  ForeignReader reader;
  const ForeignResult& r = reader.Read(Bytes(text), given);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.description.height, 16u);
  EXPECT_TRUE(r.findings.empty());
}

// With no width given, 2,500,000 bytes at one bit per pixel are 20,000,000 pixels. This is over
// the 16,777,216 limit, so the error says too many pixels, not too few bytes.
TEST(GivenWidth, BytesForTooManyPixelsAreNotCalledTooFew) {
  // 2.5 MB of 1-bit pixels: 20 million, beyond what is drawn.
  std::string text = "unsigned char big[] = {";
  // Two characters ("0,") per byte plus room for the declaration.
  text.reserve(2'500'000 * 2 + 64);
  for (int i = 0; i < 2'500'000; ++i) text += "0,";
  text += "};\n";
  ReadOptions given;
  given.pixels = "monob";
  ForeignReader reader;
  const ForeignResult& r = reader.Read(Bytes(text), given);
  EXPECT_EQ(r.error, "Das Array big hat zu viele Pixel für ein Bild: 20000000 (höchstens 16777216)");
}

}  // namespace
}  // namespace bq::foreign::test
