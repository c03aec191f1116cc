/*
 * Builds the example pictures in memory: colour words from scaled gradients, or palette indexes
 * from simple shapes. Each builder sizes its vector to width times height and fills it so entry y
 * * width + x is the pixel at column x, row y.
 */
#include "ExamplePictures.h"

#include <array>
#include <cstddef>
#include <cstdlib>

namespace bq {

namespace {

constexpr std::array<std::uint16_t, 16> kSixteenColors = {
    0x0000, 0x001F, 0x07E0, 0xF800, 0x07FF, kExampleKeyColor, 0xFFE0, 0xFFFF,
    0x8410, 0x0010, 0x0400, 0x8000, 0x0410, 0x8010, 0x8400, 0xC618};

// Red fills bits 0 to 4, green bits 5 to 10, blue bits 11 to 15; higher bits of each part are
// dropped.
std::uint16_t Word(unsigned red, unsigned green, unsigned blue) {
  return static_cast<std::uint16_t>((red & 31u) | (green & 63u) << 5 | (blue & 31u) << 11);
}

// Maps 0..range onto 0..top; a range of zero, from a side of one pixel, gives 0. Example: value
// 32, range 63, top 31 gives 15.
unsigned Scale(unsigned value, unsigned range, unsigned top) {
  return range == 0 ? 0 : value * top / range;
}

}  // namespace

PlainPicture GradientPicture(std::uint16_t width, std::uint16_t height) {
  PlainPicture p{kExampleKeyColor, width, height, {}};
  p.Pixels.resize(std::size_t{width} * height);
  // Exact colours in 8 x 8 blocks along the top, the key colour below the first.
  constexpr std::array<std::uint16_t, 5> blocks = {0x001F, 0x07E0, 0xF800, 0xFFFF, 0x0000};
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      std::uint16_t w = Word(Scale(x, width - 1u, 31), Scale(y, height - 1u, 63),
                             Scale(x + y, width + height - 2u, 30));
      const unsigned block = (x - 4) / 10;
      // Blocks are 8 pixels wide every 10 columns from x = 4; for x below 4 the unsigned block
      // number wraps but this test is false. Example: x = 27 gives block 2, offset 3.
      const bool inBlockColumn = x >= 4 && (x - 4) % 10 < 8;
      if (inBlockColumn && y >= 4 && y < 12 && block < blocks.size()) w = blocks[block];
      if (inBlockColumn && y >= 14 && y < 22 && block == 0) w = kExampleKeyColor;
      p.Pixels[std::size_t{y} * width + x] = w;
    }
  }
  return p;
}

CodedPicture RunsPicture(std::uint16_t width, std::uint16_t height) {
  CodedPicture p{kExampleKeyColor, width, height, 5, 15,
                 {kSixteenColors.begin(), kSixteenColors.end()}, {}};
  p.Indexes.resize(std::size_t{width} * height);
  const int cx = width / 2;
  const int cy = height / 2;
  const int r = height / 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inDisc = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
      // Inside the disc the index steps through 8..15 every 16 columns; outside, 1..5 every 8
      // rows.
      const int index = inDisc ? 8 + (x / 16) % 8 : 1 + (y / 8) % 5;  // bands use 1..5
      p.Indexes[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(index);
    }
  }
  return p;
}

CodedPicture OneBitPicture(std::uint16_t width, std::uint16_t height) {
  CodedPicture p{0, width, height, 1, 1, {0xFFFF, 0x0000}, {}};
  p.Indexes.resize(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const bool frame = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
      const bool dark = frame || ((x / 4) + (y / 4)) % 2 == 1;
      p.Indexes[std::size_t{y} * width + x] = dark ? 1 : 0;
    }
  }
  return p;
}

PlainPicture LargestPlainPicture() { return GradientPicture(1024, 1024); }

CodedPicture LargestCodedPicture() {
  constexpr std::uint16_t width = 2048;
  constexpr std::uint16_t height = 1024;
  CodedPicture p{kExampleKeyColor, width, height, 8, 15,
                 {kSixteenColors.begin(), kSixteenColors.end()}, {}};
  p.Indexes.resize(std::size_t{width} * height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // Indexes 0..15; x / 3 keeps each run along a row to at most 3 pixels.
      p.Indexes[std::size_t{y} * width + x] = static_cast<std::uint8_t>(((x / 3) ^ (y / 5)) & 15u);
    }
  }
  return p;
}

}  // namespace bq
