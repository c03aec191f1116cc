// The guess on natural pictures written raw by ffmpeg: width and format found from the
// bytes alone, the width alone when the format is given.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foreign/Guess.h"
#include "foreign/WritePixels.h"

namespace bq::foreign {
namespace {

struct Natural {
  const char* file;
  const char* pixels;
  std::uint32_t width;
  std::uint32_t height;
};

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(BQ_FOREIGN_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint32_t> Decoded(const std::vector<std::uint8_t>& bytes, const PixelFormat& f, std::uint32_t width,
                                   std::uint32_t height) {
  Description d;
  d.width = width;
  d.height = height;
  DecodedPicture p;
  DecodePixels(bytes, f, d, p);
  return p.argb;
}

constexpr Natural kPictures[] = {
    {"rose.rgb24", "rgb24", 70, 46},        {"rose.rgb565be", "rgb565be", 70, 46},
    {"logo.rgb565le", "rgb565le", 80, 60},  {"logo.gray", "gray", 80, 60},
    {"wizard.bgra", "bgra", 48, 60},        {"wizard.bgr565le", "bgr565le", 48, 60},
};

TEST(Guess, FindsWidthAndFormatOfNaturalPictures) {
  Guesser guesser;
  for (const Natural& n : kPictures) {
    SCOPED_TRACE(n.file);
    const std::vector<std::uint8_t> bytes = ReadFixture(n.file);
    ASSERT_FALSE(bytes.empty());
    const std::vector<PixelFormat> formats = GuessFormats(1);
    const auto guess = guesser.Guess(bytes, formats, 0);
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->width, n.width);
    EXPECT_EQ(guess->height, n.height);
    // A format that reads every pixel alike (bgra and bgr0 of an opaque picture) is right.
    // Red and blue swapped read just as smooth: the order cannot be seen, and is allowed.
    const PixelFormat truth = *FindPixelFormat(n.pixels);
    const auto right = Decoded(bytes, truth, n.width, n.height);
    const auto guessed = Decoded(bytes, guess->format, n.width, n.height);
    const auto swapped = Decoded(bytes, Twin(guess->format, false, true), n.width, n.height);
    EXPECT_TRUE(guessed == right || swapped == right) << "guessed " << guess->format.name;
  }
}

TEST(Guess, FindsTheWidthOfAGivenFormat) {
  Guesser guesser;
  for (const Natural& n : kPictures) {
    SCOPED_TRACE(n.file);
    const std::vector<PixelFormat> formats = {*FindPixelFormat(n.pixels)};
    const auto guess = guesser.Guess(ReadFixture(n.file), formats, 0);
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->width, n.width);
  }
}

TEST(Guess, SixteenBitElementsTryTheFiveSixFiveOrders) {
  Guesser guesser;
  const auto guess = guesser.Guess(ReadFixture("rose.rgb565be"), GuessFormats(2), 0);
  ASSERT_TRUE(guess.has_value());
  EXPECT_EQ(guess->format.name, "rgb565be");
  EXPECT_EQ(guess->width, 70u);
}

// Pictures of OLED and e-paper displays among every format tried for bytes: found at the
// size of their display, in the format and bit order they were written in.
TEST(Guess, ProposesDisplayFormatsAtTheSizesOfDisplays) {
  struct Case {
    const char* file;
    const char* pixels;
    const char* writtenAs;  // the same picture written in another format, or nothing
    std::uint32_t width;
    std::uint32_t height;
  };
  const Case cases[] = {
      {"wizard250x122.monob", "monob", nullptr, 250, 122},
      {"logo128x64.mono-pages", "mono-pages", nullptr, 128, 64},
      {"wizard250x122.monob", "monob", "monob-lsb", 250, 122},
      {"logo128x64.mono-pages", "mono-pages", "monob", 128, 64},
      {"wizard250x122.monob", "monob", "gray4", 250, 122},
      {"logo128x64.mono-pages", "mono-pages", "epd-bwry", 128, 64},
  };
  Guesser guesser;
  PixelWriter writer;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + (c.writtenAs != nullptr ? c.writtenAs : c.pixels));
    std::vector<std::uint8_t> bytes = ReadFixture(c.file);
    ASSERT_FALSE(bytes.empty());
    const char* expected = c.pixels;
    if (c.writtenAs != nullptr) {
      const std::vector<std::uint32_t> picture = Decoded(bytes, *FindPixelFormat(c.pixels), c.width, c.height);
      writer.Write({c.width, c.height, picture}, *FindPixelFormat(c.writtenAs), Dither::None);
      bytes.assign(writer.Bytes().begin(), writer.Bytes().end());
      expected = c.writtenAs;
    }
    const auto guess = guesser.Guess(bytes, GuessFormats(1), 0);
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->width, c.width);
    EXPECT_EQ(guess->height, c.height);
    // A set that shows the picture's colours alike is as right (black and white are the
    // same values with yellow or without).
    const auto right = Decoded(bytes, *FindPixelFormat(expected), c.width, c.height);
    EXPECT_EQ(Decoded(bytes, guess->format, c.width, c.height), right) << "guessed " << guess->format.name;
  }
}

