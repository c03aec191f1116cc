// XBM and XPM, as ImageMagick writes them, and the X10 form of XBM.
#include "LayoutTest.h"
#include "foreign/ReadForeign.h"

namespace bq::foreign::test {
namespace {

using L = Layout;

class XFiles : public ::testing::TestWithParam<Expected> {};

// ExpectDescribed reads the fixture named in the parameter and compares the reader's description
// with every field of the Expected.
TEST_P(XFiles, AreDescribedExactlyAsTheirTextStatesThem) { ExpectDescribed(GetParam()); }

// Both XBM forms of the 13 x 3 picture declare the same array name, m13x3_bits, and differ only in
// the stated form, X11 or X10.
INSTANTIATE_TEST_SUITE_P(
    XbmXpm, XFiles,
    ::testing::Values(Expected{"xbm/m10x3.xbm", L::Xbm, "m10x3_bits", "monow-lsb", "X11", 10, 3},
                      Expected{"xbm/m13x3.xbm", L::Xbm, "m13x3_bits", "monow-lsb", "X11", 13, 3},
                      Expected{"xbm/m13x3_x10.xbm", L::Xbm, "m13x3_bits", "monow-lsb", "X10", 13, 3, 0, 2},
                      Expected{"xpm/t5x3.xpm", L::Xpm, "t5x3", "xpm", "XPM", 5, 3, 0, 1, 16, -1, 0, 15},
                      Expected{"xpm/t5x3a.xpm", L::Xpm, "t5x3a", "xpm", "XPM", 5, 3, 0, 1, 11, -1, 0, 10}));

// Both forms must give exactly one array, and this is asserted first so that indexing [0] cannot
// go out of range. Equal bytes show that the X10 form is decoded into the same bits as the X11
// form.
TEST(Xbm, BothFormsHoldTheSameBits) {
  Read x11, x10;
  ReadFile(kFixtures / "xbm/m13x3.xbm", x11);
  ReadFile(kFixtures / "xbm/m13x3_x10.xbm", x10);
  ASSERT_EQ(x11.facts.arrays.size(), 1u);
  ASSERT_EQ(x10.facts.arrays.size(), 1u);
  EXPECT_EQ(x11.facts.arrays[0].bytes, x10.facts.arrays[0].bytes);
}

TEST(Xpm, ColoursByNameNumberAndNone) {
  // The fixture's palette runs in the order of its colour lines. Its tenth entry, 0x00000000, is
  // the fully transparent None.
  ExpectPaletteStart("xpm/t5x3a.xpm", {0xFF000000, 0xFF010203, 0xFF123456, 0xFFFF0000, 0xFF00FF00, 0xFFFF8000, 0xFFFFFF00,
                                       0xFF0080FF, 0xFF00FFFF, 0x00000000});
  Read r;
  // The header "6 1 6 1" states a width of 6, a height of 1, 6 colours and 1 character per pixel.
  // "#FFF" expands to 0xFFFFFFFF and the 48-bit "#000000000000" becomes 0xFF000000. "none" gives
  // 0x00000000. A line with only a g key still gets a colour, 0xFF808080. "light blue", which
  // contains a space, becomes 0xFFADD8E6.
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
  EXPECT_EQ(XpmIndexes(*array, r.pictures[0], indexes).missing, 0u);
  // "oO%%." "@$%%X" "+#%%."
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{3, 4, 9, 9, 1, 6, 8, 9, 9, 2, 5, 7, 9, 9, 1}));

  // Two characters per pixel, a key of no line, a row too short and a row missing.
  ReadText("static char *x[] = {\"3 3 2 2\", \"aa c #FFFFFF\", \"bb c None\", \"aabbaa\", \"aazz\"};", r);
  ASSERT_EQ(r.pictures.size(), 1u);
  // With 2 characters per pixel, "aabbaa" gives 0,1,0. "aazz" gives 0, then N for the key zz,
  // which has no line, then N for the pixel the short row lacks. The absent third row gives three
  // more N. Only the 4 pixels absent from the text count as missing, so zz's N is not counted.
  EXPECT_EQ(XpmIndexes(r.facts.arrays[0], r.pictures[0], indexes).missing, 4u);
  constexpr std::uint32_t N = kXpmNoColour;
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 0, 0, N, N, N, N, N}));
}

