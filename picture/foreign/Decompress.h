#pragma once
// Compressed pixel data of other tools, decoded into a reused buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "Foreign.h"

namespace bq::foreign {

// LVGL's compressed data: three little-endian 32-bit words (method 1 = RLE, 2 = LZ4, the
// compressed length, the raw length), then the data. RLE works on blocks of `pixelBytes`
// bytes: a control byte with bit 7 set is followed by (control & 0x7f) literal blocks,
// any other is followed by one block repeated `control` times.
//
// GIMP's run-length data: a control byte of 128 or more repeats the next pixel
// (control - 128) times, below 128 it is followed by that many literal pixels; runs cross
// row ends. A count of 0 (128 or 0) is damage. It ends when `rawBytes` bytes are out.
//
// lcd-image-converter's run-length data works on its blocks of `blockBytes` bytes (1, 2 or
// 4, the array's elements as little-endian numbers): a block below half its range (1 to 127
// for bytes) is followed by one block repeated that many times, a block at or above it is a
// negative count (0xFD: -3) of literal blocks that follow; runs cross row ends. A count of 0
// is damage. It ends when `rawBytes` bytes are out.
//
// All hand back false when the data does not decode to what it says (the buffer holds
// what did decode); nothing longer than `maxRaw` bytes is ever produced.
bool InflateLvgl(std::span<const std::uint8_t> data, std::uint32_t pixelBytes, std::uint64_t maxRaw,
                 std::vector<std::uint8_t>& out);
bool InflateGimpRle(std::span<const std::uint8_t> data, std::uint32_t pixelBytes, std::uint64_t rawBytes,
                    std::vector<std::uint8_t>& out);
bool InflateLcdRle(std::span<const std::uint8_t> data, std::uint32_t blockBytes, std::uint64_t rawBytes,
                   std::vector<std::uint8_t>& out);

// The bytes each kind of data says it decodes to, without decoding it: LVGL's raw length
// word (0 without a header), the sums of GIMP's and lcd-image-converter's counts up to
// where the data ends or is damaged. For a size to be worked out from, not trusted.
std::uint64_t LvglRawBytes(std::span<const std::uint8_t> data);
std::uint64_t GimpRleRawBytes(std::span<const std::uint8_t> data, std::uint32_t pixelBytes);
std::uint64_t LcdRleRawBytes(std::span<const std::uint8_t> data, std::uint32_t blockBytes);

}  // namespace bq::foreign
