#pragma once
// A PNG read row by row through libpng, the library Qt's own PNG reader uses: only one
// row of the picture is ever held, so no page of a whole picture is touched. The words
// are exactly those Qt gives for the same file (QImageReader::read, then ARGB32); what
// this reader cannot give exactly (16-bit samples, grey with a tRNS key, interlacing,
// anything libpng complains about) it declines, and Qt reads that picture instead.
// The commonest PNGs, 8-bit RGB and RGBA, go through a faster reader of its own first
// (PngFast.h), which gives exactly libpng's rows or leaves the PNG to libpng.
#include <cstdint>
#include <span>
#include <string>

namespace bq::cli {

// Takes a picture row by row.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The picture's size, before any row. False stops the reading: the sink refuses the
  // picture (too large, ...). May be called again after a Declined read, to start over.
  virtual bool Begin(int width, int height) = 0;
  // One row of `width` pixels as non-premultiplied 0xAARRGGBB words, top to bottom.
  virtual void Row(std::span<const std::uint32_t> argb) = 0;
};

enum class PngRows {
  Read,      // Begin, then every row, then the file's end chunk was read without error
  Stopped,   // Begin returned false; no row was given
  Declined,  // not a PNG this reader takes, or damage met; Qt is to read it instead.
             // Begin and some rows may already have gone to the sink.
};

// A PNG in memory (standard input is read whole first).
PngRows ReadPngRows(std::span<const unsigned char> bytes, RowSink& sink);
// A PNG file, read as the decoder goes. Only a regular file (a pipe's bytes could not be
// read again by Qt); a file that cannot be opened is Declined too (Qt words the error).
PngRows ReadPngFileRows(const std::string& path, RowSink& sink);

// The libpng reader alone, without the fast reader in front of it (PngFast.h): for the
// tests and the fuzz target that hold the two against each other.
PngRows ReadPngRowsLibpng(std::span<const unsigned char> bytes, RowSink& sink);

}  // namespace bq::cli