// The stated 65535 x 65535 is refused. XpmIndexes then empties the prefilled vector and reports
// nothing missing instead of expanding the size.
TEST(Xpm, ARefusedSizeIsNeverExpanded) {
  Read r;
  ReadText("static char *x[] = {\"65535 65535 1 1\", \"a c red\", \"a\"};", r);
  ASSERT_EQ(r.pictures.size(), 1u);
  EXPECT_NE(r.pictures[0].refusal, "");
  std::vector<std::uint32_t> indexes{1, 2};
  EXPECT_EQ(XpmIndexes(r.facts.arrays[0], r.pictures[0], indexes).missing, 0u);
  EXPECT_TRUE(indexes.empty());
}

TEST(Xpm, AnUnknownColourNameIsNamedNotGuessed) {
  // A name absent from the colour table is reported as UnknownFormat. The detail quotes the name
  // instead of substituting a colour.
  ExpectFinding({"colour name", "static char *x[] = {\"1 1 1 1\", \"a c lightgoldenrodyellow\", \"a\"};",
                 ForeignProblem::UnknownFormat, "Farbe lightgoldenrodyellow", true});
}

// A size no picture has is a finding of the XBM, whose bits are still read (width guessed),
// not a reason to read the array as raw grey bytes that pass.
TEST(Xbm, AnImpossibleSizeIsAFindingOfTheXbm) {
  struct Case {
    const char* width;
    const char* height;
    const char* detail;
  };
  // The three cases are a negative width, a height of 2^32 beyond 32 bits, and a width that is not
  // a number.
  const Case cases[] = {{"-1", "3", "Größe -1 x 3"}, {"8", "4294967296", "Größe 8 x 4294967296"}, {"WIDE", "2", "Größe WIDE x 2"}};
  // One reader serves every case, and each Read returns a reference to that call's result.
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    const std::string text = std::string("#define m_width ") + c.width + "\n#define m_height " + c.height +
                             "\nstatic unsigned char m_bits[] = {\n0x01, 0x02, 0x04, 0x08, 0x10, 0x20 };\n";
    const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
    EXPECT_TRUE(r.foreign);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.description.layout, Layout::Xbm);
    EXPECT_EQ(r.description.pixels, "monow-lsb");
    // Because the stated size is rejected, the size is guessed from the six bytes of bits.
    EXPECT_EQ(r.description.size, SizeSource::Guessed);
    EXPECT_EQ(r.findings.size(), 1u);
    // Skipping the detail checks when the count differs keeps findings[0] from being indexed on an
    // empty result.
    if (r.findings.size() != 1) continue;
    EXPECT_EQ(r.findings[0].problem, ForeignProblem::SizeMismatch);
    EXPECT_EQ(r.findings[0].detail, c.detail);
    EXPECT_EQ(r.findings[0].line, 1);
  }
}

