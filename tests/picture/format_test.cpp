// The shared facts of the file format: the format word both ways and the size test that
// the reader's check, the drawing, render and encode all apply.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "PictureFormat.h"

namespace bq {
namespace {

TEST(Format, CodedFormatWordUnpacksToItsParameters) {
  for (int bits = 1; bits <= 8; ++bits) {
    for (const int colorCount : {0, 1, (1 << bits) - 1}) {
      const CodeParameters p = CodeParametersOf(CodedFormat(bits, colorCount));
      EXPECT_EQ(p.CodeBits, bits);
      EXPECT_EQ(p.ColorCount, colorCount);
      EXPECT_EQ(p.CodeMask, (1u << bits) - 1u);
    }
  }
  EXPECT_EQ(CodedFormat(4, 2), 0x0402);
  // A header asking for 32 or more bits: the mask's shift is taken modulo 32.
  EXPECT_EQ(CodeParametersOf(0x2000).CodeMask, 0u);
  EXPECT_EQ(CodeParametersOf(0x2100).CodeMask, 1u);
}

struct SizeCase {
  std::int64_t width, height;
  DrawSize size;
  std::string message;
};

TEST(Format, DrawSizeAndItsMessage) {
  const SizeCase cases[] = {
      {1, 1, DrawSize::Fits, ""},
      {4096, 4096, DrawSize::Fits, ""},
      {65535, 256, DrawSize::Fits, ""},
      {0, 5, DrawSize::NoPixels, "Bild ohne Pixel: 0 x 5"},
      {7, 0, DrawSize::NoPixels, "Bild ohne Pixel: 7 x 0"},
      {-1, 3, DrawSize::NoPixels, "Bild ohne Pixel: -1 x 3"},
      {4097, 4096, DrawSize::TooLarge, "Bild zu groß zum Darstellen: 4097 x 4096"},
      {65535, 65535, DrawSize::TooLarge, "Bild zu groß zum Darstellen: 65535 x 65535"},
      {65536, 1, DrawSize::TooLarge, "Bild zu groß zum Darstellen: 65536 x 1"},
      {INT64_MAX, INT64_MAX, DrawSize::TooLarge, "Bild zu groß zum Darstellen: 9223372036854775807 x 9223372036854775807"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(DrawSizeOf(c.width, c.height), c.size);
    EXPECT_EQ(DrawSizeMessage(c.width, c.height), c.message);
  }
}

}  // namespace
}  // namespace bq
