#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PixelStream.h"

namespace bq {
namespace {

// A state whose palette entry i has red i, so a colour tells which entry gave it.
std::unique_ptr<PictureState> CodedState(int codeBits, int colorCount, std::vector<std::uint8_t> bytes) {
  auto s = std::make_unique<PictureState>();
  s->Format = static_cast<std::uint16_t>(codeBits << 8 | colorCount);
  SetCodeParameters(*s);
  for (std::size_t i = 0; i < kPaletteSize; ++i) s->Palette[i] = ColorEntry{static_cast<std::uint8_t>(i), 1, 2, 0};
  std::copy(bytes.begin(), bytes.end(), s->PixelBytes.begin());
  return s;
}

// The palette index of each of n pixels, checked against the colour returned.
std::vector<int> Decode(PictureState& s, int n) {
  ResetStream(s);
  std::vector<int> indices;
  for (int i = 0; i < n; ++i) {
    const ColorEntry c = NextColor(s);
    EXPECT_EQ(c.red, s.LastIndex) << "pixel " << i;
    indices.push_back(s.LastIndex);
  }
  return indices;
}

struct StreamCase {
  const char* name;
  int codeBits;
  int colorCount;
  std::vector<std::uint8_t> bytes;
  std::vector<int> indices;
};

class StreamCases : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamCases, YieldsThePaletteIndices) {
  const auto& c = GetParam();
  auto s = CodedState(c.codeBits, c.colorCount, c.bytes);
  EXPECT_EQ(Decode(*s, static_cast<int>(c.indices.size())), c.indices);
  // A second pass yields the same pixels.
  EXPECT_EQ(Decode(*s, static_cast<int>(c.indices.size())), c.indices);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StreamCases,
    ::testing::Values(
        // codes 3, 2, 12 (a run of 3), 0
        StreamCase{"WorkedExample", 4, 10, {0x23, 0x0C}, {3, 2, 2, 2, 2, 0}},
        StreamCase{"CodeEqualToColorCountIsAnIndex", 4, 10, {0xAA}, {10, 10}},
        StreamCase{"RunBeforeAnyIndexRepeatsEntryZero", 4, 10, {0x5B}, {0, 0, 5}},
        // codes 11 and 12: runs of 2 and 3 pixels of the same index 7
        StreamCase{"TwoRunsInARow", 4, 10, {0xB7, 0x0C}, {7, 7, 7, 7, 7, 7, 0}},
        // the first pixel reads no code; then 0 is the only index and code k runs k + 1
        StreamCase{"ColorCountZero", 2, 0, {0x01}, {0, 0, 0, 0, 0}},
        StreamCase{"CodeBitsZeroReadsNothing", 0, 5, {0xFF, 0xFF}, {0, 0, 0, 0}},
        StreamCase{"WholeBytesAreIndices", 8, 255, {200, 0, 255}, {200, 0, 255}},
        // codes of 5 bits straddle bytes: 0b00011, then 0b01 + 0b100 = 12
        StreamCase{"FiveBitCodesStraddleBytes", 5, 31, {0x83, 0x01}, {3, 12}},
        // codes are never wider than 8 bits: 9, 12 and 255 bits per code read whole bytes
        StreamCase{"NineBitHeaderReadsBytes", 9, 255, {7, 9}, {7, 9}},
        StreamCase{"TwelveBitHeaderReadsBytes", 12, 255, {1, 2, 3}, {1, 2, 3}},
        StreamCase{"HugeCodeBitsHeaderReadsBytes", 255, 255, {4, 5}, {4, 5}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(Stream, CodesReadZeroPastTheEndOfTheBuffer) {
  auto s = CodedState(8, 1, {});
  s->PixelBytes[kPixelBytesCapacity - 1] = 1;  // the very last byte: index 1
  ResetStream(*s);
  s->ReadPos = kPixelBytesCapacity - 1;
  EXPECT_EQ(NextColor(*s).red, 1);
  // Past the end every byte reads 0, and the read position stays at the end.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(NextColor(*s).red, 0);
  EXPECT_EQ(s->ReadPos, kPixelBytesCapacity);
}

TEST(Stream, PlainWordsAreLowByteFirstAndZeroPastTheEnd) {
  auto s = std::make_unique<PictureState>();
  s->PixelBytes[0] = 0x34;
  s->PixelBytes[1] = 0x12;
  s->PixelBytes[kPixelBytesCapacity - 2] = 0xCD;
  s->PixelBytes[kPixelBytesCapacity - 1] = 0xAB;
  ResetStream(*s);
  EXPECT_EQ(NextWord(*s), 0x1234);
  EXPECT_EQ(NextPixelColor(*s), 0u);
  s->ReadPos = kPixelBytesCapacity - 2;
  EXPECT_EQ(NextWord(*s), 0xABCD);
  EXPECT_EQ(NextWord(*s), 0);
  EXPECT_EQ(s->ReadPos, kPixelBytesCapacity);
}

TEST(Stream, PixelColourFollowsTheCoding) {
  auto s = CodedState(8, 255, {3});
  s->Palette[3] = Color16ToEntry(0x001F);
  ResetStream(*s);
  EXPECT_EQ(NextPixelColor(*s), 0x0000F8u);
  s->Format = 0;
  s->PixelBytes[0] = 0x00;
  s->PixelBytes[1] = 0xF8;
  ResetStream(*s);
  EXPECT_EQ(NextPixelColor(*s), 0xF80000u);
}

}  // namespace
}  // namespace bq

namespace bq {
namespace {

// Bulk decoding must give exactly the pixels of one NextPixelColor call per pixel, for
// any coding parameters and data, also across the end of the buffer.
TEST(Stream, BulkDecodingMatchesPixelByPixel) {
  struct Params {
    int format;
    std::uint32_t startPos;
  };
  const Params params[] = {{0x0000, 0},      {0x0000, kPixelBytesCapacity - 64}, {0x040A, 0}, {0x0800, 0},
                           {0x0810, 0},      {0x0203, 0}, {0x0503, 0}, {0x0100, 0},
                           {0x0C05, 0},      {0x0010, 0}, {0x08FF, kPixelBytesCapacity - 16}};
  auto a = std::make_unique<PictureState>();
  std::uint32_t seed = 12345;
  for (auto& byte : a->PixelBytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  for (std::size_t i = 0; i < kPaletteSize; ++i) a->Palette[i] = Color16ToEntry(static_cast<Color16>(i * 257));
  auto b = std::make_unique<PictureState>(*a);
  for (const auto& p : params) {
    SCOPED_TRACE(p.format);
    for (PictureState* s : {a.get(), b.get()}) {
      s->Format = static_cast<std::uint16_t>(p.format);
      SetCodeParameters(*s);
      ResetStream(*s);
      s->ReadPos = p.startPos;
    }
    std::vector<std::uint32_t> bulk(5000);
    // uneven pieces, as rows of a picture would be
    for (std::size_t done = 0, piece = 1; done < bulk.size(); done += piece, piece = piece * 3 % 97 + 1) {
      const std::size_t n = std::min(piece, bulk.size() - done);
      DecodePixels(*a, bulk.data() + done, n, [](Rgb c) { return c; });
    }
    for (std::size_t i = 0; i < bulk.size(); ++i) ASSERT_EQ(bulk[i], NextPixelColor(*b)) << "pixel " << i;
    EXPECT_EQ(a->ReadPos, b->ReadPos);
    EXPECT_EQ(a->LastIndex, b->LastIndex);
    EXPECT_EQ(a->RunLeft, b->RunLeft);
  }
}

}  // namespace
}  // namespace bq
