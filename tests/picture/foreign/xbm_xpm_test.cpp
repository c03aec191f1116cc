// XBM and XPM, as ImageMagick writes them, and the X10 form of XBM.
#include "LayoutTest.h"

namespace bq::foreign::test {
namespace {

using L = Layout;

class XFiles : public ::testing::TestWithParam<Expected> {};

TEST_P(XFiles, AreDescribedExactlyAsTheirTextStatesThem) { ExpectDescribed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    XbmXpm, XFiles,
    ::testing::Values(Expected{"xbm/m10x3.xbm", L::Xbm, "m10x3_bits", "monow-lsb", "X11", 10, 3},
                      Expected{"xbm/m13x3.xbm", L::Xbm, "m13x3_bits", "monow-lsb", "X11", 13, 3},
                      Expected{"xbm/m13x3_x10.xbm", L::Xbm, "m13x3_bits", "monow-lsb", "X10", 13, 3, 0, 2},
                      Expected{"xpm/t5x3.xpm", L::Xpm, "t5x3", "xpm", "XPM", 5, 3, 0, 1, 16, -1, 0, 15},
                      Expected{"xpm/t5x3a.xpm", L::Xpm, "t5x3a", "xpm", "XPM", 5, 3, 0, 1, 11, -1, 0, 10}));

TEST(Xbm, BothFormsHoldTheSameBits) {
  Read x11, x10;
  ReadFile(kFixtures / "xbm/m13x3.xbm", x11);
  ReadFile(kFixtures / "xbm/m13x3_x10.xbm", x10);
  ASSERT_EQ(x11.facts.arrays.size(), 1u);
  ASSERT_EQ(x10.facts.arrays.size(), 1u);
  EXPECT_EQ(x11.facts.arrays[0].bytes, x10.facts.arrays[0].bytes);
}

TEST(Xpm, ColoursByNameNumberAndNone) {
  ExpectPaletteStart("xpm/t5x3a.xpm", {0xFF000000, 0xFF010203, 0xFF123456, 0xFFFF0000, 0xFF00FF00, 0xFFFF8000, 0xFFFFFF00,
                                       0xFF0080FF, 0xFF00FFFF, 0x00000000});
  Read r;
  ReadText("static char *x[] = {\"6 1 6 1\", \"a c #FFF\", \"b c #000000000000\", \"c s mask c none\", \"d g grey50\", "
           "\"e c light blue\", \"f m white c Gray100\", \"abcdef\"};",
           r);
  ASSERT_EQ(r.pictures.size(), 1u);
  EXPECT_EQ(r.pictures[0].palette,
            (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000, 0x00000000, 0xFF808080, 0xFFADD8E6, 0xFFFFFFFF}));
  EXPECT_TRUE(r.pictures[0].findings.empty());
}

TEST(Xpm, PixelsAreIndexesOfTheirColourLines) {
  Read r;
  ReadFile(kFixtures / "xpm/t5x3a.xpm", r);
  ASSERT_EQ(r.pictures.size(), 1u);
  std::vector<std::uint32_t> indexes;
  const CArray* array = r.facts.Array("t5x3a");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(XpmIndexes(*array, r.pictures[0], indexes), 0u);
  // "oO%%." "@$%%X" "+#%%."
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{3, 4, 9, 9, 1, 6, 8, 9, 9, 2, 5, 7, 9, 9, 1}));

  // Two characters per pixel, a key of no line, a row too short and a row missing.
  ReadText("static char *x[] = {\"3 3 2 2\", \"aa c #FFFFFF\", \"bb c None\", \"aabbaa\", \"aazz\"};", r);
  ASSERT_EQ(r.pictures.size(), 1u);
  EXPECT_EQ(XpmIndexes(r.facts.arrays[0], r.pictures[0], indexes), 4u);
  constexpr std::uint32_t N = kXpmNoColour;
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 0, 0, N, N, N, N, N}));
}

TEST(Xpm, ARefusedSizeIsNeverExpanded) {
  Read r;
  ReadText("static char *x[] = {\"65535 65535 1 1\", \"a c red\", \"a\"};", r);
  ASSERT_EQ(r.pictures.size(), 1u);
  EXPECT_NE(r.pictures[0].refusal, "");
  std::vector<std::uint32_t> indexes{1, 2};
  EXPECT_EQ(XpmIndexes(r.facts.arrays[0], r.pictures[0], indexes), 0u);
  EXPECT_TRUE(indexes.empty());
}

TEST(Xpm, AnUnknownColourNameIsNamedNotGuessed) {
  ExpectFinding({"colour name", "static char *x[] = {\"1 1 1 1\", \"a c lightgoldenrodyellow\", \"a\"};",
                 ForeignProblem::UnknownFormat, "Farbe lightgoldenrodyellow", true});
}

}  // namespace
}  // namespace bq::foreign::test
