// GIMP's C source and C header exports.
#include "LayoutTest.h"
#include "foreign/ReadForeign.h"

namespace bq::foreign::test {
namespace {

using C = Compression;
using L = Layout;

class GimpFiles : public ::testing::TestWithParam<Expected> {};

// Each Expected row below becomes one case of this test, checked by ExpectDescribed against the
// description that reading the named fixture yields.
TEST_P(GimpFiles, AreDescribedExactlyAsTheirTextStatesThem) { ExpectDescribed(GetParam()); }

// For the 5x3 rows the last number is width x height x bytes per pixel: 45 = 15 x 3 for rgb24, 60
// = 15 x 4 for rgba and 30 = 15 x 2 for rgb565le. The alpha 565 fixture is expected exactly like
// the opaque one, as rgb565le with 30 bytes. The RLE rows hold 25 although 16 x 2 rgb24 pixels
// decode to 96 bytes. The first header row gives only the leading fields and leaves the rest at
// their defaults.
INSTANTIATE_TEST_SUITE_P(
    SourceAndHeader, GimpFiles,
    ::testing::Values(
        Expected{"gimp-c/t5x3_default.c", L::GimpC, "gimp_image.pixel_data", "rgb24", "RGB", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 45},
        Expected{"gimp-c/t5x3a_default.c", L::GimpC, "gimp_image.pixel_data", "rgba", "RGBA", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 60},
        Expected{"gimp-c/t5x3_565.c", L::GimpC, "gimp_image.pixel_data", "rgb565le", "RGB16", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 30},
        Expected{"gimp-c/t5x3a_565.c", L::GimpC, "gimp_image.pixel_data", "rgb565le", "RGB16", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 30},
        Expected{"gimp-c/t5x3_macros_noglib.c", L::GimpC, "GIMP_IMAGE_pixel_data", "rgb24", "RGB", 5, 3, 0, 1, 0, -1, 0, 0, false, C::None, 45},
        Expected{"gimp-c/r16x2_rle.c", L::GimpC, "gimp_image.rle_pixel_data", "rgb24", "RGB", 16, 2, 0, 1, 0, -1, 0, 0, false, C::GimpRle, 25},
        Expected{"gimp-c/r16x2_rle_macros.c", L::GimpC, "GIMP_IMAGE_rle_pixel_data", "rgb24", "RGB", 16, 2, 0, 1, 0, -1, 0, 0, false, C::GimpRle, 25},
        Expected{"gimp-h/t5x3.h", L::GimpHeader, "header_data", "gimp-header", "RGB", 5, 3},
        Expected{"gimp-h/t5x3_indexed.h", L::GimpHeader, "header_data", "pal8", "INDEXED", 5, 3, 0, 1, 0, -1, 0, 256}));

// One Read is filled by two files in turn, so each check of r.facts follows the ReadFile it
// belongs to.
TEST(GimpData, TheStringsAndTheColourMapAreReadExactly) {
  // The first pixels: red, green, blue in both forms.
  Read r;
  ReadFile(kFixtures / "gimp-c/t5x3_default.c", r);
  const CArray* pixels = r.facts.Array("gimp_image.pixel_data");
  ASSERT_NE(pixels, nullptr);
  // 45 bytes are 5 x 3 pixels of three bytes each, so the string's escapes must each give exactly
  // one byte.
  ASSERT_EQ(pixels->bytes.size(), 45u);
  // The first nine bytes are the first three pixels at three bytes each. Bytes 27 to 29 are the
  // tenth pixel: \022 is octal 18, or 0x12, and \064 is 52, or 0x34. The parser stops after three
  // octal digits, so 'V' (0x56) stands as its own byte.
  EXPECT_EQ(std::vector<std::uint8_t>(pixels->bytes.begin(), pixels->bytes.begin() + 9),
            (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
  // "\022\064V": octal escapes of at most three digits, then a plain character.
  EXPECT_EQ(std::vector<std::uint8_t>(pixels->bytes.begin() + 27, pixels->bytes.begin() + 30),
            (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
  // Reading the header export into the same r must leave an array named header_data with 60 bytes
  // for its 15 pixels.
  ReadFile(kFixtures / "gimp-h/t5x3.h", r);
  ASSERT_NE(r.facts.Array("header_data"), nullptr);
  EXPECT_EQ(r.facts.Array("header_data")->bytes.size(), 60u);
  // The colour map's first five entries, each expected as an opaque ARGB word.
  ExpectPaletteStart("gimp-h/t5x3_indexed.h", {0xFF000000, 0xFF010203, 0xFF0000FF, 0xFF400080, 0xFF123456});
}

// A map of 300 entries is kept to the 256 colours that a byte index can select, so entries past
// 255 are dropped rather than refused.
TEST(GimpData, AColourMapBeyondWhatAByteIndexesIsCut) {
  // A 1x1 picture whose map declares 300 rows of {1,2,3}.
  std::string cmap = "static unsigned int width = 1;\nstatic unsigned int height = 1;\nstatic unsigned char header_data_cmap[300][3] = {";
  for (int i = 0; i < 300; ++i) cmap += "{1,2,3},";
  Read r;
  // The single pixel uses index 0, and only one picture must come out of it.
  ReadText(cmap + "};\nstatic unsigned char header_data[] = { 0 };\n", r);
  ASSERT_EQ(r.pictures.size(), 1u);
  EXPECT_EQ(r.pictures[0].palette.size(), 256u);
  // Entry 255 is the last one kept, with {1,2,3} read as opaque 0xFF010203.
  EXPECT_EQ(r.pictures[0].palette[255], 0xFF010203u);
}

// The first case states one byte per pixel, which names no format. The second declares
// pixel_data[5] for a 1x1 picture at three bytes per pixel. The third has \q, which is no C
// escape, in its string.
TEST(GimpFindings, StatedSizesAndFormatsThatDisagree) {
  const FindingCase cases[] = {
      {"bytes per pixel", "static const struct { guint width; guint height; guint bytes_per_pixel; guint8 pixel_data[2]; } "
                          "gimp_image = { 1, 1, 1, \"\\001\" };",
       ForeignProblem::UnknownFormat, "1 Bytes je Pixel", false},
      {"declared size", "static const struct { guint width; guint height; guint bytes_per_pixel; guint8 pixel_data[5]; } "
                        "gimp_image = { 1, 1, 3, \"\\001\\002\\003\" };",
       ForeignProblem::SizeMismatch, "4 statt 3 Bytes", true},
      {"bad escape", "#define X_WIDTH (1)\n#define X_HEIGHT (1)\n#define X_BYTES_PER_PIXEL (3)\n"
                     "static const unsigned char X_pixel_data[1 * 1 * 3 + 1] =\n(\"\\001\\q\\003\");",
       ForeignProblem::BadString, "Zeichenkette", true},
  };
  for (const FindingCase& c : cases) ExpectFinding(c);
}

// What only the decoding finds: indexes the colour map does not reach (shown black) and a
// run-length code that repeats or copies no pixel, which GIMP never writes.
TEST(GimpFindings, TheDecodingFindsIndexesBeyondTheMapAndEmptyRuns) {
  // A case's text, the one problem the decoding must report, that finding's count and its full
  // message.
  struct Case {
    const char* what;
    std::string text;
    ForeignProblem problem;
    std::uint64_t count;
    std::string message;
  };
  // A 2x2 indexed picture with a two-colour map. Indexes 0 and 1 fall inside it, while 5 and 7 lie
  // beyond it, so the count is 2 and the message names the first of them, 5.
  const std::string indexed = "static unsigned int width = 2;\nstatic unsigned int height = 2;\n"
                              "static unsigned char header_data_cmap[2][3] = {{255,0,0},{0,0,255}};\n"
                              "static unsigned char header_data[] = {0,1,\n5,7};\n";
  // Wraps an RLE string in a 1x1 GIMP struct of three bytes per pixel.
  const auto rle = [](const char* data) {
    return std::string("static const struct { guint width; guint height; guint bytes_per_pixel; guint8 rle_pixel_data[9]; } "
                       "gimp_image = { 1, 1, 3, \"") + data + "\" };";
  };
  // Each RLE text opens with the empty code its case is named for, whether a run or literal copy
  // of no pixels. The result is one CompressedDamage finding, not a refusal.
  const Case cases[] = {
      {"indexes beyond the map", indexed, ForeignProblem::UnknownFormat, 2,
       "Unbekanntes Pixelformat: Index 5 jenseits der Farbtabelle mit 2 Einträgen"},
      {"a run of no pixels", rle("\\200\\001\\002\\003\\201\\377\\000\\000"), ForeignProblem::CompressedDamage, 1,
       "Komprimierte Daten ergeben nicht die angegebene Größe"},
      {"no literal pixels", rle("\\000\\201\\377\\000\\000"), ForeignProblem::CompressedDamage, 1,
       "Komprimierte Daten ergeben nicht die angegebene Größe"},
  };
  // One reader serves every case, and each result is checked before the next Read on it.
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text's characters are passed as raw bytes, with default options.
    const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(c.text.data(), c.text.size())), {});
    EXPECT_TRUE(r.foreign);
    // An empty error with one finding means the picture was still decoded and the problem was only
    // reported.
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.findings.size(), 1u);
    // Indexing findings[0] is skipped when the count is wrong, so a missing finding fails the test
    // instead of crashing it.
    if (r.findings.size() != 1) continue;
    EXPECT_EQ(r.findings[0].problem, c.problem);
    EXPECT_EQ(r.findings[0].count, c.count);
    EXPECT_EQ(FindingMessage(r.findings[0]), c.message);
  }
  // The indexes the map reaches keep their colours; the others show black.
  const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(indexed.data(), indexed.size())), {});
  // Row-major pixels: index 0 gives red and index 1 gives blue. The out-of-map indexes 5 and 7
  // give opaque black.
  EXPECT_EQ(r.picture.argb, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF0000FF, 0xFF000000, 0xFF000000}));
}

}  // namespace
}  // namespace bq::foreign::test
