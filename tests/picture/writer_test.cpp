// The picture writer: its files read back through the core to the pixels it was given.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExamplePictures.h"
#include "PictureState.h"
#include "PixelStream.h"
#include "SourceReader.h"
#include "SourceWriter.h"
#include "TempFile.h"

namespace {

using bq::test::ReadAll;

// About 36 MB: kept off the stack.
bq::PictureState g_state;

// Indexes 0..colorCount in runs of 1 to 300 pixels, from a fixed seed.
std::vector<std::uint8_t> MixedRuns(std::size_t count, int colorCount) {
  // Each call with the same count and colorCount yields the same indexes, because the generator
  // below always starts from this seed.
  std::vector<std::uint8_t> indexes;
  std::uint32_t seed = 12345;
  // Linear congruential step; the upper bits (>> 16) are returned because the low bits of such a
  // generator repeat with a short period.
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  while (indexes.size() < count) {
    // Taking the value modulo colorCount + 1 keeps the index in 0..colorCount, so ColorCount 0
    // gives only index 0 and every pixel is then a run of the start index.
    const auto index = static_cast<std::uint8_t>(next() % static_cast<std::uint32_t>(colorCount + 1));
    // One draw in four picks a long run of 1 to 300 pixels, the rest 1 to 3. The test draw itself
    // uses up a value, so each run consumes two or three draws.
    const std::uint32_t run = next() % 4 == 0 ? 1 + next() % 300 : 1 + next() % 3;
    // The size check stops a run early at count, so the result has exactly count entries.
    for (std::uint32_t k = 0; k < run && indexes.size() < count; ++k) indexes.push_back(index);
  }
  return indexes;
}

// Code width and colour count of one coded picture under test.
struct Coding {
  int codeBits;
  int colorCount;
};

class WriterRoundTrip : public ::testing::TestWithParam<Coding> {};

TEST_P(WriterRoundTrip, CodedPictureDecodesToItsIndexes) {
  const Coding coding = GetParam();
  // 61 x 37 is not a multiple of any code width in the suite, so the last packed word is only
  // partly used.
  bq::CodedPicture picture{0, 61, 37, coding.codeBits, coding.colorCount, {}, {}};
  // One palette entry per index 0..colorCount, so after reading PalCount must be colorCount + 1.
  for (int i = 0; i <= coding.colorCount; ++i) picture.Palette.push_back(static_cast<std::uint16_t>(i * 0x0841 + 1));
  picture.Indexes = MixedRuns(61u * 37u, coding.colorCount);
  const bq::test::TempFile file("");
  ASSERT_TRUE(bq::WriteCodedFile(file.path(), picture));

  // Other statuses are tolerated; only a failed file or a missing palette end stops the test.
  const bq::ReadOutcome outcome = bq::ReadSource(g_state, file.path());
  ASSERT_NE(outcome.Status, bq::ReadStatus::FileError) << outcome.Text;
  ASSERT_NE(outcome.Status, bq::ReadStatus::PaletteEndMissing) << outcome.Text;
  EXPECT_EQ(g_state.Format, bq::CodedFormat(coding.codeBits, coding.colorCount));
  EXPECT_EQ(g_state.PalCount, picture.Palette.size());
  // NextColor continues from the stream position, so the stream is reset before the first pixel.
  bq::ResetStream(g_state);
  for (std::size_t i = 0; i < picture.Indexes.size(); ++i) {
    const bq::ColorEntry color = bq::NextColor(g_state);
    // LastIndex checks the decoded index and the next line its colour, so a palette mix-up and a
    // wrong index are told apart.
    ASSERT_EQ(g_state.LastIndex, picture.Indexes[i]) << "pixel " << i;
    ASSERT_EQ(color, bq::Color16ToEntry(picture.Palette[picture.Indexes[i]])) << "pixel " << i;
  }
}

// Index-only codings, codings with short and long runs, codes across bytes, ColorCount 0.
INSTANTIATE_TEST_SUITE_P(Codings, WriterRoundTrip,
                         ::testing::Values(Coding{1, 1}, Coding{1, 0}, Coding{2, 1}, Coding{3, 0},
                                           Coding{4, 2}, Coding{5, 15}, Coding{7, 100},
                                           Coding{8, 15}, Coding{8, 255}),
                         [](const ::testing::TestParamInfo<Coding>& p) {
                           return "Bits" + std::to_string(p.param.codeBits) + "Colors" +
                                  std::to_string(p.param.colorCount);
                         });

// A plain picture stores one 16-bit word per pixel, which NextWord reads back in order.
TEST(Writer, PlainPictureReadsBackWordForWord) {
  const bq::PlainPicture picture = bq::GradientPicture(64, 48);
  const bq::test::TempFile file("");
  ASSERT_TRUE(bq::WritePlainFile(file.path(), picture));
  const bq::ReadOutcome outcome = bq::ReadSource(g_state, file.path());
  ASSERT_NE(outcome.Status, bq::ReadStatus::FileError) << outcome.Text;
  EXPECT_EQ(g_state.PicWidth, 64);
  EXPECT_EQ(g_state.PicHeight, 48);
  EXPECT_EQ(g_state.KeyColor, bq::kExampleKeyColor);
  bq::ResetStream(g_state);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
    ASSERT_EQ(bq::NextWord(g_state), picture.Pixels[i]) << "pixel " << i;
  }
}

