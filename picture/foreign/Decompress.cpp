/*
 * Decodes three kinds of compressed pixel data into a caller's buffer, and sums the lengths they
 * claim without decoding them. Repeat and Literal are the shared append steps: each checks both
 * the input left and the room left before it copies, so no decoder grows the buffer past its room.
 * Each Inflate clears the buffer first and decodes while both input and room remain. It answers
 * true only when the input was used exactly and the output reached the raw length exactly. The
 * RawBytes functions walk the same control words and only add up counts.
 */
#include "Decompress.h"

#include <lz4.h>

#include <algorithm>
#include <climits>

namespace bq::foreign {

namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::uint32_t kMethodRle = 1;
constexpr std::uint32_t kMethodLz4 = 2;

// Little-endian; callers make sure four bytes follow `at`.
std::uint32_t Word32(std::span<const std::uint8_t> data, std::size_t at) {
  return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 | std::uint32_t{data[at + 2]} << 16 |
         std::uint32_t{data[at + 3]} << 24;
}

// Appends `count` copies of the block at data[at..]; false when the block or the room runs out.
bool Repeat(std::span<const std::uint8_t> data, std::size_t at, std::size_t blockBytes, std::size_t count,
            std::size_t room, std::vector<std::uint8_t>& out) {
  // Callers keep at <= data.size(), out.size() <= room and blockBytes >= 1, so neither subtraction
  // wraps.
  if (blockBytes > data.size() - at) return false;
  // Dividing instead of multiplying count by blockBytes cannot overflow: room 10, 4 bytes out,
  // block 3 allows at most 2 copies.
  if (count > (room - out.size()) / blockBytes) return false;
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                                                     data.begin() + static_cast<std::ptrdiff_t>(at + blockBytes));
  return true;
}

bool Literal(std::span<const std::uint8_t> data, std::size_t at, std::size_t bytes, std::size_t room,
             std::vector<std::uint8_t>& out) {
  // Same preconditions as Repeat; bytes is already a product of the count and the block.
  if (bytes > data.size() - at || bytes > room - out.size()) return false;
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
             data.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  return true;
}

bool InflateLvglRle(std::span<const std::uint8_t> data, std::size_t blockBytes, std::size_t raw,
                    std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < data.size() && out.size() < raw) {
    const std::uint8_t control = data[at++];
    if ((control & 0x80u) != 0) {
      // Control 0x83 with 2-byte pixels takes 3 literal blocks, 6 bytes.
      const std::size_t bytes = std::size_t{control & 0x7Fu} * blockBytes;
      if (!Literal(data, at, bytes, raw, out)) return false;
      at += bytes;
    } else {
      // A control below 0x80 repeats one block that many times; control 0 copies nothing but still
      // uses up the block.
      if (!Repeat(data, at, blockBytes, control, raw, out)) return false;
      at += blockBytes;
    }
  }
  // Input left over after the raw length is reached fails, as does output that falls short.
  return at == data.size() && out.size() == raw;
}

}  // namespace

bool InflateLvgl(std::span<const std::uint8_t> data, std::uint32_t pixelBytes, std::uint64_t maxRaw,
                 std::vector<std::uint8_t>& out) {
  out.clear();
  if (data.size() < kHeaderBytes) return false;
  const std::uint32_t method = Word32(data, 0);
  const std::uint32_t compressed = Word32(data, 4);
  const std::uint32_t raw = Word32(data, 8);
  // What decodes is kept up to the limit, so that a picture shows as much as there is.
  const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(raw, maxRaw));
  const bool fits = raw <= maxRaw;
  const std::span<const std::uint8_t> body = data.subspan(kHeaderBytes);
  // A compressed length that disagrees with the bytes present still decodes what there is, but the
  // answer is false.
  const bool lengthAgrees = compressed == body.size();
  const std::span<const std::uint8_t> used = body.first(std::min<std::size_t>(compressed, body.size()));
  if (method == kMethodRle) {
    // The code works on whole pixels: the converter pads the data to a whole last pixel,
    // which is decoded and then dropped.
    const std::size_t block = std::max<std::uint32_t>(1, pixelBytes);
    // Room rounded up to whole blocks: limit 10 with 3-byte pixels gives 12, limit 9 stays 9.
    const std::size_t room = limit + (block - limit % block) % block;
    out.reserve(room);
    const bool whole = InflateLvglRle(used, block, room, out);
    if (out.size() > limit) out.resize(limit);
    // False may still leave decoded bytes in the buffer.
    return whole && fits && lengthAgrees;
  }
  if (method == kMethodLz4) {
    // LZ4 takes int sizes; beyond that nothing is decoded.
    if (used.size() > INT_MAX || limit > INT_MAX) return false;
    out.resize(limit);
    const auto* source = reinterpret_cast<const char*>(used.data());
    auto* target = reinterpret_cast<char*>(out.data());
    const auto sourceSize = static_cast<int>(used.size());
    const auto capacity = static_cast<int>(limit);
    // A block that decodes to more than the room fails here; then what fits is shown.
    int made = fits ? LZ4_decompress_safe(source, target, sourceSize, capacity) : -1;
    const bool whole = made == capacity;
    // Decodes at most capacity bytes, stopping early when the data ends.
    if (made < 0) made = LZ4_decompress_safe_partial(source, target, sourceSize, capacity, capacity);
    // A failure of both decodes keeps nothing.
    out.resize(made < 0 ? 0 : static_cast<std::size_t>(made));
    return whole && lengthAgrees;
  }
  // An unknown method leaves the buffer empty.
  return false;
}

