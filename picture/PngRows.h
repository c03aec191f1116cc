#pragma once
// A PNG read row by row through libspng: only one row is held (a whole picture only when
// it is interlaced, as its rows are complete only after the last pass). The words are
// exactly those Qt's reader gives for the same file as ARGB32: the same colour table for
// palettes and grey of up to 8 bits (a tRNS key grey is transparent black, or transparent
// white in 1-bit pictures; a palette index past the palette reads as index 0), and 16-bit
// samples rounded to 8 bits as Qt rounds them. One kind Qt reads wrongly, 16-bit colour
// with a tRNS key (its rows come out shifted); here its key pixels are transparent.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace bq {

// Takes a picture row by row.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The picture's size, once, before any row. False stops the reading: the sink refuses
  // the picture (too large, ...).
  virtual bool Begin(int width, int height) = 0;
  // One row of `width` pixels as non-premultiplied 0xAARRGGBB words, top to bottom.
  virtual void Row(std::span<const std::uint32_t> argb) = 0;
};

enum class PngStatus {
  Read,     // Begin, every row, and the chunks up to the end chunk without damage
  Stopped,  // Begin returned false; no row was given
  Damaged,  // no PNG, or damage met (Begin and some rows may have gone to the sink)
};

struct PngResult {
  PngStatus Status = PngStatus::Damaged;
  std::string Reason;  // German, when Damaged
};

// The eight bytes every PNG file starts with.
bool StartsAsPng(std::span<const unsigned char> bytes);

// Where a streamed PNG's bytes come from.
class PngSource {
 public:
  virtual ~PngSource() = default;
  // Exactly `size` bytes into out; false at the end of the input or when it fails.
  virtual bool Read(unsigned char* out, std::size_t size) = 0;
  // The input failed (a read error, more bytes than allowed), rather than ended.
  virtual bool Failed() const = 0;
};

// A PNG from the source, which holds at most `length` bytes (a file's length, or the
// most standard input may bring): no chunk may claim more, nor the pixels more than so
// many bytes could inflate to. Reads no further than the end chunk.
PngResult ReadPng(PngSource& source, std::uint64_t length, RowSink& sink);
// A PNG in memory.
PngResult ReadPng(std::span<const unsigned char> bytes, RowSink& sink);

}  // namespace bq