// 5-bit codes, ColorCount 15: a run code k gives k - 14 pixels, 2 to 17.
TEST(Writer, RunsTakeTheLongestCodeFirstAndNeverOnePixel) {
  // Worked: the first 3 is written as index code 3. That leaves 19 pixels: the longest run code 31
  // covers 31 - 14 = 17, and the remaining 2 take code 16.
  const std::vector<std::uint8_t> twenty(20, 3);
  EXPECT_EQ(bq::EncodeIndexes(twenty, 5, 15), (std::vector<std::uint8_t>{3, 31, 16}));
  const std::vector<std::uint8_t> two(2, 3);
  // A run cannot be one pixel (code 15 is an index), so the second 3 is written as index 3 again.
  EXPECT_EQ(bq::EncodeIndexes(two, 5, 15), (std::vector<std::uint8_t>{3, 3}));
  const std::vector<std::uint8_t> zeros(3, 0);  // index 0 is in force at the start
  // Three zeros need no index code at all: a single run code 17 covers 17 - 14 = 3 pixels.
  EXPECT_EQ(bq::EncodeIndexes(zeros, 5, 15), (std::vector<std::uint8_t>{17}));
}

// 4-bit codes: 3 and 2 fill byte 0x23, 12 and 0 fill byte 0x0C, low byte first gives 0x0C23; the
// lone 3 starts a zero-padded second word.
TEST(Writer, PacksCodesLowBitFirst) {
  const std::vector<std::uint8_t> codes = {3, 2, 12, 0, 3};
  EXPECT_EQ(bq::PackCodes(codes, 4), (std::vector<std::uint16_t>{0x0C23, 0x0003}));
}

TEST(Writer, RefusesWhatTheCodingCannotCarry) {
  const std::vector<std::uint8_t> indexes = {0, 3};
  EXPECT_THROW(bq::EncodeIndexes(indexes, 4, 2), std::invalid_argument);  // index above 2
  // Codes wider than 8 bits are refused.
  EXPECT_THROW(bq::EncodeIndexes(indexes, 9, 2), std::invalid_argument);
  // Two bits hold codes 0..3, too few for ColorCount 4.
  EXPECT_THROW(bq::EncodeIndexes(indexes, 2, 4), std::invalid_argument);
}

// The examples in the repository are what the generator writes today.
TEST(Writer, CheckedInExamplesMatchTheGenerator) {
  // Each example is written with ExampleLayout and compared byte for byte with the file kept in
  // the examples folder.
  const bq::test::TempFile plain("");
  const bq::test::TempFile runs("");
  const bq::test::TempFile oneBit("");
  ASSERT_TRUE(bq::WritePlainFile(plain.path(), bq::GradientPicture(64, 48), bq::ExampleLayout()));
  ASSERT_TRUE(bq::WriteCodedFile(runs.path(), bq::RunsPicture(96, 64), bq::ExampleLayout()));
  ASSERT_TRUE(bq::WriteCodedFile(oneBit.path(), bq::OneBitPicture(32, 24), bq::ExampleLayout()));
  const std::string dir = BQ_EXAMPLES_DIR;
  EXPECT_EQ(ReadAll(plain.path()), ReadAll(dir + "/plain_gradient.c"));
  EXPECT_EQ(ReadAll(runs.path()), ReadAll(dir + "/coded_runs.c"));
  EXPECT_EQ(ReadAll(oneBit.path()), ReadAll(dir + "/coded_1bit.c"));
}

}  // namespace
