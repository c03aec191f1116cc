#pragma once
// The decoders beside the pixel table: pictures whose pixels are a layout's own code (an
// XPM's colour characters, the characters of GIMP's C header), the palette that leads
// LVGL's compressed indexed data, and a 1-bit mask in an array of its own.
#include <cstdint>
#include <span>
#include <vector>

#include "CText.h"
#include "Foreign.h"
#include "Layouts.h"
#include "PixelFormats.h"

namespace bq::foreign {

// GIMP's C header: four printable characters per pixel.
void DecodeGimpHeader(std::span<const std::uint8_t> bytes, const Description& d, DecodedPicture& out);
// An XPM picture from each pixel's colour line (XpmIndexes).
void DecodeXpm(const std::vector<std::uint32_t>& indexes, const Description& d, DecodedPicture& out);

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

// Gives each pixel the alpha of the mask array the description names.
void ApplyMask(const CFacts& facts, const Description& d, DecodedPicture& picture);

// Whether any pixel is less than opaque.
bool AnyTransparent(const std::vector<std::uint32_t>& argb);

}  // namespace bq::foreign
