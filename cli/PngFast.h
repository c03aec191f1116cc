#pragma once
// The commonest PNG, decoded here without libpng: 8-bit RGB or RGBA, not interlaced, no
// tRNS chunk, nothing damaged or out of the ordinary. libpng unfilters such rows one
// scalar byte at a time and then copies them through its transforms; here each row is
// unfiltered pixel by pixel straight into its words, and the image data goes from the
// input into zlib without a copy. Whatever this reader is not sure to give exactly as the
// libpng reader gives it, it declines, and ReadPngRows reads that PNG through libpng
// from its start: a picture this reader takes always comes out as libpng gives it.
#include <span>

#include "PngRows.h"

namespace bq::cli {

// A PNG in memory.
PngRows ReadPngRowsFast(std::span<const unsigned char> bytes, RowSink& sink);
// A PNG read from the descriptor's position on, a block at a time (a regular file: the
// caller goes back to its start when this reader declines).
PngRows ReadPngFdRowsFast(int fd, RowSink& sink);

}  // namespace bq::cli