// A smooth picture `width` bytes a row, one byte a pixel, cut to `length` bytes.
std::vector<std::uint8_t> Strip(std::uint32_t width, std::uint32_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint32_t x = i % width;
    const std::uint32_t y = i / width;
    bytes[i] = static_cast<std::uint8_t>((x * 7 + y * 3) / 4 + (i * 2654435761u >> 30));
  }
  return bytes;
}

// Lengths with no divisor pair of a picture's shape: the widths around the square are
// tried, each leaving the rest of the last row over; none beyond the shape's limit of 16:1
// however alike the rows of a wider reading, and most of the data shown.
TEST(Guess, WithoutADivisorPairTheShapeKeepsToItsLimit) {
  struct Case {
    std::uint32_t length;  // gray pixels
    std::uint32_t rowOfTheData;
  };
  const Case cases[] = {{997, 222}, {997, 31}, {1009, 300}, {4099, 64}, {4099, 500}, {65521, 2000}};
  Guesser guesser;
  const std::vector<PixelFormat> gray = {*FindPixelFormat("gray")};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " pixels in rows of " + std::to_string(c.rowOfTheData));
    const auto guess = guesser.Guess(Strip(c.rowOfTheData, c.length), gray, 0);
    ASSERT_TRUE(guess.has_value());
    EXPECT_LE(guess->width, 16u * guess->height);
    EXPECT_LE(guess->height, 16u * guess->width);
    EXPECT_LE(std::uint64_t{guess->width} * guess->height, c.length);
    EXPECT_GT(std::uint64_t{guess->width} * (guess->height + 1), c.length);
  }
}

// However many widths a length allows, the guess compares a bounded number of pixel pairs
// per format: a few for every candidate width, many only for the best few. Lengths with and
// without a divisor pair cost alike.
TEST(Guess, TheWorkOfAGuessIsBoundedByTheData) {
  struct Case {
    const char* pixels;
    std::uint32_t length;  // bytes
    std::uint32_t pixelBytes;
  };
  const Case cases[] = {
      {"gray", 16381, 1},             // a string of the length of many in one file, a prime
      {"gray", 1048573, 1},           // a prime
      {"gray", 1048576, 1},           // 2^20
      {"rgb565le", 2 * 524287, 2},    // twice a prime
      {"bgra", 4 * 262139, 4},        // four times a prime
      {"bgra", 4 * 2 * 3 * 5 * 7 * 11 * 13 * 17, 4},  // many divisors
  };
  Guesser guesser;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pixels) + ", " + std::to_string(c.length) + " bytes");
    const std::vector<PixelFormat> formats = {*FindPixelFormat(c.pixels)};
    const std::uint32_t pixels = c.length / c.pixelBytes;
    const auto width = static_cast<std::uint32_t>(std::sqrt(pixels)) + 3;
    ASSERT_TRUE(guesser.Guess(Strip(width, c.length), formats, 0).has_value());
    EXPECT_LE(guesser.ComparedPairs(), 2u * pixels + 1000000u);
  }
}

// The display formats are scored at the few sizes whose bytes are the array's, a sample of
// pixels each: on 2 MiB, a square of 4096 x 4096 pixels of 1 bit and of 2048 x 2048 of 4,
// they add few comparisons to those of the other formats.
TEST(Guess, DisplayFormatsAddBoundedWork) {
  const std::vector<std::uint8_t> bytes = Strip(1451, 2u << 20);
  std::vector<PixelFormat> others;
  std::size_t displays = 0;
  for (const PixelFormat& f : GuessFormats(1)) {
    if (f.bitsPerPixel < 8) {
      ++displays;
    } else {
      others.push_back(f);
    }
  }
  Guesser guesser;
  ASSERT_TRUE(guesser.Guess(bytes, others, 0).has_value());
  const std::uint64_t withoutDisplays = guesser.ComparedPairs();
  ASSERT_TRUE(guesser.Guess(bytes, GuessFormats(1), 0).has_value());
  EXPECT_GT(guesser.ComparedPairs(), withoutDisplays);  // the squares were scored
  EXPECT_LE(guesser.ComparedPairs() - withoutDisplays, displays * (17u * 3u + 3u) * 16385u);
}

TEST(Guess, NothingFromTooFewBytes) {
  Guesser guesser;
  const std::vector<std::uint8_t> one = {7};
  const std::vector<PixelFormat> formats = {*FindPixelFormat("rgb24")};
  EXPECT_FALSE(guesser.Guess(one, formats, 0).has_value());
  EXPECT_FALSE(guesser.Guess({}, GuessFormats(1), 0).has_value());
}

}  // namespace
}  // namespace bq::foreign