// What an XPM's strings state wrongly, each a finding counted in pixels; what they state
// rightly, however unusual, none.
TEST(Xpm, StringsThatDisagreeWithTheHeaderAreFindings) {
  struct Expect {
    ForeignProblem problem;
    std::uint64_t count;
    std::string message;
  };
  struct Case {
    const char* what;
    std::vector<const char*> strings;
    std::vector<Expect> findings;
    std::vector<std::uint32_t> argb;
  };
  constexpr std::uint32_t R = 0xFFFF0000, B = 0xFF0000FF, T = 0x00000000;
  // In "a row short and one missing", 3 x 2 at 2 characters per pixel, "aaaa" yields 2 pixels. The
  // rest of that row plus the whole second row lack 1 + 3 = 4 pixels, and these become T. Half a
  // pixel of surplus text still counts as 1 pixel. A key with no colour line yields T, while a
  // character with no colour yields opaque black.
  const Case cases[] = {
      {"a key of no colour line", {"2 1 1 1", "a c red", "az"},
       {{ForeignProblem::UnknownFormat, 1, "Unbekanntes Pixelformat: Zeichen \"z\" ohne Farbzeile"}}, {R, T}},
      {"a row too long", {"2 1 1 1", "a c red", "aaa"},
       {{ForeignProblem::DataLong, 1, "Pixeldaten zu lang: 1 Pixel mehr, als das Bild braucht"}}, {R, R}},
      {"half a pixel too long", {"1 1 1 2", "aa c red", "aaa"},
       {{ForeignProblem::DataLong, 1, "Pixeldaten zu lang: 1 Pixel mehr, als das Bild braucht"}}, {R}},
      {"a row beyond the picture", {"2 1 1 1", "a c red", "aa", "aa"},
       {{ForeignProblem::DataLong, 2, "Pixeldaten zu lang: 2 Pixel mehr, als das Bild braucht"}}, {R, R}},
      {"a row short and one missing", {"3 2 1 2", "aa c red", "aaaa"},
       {{ForeignProblem::DataShort, 4, "Pixeldaten zu kurz: es fehlen 4 Pixel"}}, {R, R, T, T, T, T}},
      {"a key of two colour lines", {"1 1 2 1", "a c red", "a c blue", "a"},
       {{ForeignProblem::UnknownFormat, 1, "Unbekanntes Pixelformat: Farbzeile \"a\" doppelt"}}, {R}},
      {"symbolic names only", {"2 1 2 1", "a s None", "b s background", "ab"}, {}, {T, T}},
      {"a colour key that holds only a symbolic name", {"3 1 3 1", "a c s None", "b g4 s mask", "c c red s x", "abc"},
       {}, {T, T, R}},
      {"characters with no colour", {"3 1 3 1", "a c", "b", "c c red", "abc"},
       {{ForeignProblem::UnknownFormat, 1, "Unbekanntes Pixelformat: Zeichen \"a\" ohne Farbe"},
        {ForeignProblem::UnknownFormat, 1, "Unbekanntes Pixelformat: Zeichen \"b\" ohne Farbe"}},
       {0xFF000000, 0xFF000000, R}},
      {"extensions after the rows", {"1 1 1 1 XPMEXT", "a c blue", "a", "XPMEXT name", "text", "XPMENDEXT"}, {}, {B}},
      {"nine characters per pixel", {"2 1 1 9", "abcdefghi c blue", "abcdefghiabcdefghi"}, {}, {B, B}},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "static char *x[] = {";
    // Every string is followed by a comma, so the last one is too, before the closing brace.
    for (const char* s : c.strings) text += std::string("\"") + s + "\",\n";
    text += "};\n";
    const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
    EXPECT_TRUE(r.foreign);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.description.layout, Layout::Xpm);
    EXPECT_EQ(r.findings.size(), c.findings.size());
    // The per-finding comparison runs only when the counts match, so that i stays within both
    // vectors.
    if (r.findings.size() != c.findings.size()) continue;
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      EXPECT_EQ(r.findings[i].problem, c.findings[i].problem);
      EXPECT_EQ(r.findings[i].count, c.findings[i].count);
      EXPECT_EQ(FindingMessage(r.findings[i]), c.findings[i].message);
    }
    // In every case argb holds width times height entries, filled even where findings were
    // reported.
    EXPECT_EQ(r.picture.argb, c.argb);
  }
}

TEST(Xpm, AColourTableCutShortIsRefusedWithoutRoomForIt) {
  // 4294967295 colours are declared, but only the 2 strings that follow can be read as colour
  // lines. That leaves 4294967295 - 2 = 4294967293 missing, as the error states.
  const std::string text = "static char *x[] = {\"1 1 4294967295 1\", \"a c red\", \"a\"};";
  ForeignReader reader;
  const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
  ASSERT_TRUE(r.foreign);
  EXPECT_EQ(r.error, "XPM-Farbtabelle unvollständig: es fehlen 4294967293 von 4294967295 Farbzeilen");
  ASSERT_EQ(r.pictures.size(), 1u);
  // The reader refuses the picture and leaves both palette and pixels empty rather than reserving
  // room for the declared count.
  EXPECT_TRUE(r.pictures[0].description.palette.empty());
  EXPECT_TRUE(r.picture.argb.empty());
}

}  // namespace
}  // namespace bq::foreign::test
