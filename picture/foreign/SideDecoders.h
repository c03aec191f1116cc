#pragma once
// The steps beside the pixel table: pictures whose pixels are a layout's own code (an XPM's
// colour characters, the characters of GIMP's C header) turned into values of a table row,
// the palette that leads LVGL's compressed indexed data, and a 1-bit mask in an array of
// its own read as a row of the table.
#include <cstdint>
#include <span>
#include <vector>

#include "CText.h"
#include "Foreign.h"
#include "Layouts.h"
#include "PixelFormats.h"

namespace bq::foreign {

// GIMP's C header: the characters of `pixels` pixels (four each) as values of the table's
// gimp-header-words row, into `values`; no more than the characters begin. Gives their bytes.
std::span<const std::uint8_t> GimpHeaderValues(std::span<const std::uint8_t> characters, std::uint64_t pixels,
                                               std::vector<std::uint32_t>& values);
// The bytes of 32-bit words in the machine's order, as the table's rows of a layout's own
// code read them.
std::span<const std::uint8_t> WordBytes(const std::vector<std::uint32_t>& words);
// An XPM picture read through the table's xpm-lines row from its colour-line numbers
// (XpmIndexes): a pixel that names no colour line shows nothing, transparent with the
// value 0; a value shows as two hexadecimal digits, four beyond 256 colour lines. True
// where a pixel was so.
bool BlankUnnamedXpmPixels(const Description& d, DecodedPicture& out);

// At least one row, at most what 32 bits count.
std::uint32_t AtLeastOneRow(std::uint64_t rows);
// The rows of a picture in a layout's own code whose width alone is given.
std::uint32_t XpmRows(const CArray& array, const Description& d);
std::uint32_t GimpHeaderRows(std::span<const std::uint8_t> data, const Description& d);
// What an XPM's strings lack, hold beyond the picture or name wrongly, counted in pixels.
void AddXpmFindings(const XpmPixels& found, std::int32_t line, std::vector<Finding>& findings);

// LVGL's indexed formats compressed: takes the palette that leads the decompressed bytes
// into the description (where it has none) and gives the bytes after it.
std::span<const std::uint8_t> TakePalette(std::span<const std::uint8_t> data, const PixelFormat& f, Description& d);

// Gives each pixel the alpha of the mask array the description names (read into `mask`,
// whose buffers are reused).
void ApplyMask(const CFacts& facts, const Description& d, DecodedPicture& mask, DecodedPicture& picture);

}  // namespace bq::foreign
