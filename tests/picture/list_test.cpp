#include <gtest/gtest.h>

#include <memory>

#include "PixelList.h"

namespace bq {
namespace {

class PixelListing : public ::testing::Test {
 protected:
  void Plain(std::uint16_t width, std::uint16_t height, std::initializer_list<std::uint16_t> words) {
    s->Format = 0;
    s->PicWidth = width;
    s->PicHeight = height;
    std::size_t i = 0;
    for (std::uint16_t w : words) {
      s->PixelBytes[i++] = static_cast<std::uint8_t>(w & 0xFF);
      s->PixelBytes[i++] = static_cast<std::uint8_t>(w >> 8);
    }
  }
  // 8-bit codes; palette entry i holds colour word i + 1.
  void Coded(std::uint16_t width, std::uint16_t height, int colorCount, std::initializer_list<std::uint8_t> codes) {
    s->Format = static_cast<std::uint16_t>(0x0800 | colorCount);
    SetCodeParameters(*s);
    s->PicWidth = width;
    s->PicHeight = height;
    for (std::size_t i = 0; i < kPaletteSize; ++i) s->Palette[i] = Color16ToEntry(static_cast<Color16>(i + 1));
    std::size_t i = 0;
    for (std::uint8_t c : codes) s->PixelBytes[i++] = c;
  }
  bool ZeroFrom(std::size_t from) const {
    for (std::size_t i = from; i < kPixelListCapacity; ++i) {
      if (!(s->PixelList[i] == PixelEntry{})) return false;
    }
    return true;
  }

  std::unique_ptr<PictureState> s = std::make_unique<PictureState>();
};

TEST_F(PixelListing, PlainPictureInRowOrderWithKeyMarks) {
  Plain(3, 2, {0x0000, 0x001F, 0x0000, 0x07E0, 0x001F, 0xFFFF});
  s->KeyColor = 0x001F;
  ASSERT_EQ(ListPixels(*s), 6);
  const PixelEntry expected[] = {
      {0x0000, 0, 0, 0, 0}, {0x001F, 1, 0, 0, 2}, {0x0000, 2, 0, 0, 0},
      {0x07E0, 0, 1, 0, 0}, {0x001F, 1, 1, 0, 2}, {0xFFFF, 2, 1, 0, 0},
  };
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(s->PixelList[k], expected[k]) << k;
  EXPECT_TRUE(ZeroFrom(6));

  // A key colour of 0 marks nothing, black pixels included.
  s->KeyColor = 0;
  ListPixels(*s);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(s->PixelList[k].Flags, 0) << k;
}

TEST_F(PixelListing, PalettedPictureKeepsTheIndexThroughRuns) {
  // index 5, a run of 3 (code 18 with ColorCount 16), index 2
  Coded(5, 1, 16, {5, 18, 2});
  s->KeyColor = 6;  // the colour word of entry 5
  ASSERT_EQ(ListPixels(*s), 5);
  const PixelEntry expected[] = {
      {6, 0, 0, 5, 3}, {6, 1, 0, 5, 3}, {6, 2, 0, 5, 3}, {6, 3, 0, 5, 3}, {3, 4, 0, 2, 1},
  };
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(s->PixelList[k], expected[k]) << k;
}

TEST_F(PixelListing, SmallerOrEmptyPictureClearsTheRest) {
  Plain(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  ASSERT_EQ(ListPixels(*s), 16);
  Plain(2, 1, {7, 8});
  ASSERT_EQ(ListPixels(*s), 2);
  EXPECT_EQ(s->PixelList[1], (PixelEntry{8, 1, 0, 0, 0}));
  EXPECT_TRUE(ZeroFrom(2));
  // The same listing twice gives the same entries.
  ListPixels(*s);
  EXPECT_EQ(s->PixelList[1], (PixelEntry{8, 1, 0, 0, 0}));

  Coded(0, 7, 16, {5});
  EXPECT_EQ(ListPixels(*s), 0);
  EXPECT_TRUE(ZeroFrom(0));
  EXPECT_EQ(s->ReadPos, 0u);  // no pixel, so nothing was read
}

TEST_F(PixelListing, HugePictureListsWhatTheListHolds) {
  // 65535 x 65535 with 1-bit codes: the listing stops at the capacity of the list.
  Coded(65535, 65535, 1, {});
  s->Format = 0x0101;
  SetCodeParameters(*s);
  ASSERT_EQ(ListPixels(*s), static_cast<std::int32_t>(kPixelListCapacity));
  const PixelEntry& last = s->PixelList[kPixelListCapacity - 1];
  EXPECT_EQ(last.X, static_cast<std::int32_t>((kPixelListCapacity - 1) % 65535));
  EXPECT_EQ(last.Y, static_cast<std::int32_t>((kPixelListCapacity - 1) / 65535));

  // Plain pixels beyond the stored words list colour word 0.
  Plain(2048, 1024, {});
  s->PixelBytes[kPixelBytesCapacity - 2] = 0x34;
  s->PixelBytes[kPixelBytesCapacity - 1] = 0x12;
  ASSERT_EQ(ListPixels(*s), 2048 * 1024);
  EXPECT_EQ(s->PixelList[1'048'576].Color, 0x1234);
  EXPECT_EQ(s->PixelList[1'048'577].Color, 0);
}

// The row text that the viewer's list and the CLI's list both show.
TEST(RowText, PositionThenIndexOrKeyMark) {
  const struct {
    PixelEntry e;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0}, "0:0 = 0"},
      {{0x001F, 12, 3, 7, 1}, "12:3 = 7"},
      {{0x001F, 12, 3, 5, 3}, "12:3 = H"},  // the key mark, not the index
      {{0xF81F, 319, 239, 0, 2}, "319:239 = H"},
      {{0, 65534, 65534, 255, 1}, "65534:65534 = 255"},
      {{0, -2147483647 - 1, -2147483647 - 1, 255, 0}, "-2147483648:-2147483648 = 255"},  // any entry fits
  };
  for (const auto& c : cases) EXPECT_EQ(RowText(c.e).View(), c.text);
}

}  // namespace
}  // namespace bq
