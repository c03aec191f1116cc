// ImageMagick's C header: a picture file (PNM, PAM, PBM, GIF) in `MagickImage[]`.
#include "LayoutTest.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "foreign/ReadForeign.h"

namespace bq::foreign::test {
namespace {

using C = Compression;
using L = Layout;

class ImageMagickFiles : public ::testing::TestWithParam<Expected> {};

TEST_P(ImageMagickFiles, AreDescribedExactlyAsTheirHeaderStatesThem) { ExpectDescribed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Pnm, ImageMagickFiles,
    ::testing::Values(
        Expected{"imagemagick-h/t5x3.h", L::ImageMagickH, "MagickImage", "rgb24", "P6, Maximalwert 255", 5, 3, 0, 1, 11},
        Expected{"imagemagick-h/g7x3_8.h", L::ImageMagickH, "MagickImage", "gray", "P5, Maximalwert 255", 7, 3, 0, 1, 11},
        Expected{"imagemagick-h/g7x3.h", L::ImageMagickH, "MagickImage", "gray16be", "P5, Maximalwert 65535", 7, 3, 0, 1, 13},
        Expected{"imagemagick-h/m10x3_pbm.h", L::ImageMagickH, "MagickImage", "monow", "P4", 10, 3, 0, 1, 8},
        Expected{"imagemagick-h/t5x3a_pam.h", L::ImageMagickH, "MagickImage", "rgba", "P7 RGB_ALPHA, Maximalwert 255", 5, 3, 0, 1, 65}));

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const ForeignResult& ReadWith(ForeignReader& reader, const std::string& text) {
  return reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
}

// The array as ImageMagick writes it, from the bytes of a picture file.
std::string MagickText(std::string_view file, std::string_view named = "PNM") {
  std::string text = "/*\n  x_h (" + std::string(named) + ").\n*/\nstatic const unsigned char\n  MagickImage[] =\n  {\n";
  for (const char c : file) text += std::to_string(static_cast<unsigned char>(c)) + ", ";
  return text + "\n  };\n";
}

TEST(ImageMagick, SixteenAndEightBitGreyShowTheSamePicture) {
  ForeignReader reader;
  const std::vector<std::uint32_t> eight = ReadWith(reader, ReadWhole(kFixtures / "imagemagick-h/g7x3_8.h")).picture.argb;
  const ForeignResult& sixteen = ReadWith(reader, ReadWhole(kFixtures / "imagemagick-h/g7x3.h"));
  EXPECT_TRUE(sixteen.findings.empty());
  EXPECT_EQ(sixteen.picture.stored[7], 0x8000u);  // the middle row, as stored
  ASSERT_EQ(eight.size(), 21u);
  EXPECT_EQ(eight[0], 0xFFFFFFFFu);
  EXPECT_EQ(eight[7], 0xFF7F7F7Fu);  // ImageMagick rounds 0x8000 to 127 of 255
  EXPECT_EQ(eight[20], 0xFF000000u);
  // The high byte of a 16-bit level is within one level of ImageMagick's own 8 bits.
  ASSERT_EQ(sixteen.picture.argb.size(), eight.size());
  for (std::size_t i = 0; i < eight.size(); ++i) {
    EXPECT_LE(std::abs(static_cast<int>(sixteen.picture.argb[i] & 0xFF) - static_cast<int>(eight[i] & 0xFF)), 1) << i;
  }
}

// A header that cannot be read is a finding of the check, and nothing is allocated for a
// size it cannot mean.
TEST(ImageMagick, DamagedOrUnknownHeadersAreFindings) {
  struct Case {
    const char* what;
    std::string text;
    ForeignProblem problem;
    const char* detail;
  };
  const Case cases[] = {
      {"a letter for the width", MagickText("P6\n5 x\n255\n..."), ForeignProblem::UnknownFormat, "PNM-Kopf beschädigt"},
      {"no blank after maxval", MagickText("P5\n1 1\n255x"), ForeignProblem::UnknownFormat, "PNM-Kopf beschädigt"},
      {"a width beyond 32 bits", MagickText("P5\n4294967296 1\n255\n"), ForeignProblem::UnknownFormat, "PNM-Kopf beschädigt"},
      {"not PNM at all", MagickText("Q6\n1 1\n255\n..."), ForeignProblem::UnknownFormat, "PNM-Kopf beschädigt"},
      {"cut in the numbers", MagickText("P6\n5 3\n25"), ForeignProblem::DataShort, "PNM-Kopf unvollständig"},
      {"PAM without ENDHDR", MagickText("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\n", "pam"), ForeignProblem::DataShort,
       "PNM-Kopf unvollständig"},
      {"PAM with an unknown line", MagickText("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nCOLOUR 3\nENDHDR\n.", "pam"),
       ForeignProblem::UnknownFormat, "PNM-Kopf beschädigt"},
      {"PAM whose tuple type is not its depth",
       MagickText("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n...", "pam"),
       ForeignProblem::UnknownFormat, "P7 RGB_ALPHA, Maximalwert 255"},
      {"16 levels", MagickText("P5\n1 1\n15\n."), ForeignProblem::UnknownFormat, "P5, Maximalwert 15"},
      {"16-bit colour", MagickText("P6\n1 1\n65535\n......"), ForeignProblem::UnknownFormat, "P6, Maximalwert 65535"},
      {"plain (text) PNM", MagickText("P3\n1 1\n255\n1 2 3\n"), ForeignProblem::UnknownFormat, "P3, Maximalwert 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read r;
    ReadText(c.text, r);
    ASSERT_EQ(r.pictures.size(), 1u);
    const Description& d = r.pictures[0];
    EXPECT_EQ(d.layout, L::ImageMagickH);
    EXPECT_TRUE(d.pixels.empty());
    ASSERT_EQ(d.findings.size(), 1u);
    EXPECT_EQ(d.findings[0].problem, c.problem);
    EXPECT_EQ(d.findings[0].detail, c.detail);
    // A header cut before its size cannot tell how many bytes are missing.
    if (c.problem == ForeignProblem::DataShort) {
      EXPECT_EQ(FindingMessage(d.findings[0]), "Pixeldaten zu kurz (PNM-Kopf unvollständig)");
    }
  }
  // A stated size beyond the limit is refused before anything is decoded.
  ForeignReader reader;
  const ForeignResult& huge = ReadWith(reader, MagickText("P6\n65535 65535\n255\n..."));
  EXPECT_EQ(huge.error, "Bild zu groß: 65535 x 65535 Pixel, höchstens 16777216 Pixel werden gelesen");
  EXPECT_TRUE(huge.picture.argb.empty());
  // Comments and any blanks between the numbers are the header's own.
  const ForeignResult& commented = ReadWith(reader, MagickText("P5 # grey\n2\t# wide\n1\r\n255\n\x10\x20"));
  EXPECT_TRUE(commented.findings.empty());
  EXPECT_EQ(commented.picture.stored, (std::vector<std::uint32_t>{0x10, 0x20}));
  // Pixels beyond the raster are data-long.
  const ForeignResult& longer = ReadWith(reader, MagickText("P5\n1 1\n255\n\x10\x20"));
  ASSERT_EQ(longer.findings.size(), 1u);
  EXPECT_EQ(longer.findings[0].problem, ForeignProblem::DataLong);
}

TEST(ImageMagick, WhatIsNoPnmFileIsNotTakenAsOne) {
  // A GIF (ImageMagick's choice for few colours) is read as the GIF it is.
  Read gif;
  ReadFile(kFixtures / "imagemagick-h/m10x3_gif.h", gif);
  ASSERT_EQ(gif.pictures.size(), 1u);
  EXPECT_EQ(gif.pictures[0].layout, L::ImageMagickH);
  EXPECT_EQ(gif.pictures[0].pixels, "gif");
  EXPECT_EQ(gif.pictures[0].statedFormat, "GIF");
  EXPECT_EQ(gif.pictures[0].width, 10u);
  EXPECT_EQ(gif.pictures[0].height, 3u);
  EXPECT_TRUE(gif.pictures[0].findings.empty());
  EXPECT_TRUE(gif.pictures[0].refusal.empty());
  // Raw bytes whose comment names their raw format are left to the raw reading, even where
  // they begin as a PNM file would.
  Read raw;
  ReadText(MagickText("P6\n1 1\n255\n...", "rgb"), raw);
  EXPECT_TRUE(raw.pictures.empty());
  // `-define h:format=rgb`: no size anywhere; the guess finds it.
  ForeignReader reader;
  const ForeignResult& rose = ReadWith(reader, ReadWhole(kFixtures / "imagemagick-h/rose30x16_rgb.h"));
  EXPECT_EQ(rose.description.layout, L::Raw);
  EXPECT_EQ(rose.description.pixels, "rgb24");
  EXPECT_EQ(rose.description.width, 30u);
  EXPECT_EQ(rose.description.height, 16u);
}

}  // namespace
}  // namespace bq::foreign::test