bool InflateGimpRle(std::span<const std::uint8_t> data, std::uint32_t pixelBytes, std::uint64_t rawBytes,
                    std::vector<std::uint8_t>& out) {
  out.clear();
  const std::size_t raw = static_cast<std::size_t>(rawBytes);
  const std::size_t blockBytes = std::max<std::uint32_t>(1, pixelBytes);
  out.reserve(raw);
  std::size_t at = 0;
  while (at < data.size() && out.size() < raw) {
    const std::uint8_t control = data[at++];
    // A run of no pixels (128) or no literal pixels (0) is never written: the data is damaged.
    if (control == 128 || control == 0) return false;
    if (control >= 128) {
      // Control 130 repeats the next pixel 2 times.
      if (!Repeat(data, at, blockBytes, control - 128u, raw, out)) return false;
      at += blockBytes;
    } else {
      // Control 3 with 3-byte pixels takes 9 literal bytes.
      const std::size_t bytes = std::size_t{control} * blockBytes;
      if (!Literal(data, at, bytes, raw, out)) return false;
      at += bytes;
    }
  }
  return at == data.size() && out.size() == raw;
}

bool InflateLcdRle(std::span<const std::uint8_t> data, std::uint32_t blockBytes, std::uint64_t rawBytes,
                   std::vector<std::uint8_t>& out) {
  out.clear();
  const std::size_t raw = static_cast<std::size_t>(rawBytes);
  const std::size_t block = std::clamp<std::uint32_t>(blockBytes, 1, 4);
  // Block 1 gives range 256, so controls 1 to 127 repeat and 128 to 255 are literal counts.
  const std::uint64_t range = std::uint64_t{1} << (8 * block);
  out.reserve(raw);
  std::size_t at = 0;
  while (at < data.size() && out.size() < raw) {
    if (block > data.size() - at) return false;
    std::uint64_t control = 0;
    // Bytes are read from the last to the first, so the last is most significant: with block 2,
    // bytes FD FF give 0xFFFD.
    for (std::size_t k = block; k-- > 0;) control = control << 8 | data[at + k];
    at += block;
    if (control == 0) return false;
    if (control < range / 2) {
      if (!Repeat(data, at, block, static_cast<std::size_t>(control), raw, out)) return false;
      at += block;
    } else {
      // A byte control 0xFD gives 256 - 253 = 3 literal blocks; 0x80 gives 128.
      const std::uint64_t literal = range - control;
      // Checked before the multiplication, so literal * block cannot overflow and never exceeds
      // the room left.
      if (literal > (raw - out.size()) / block) return false;
      const std::size_t bytes = static_cast<std::size_t>(literal) * block;
      if (!Literal(data, at, bytes, raw, out)) return false;
      at += bytes;
    }
  }
  return at == data.size() && out.size() == raw;
}

std::uint64_t LvglRawBytes(std::span<const std::uint8_t> data) { return data.size() < kHeaderBytes ? 0 : Word32(data, 8); }

std::uint64_t GimpRleRawBytes(std::span<const std::uint8_t> data, std::uint32_t pixelBytes) {
  const std::uint64_t block = std::max<std::uint32_t>(1, pixelBytes);
  std::uint64_t raw = 0;
  std::uint64_t at = 0;
  while (at < data.size()) {
    const std::uint8_t control = data[static_cast<std::size_t>(at++)];
    // Every control is counted as it stands; a run whose bytes are cut short by the end of the
    // data still counts in full, and `at` passing the size ends the loop.
    const std::uint64_t count = control >= 128 ? control - 128u : control;
    raw += count * block;
    at += control >= 128 ? block : count * block;
  }
  return raw;
}

std::uint64_t LcdRleRawBytes(std::span<const std::uint8_t> data, std::uint32_t blockBytes) {
  const std::size_t block = std::clamp<std::uint32_t>(blockBytes, 1, 4);
  const std::uint64_t range = std::uint64_t{1} << (8 * block);
  std::uint64_t raw = 0;
  std::uint64_t at = 0;
  // A control needs a whole block; a trailing part of one ends the sum, as does a control of 0.
  while (at + block <= data.size()) {
    std::uint64_t control = 0;
    for (std::size_t k = block; k-- > 0;) control = control << 8 | data[static_cast<std::size_t>(at) + k];
    at += block;
    if (control == 0) break;
    // The same split as InflateLcdRle: below half the range a repeat taking one block, else range
    // - control literal blocks.
    const std::uint64_t count = control < range / 2 ? control : range - control;
    raw += count * block;
    at += control < range / 2 ? block : count * block;
  }
  return raw;
}

}  // namespace bq::foreign
