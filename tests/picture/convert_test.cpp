/*
 * Checks the conversions between 16-bit colour words, four-byte palette entries and packed RGB
 * values. It covers worked values in both directions, cut low bits and an ignored top byte, a
 * round trip of every word, and the swap into opaque $AARRGGBB pixels.
 */
#include <gtest/gtest.h>

#include "Convert.h"

namespace bq {
namespace {

struct WorkedColour {
  Color16 word;
  ColorEntry entry;
  Rgb rgb;
};

TEST(Convert, WorkedValuesGoBothWays) {
  // Worked example: 0x1234 has red bits 20, green bits 17 and blue bits 2. Shifted up by 3, 2 and
  // 3 these give the entry {160, 68, 16}, which packs red in the low byte as 0x1044A0.
  const WorkedColour cases[] = {
      {0x0000, {0, 0, 0, 0}, 0x000000},     {0x001F, {248, 0, 0, 0}, 0x0000F8},
      {0x07E0, {0, 252, 0, 0}, 0x00FC00},   {0xF800, {0, 0, 248, 0}, 0xF80000},
      {0x1234, {160, 68, 16, 0}, 0x1044A0}, {0x8410, {128, 128, 128, 0}, 0x808080},
      {0xFFFF, {248, 252, 248, 0}, 0xF8FCF8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Color16ToEntry(c.word), c.entry);
    EXPECT_EQ(EntryToColor(c.entry), c.rgb);
    EXPECT_EQ(RgbTo16(c.rgb), c.word);
    EXPECT_EQ(ColorTo16(c.entry), c.word);
  }
}

TEST(Convert, DroppedBitsAreCutAndTopByteIgnored) {
  EXPECT_EQ(RgbTo16(0xFFFFFFu), 0xFFFF);
  EXPECT_EQ(RgbTo16(0x0000FFu), 0x001F);
  EXPECT_EQ(RgbTo16(0xFF0000u), 0xF800);
  EXPECT_EQ(RgbTo16(0xC0C0C0u), 0xC618);
  EXPECT_EQ(RgbTo16(0x000007u), 0x0000);  // 7 and 0 both give red 0
  // The top byte 0x12 is dropped. 0x78 >> 3 = 15, 0x56 >> 2 = 21 and 0x34 >> 3 = 6, which pack as
  // 0x3000 | 0x2A0 | 0xF.
  EXPECT_EQ(RgbTo16(0x12345678u), 0x32AF);
  EXPECT_EQ(EntryToColor(ColorEntry{1, 2, 3, 99}), EntryToColor(ColorEntry{1, 2, 3, 0}));
}

TEST(Convert, EveryColourWordSurvivesTheRoundTrip) {
  for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
    const auto word = static_cast<Color16>(w);
    ASSERT_EQ(ColorTo16(Color16ToEntry(word)), word);
    ASSERT_EQ(RgbTo16(EntryToColor(Color16ToEntry(word))), word);
  }
}

// The pixel of a 32-bit image as drawn and written: $AARRGGBB, opaque.
TEST(Convert, ArgbPixelSwapsRedAndBlueAndIsOpaque) {
  EXPECT_EQ(ToArgb(0x0000F8u), 0xFFF80000u);  // red
  EXPECT_EQ(ToArgb(0x00FC00u), 0xFF00FC00u);  // green
  EXPECT_EQ(ToArgb(0xF80000u), 0xFF0000F8u);  // blue
  EXPECT_EQ(ToArgb(0x123456u), 0xFF563412u);
  EXPECT_EQ(FromArgb(0xFF563412u), 0x123456u);
  EXPECT_EQ(FromArgb(0x00563412u), 0x123456u);  // alpha plays no part
}

}  // namespace
}  // namespace bq
