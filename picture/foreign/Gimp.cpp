// GIMP's two C exports. "C source": the size and bytes per pixel in a struct beside a
// string of pixels (`gimp_image = { 5, 3, 3, "..." }`), or in macros beside an array
// (`#define NAME_WIDTH (5)`, `NAME_pixel_data[]`), plain or run-length coded. "C header":
// `static unsigned int width = 5;` and `height`, then `header_data`: a string of four
// characters per pixel, or bytes indexing `header_data_cmap`.
#include <algorithm>

#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

const char* SourcePixels(std::uint32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 2: return "rgb565le";
    case 3: return "rgb24";
    case 4: return "rgba";
    default: return nullptr;
  }
}

const char* SourceFormatName(std::uint32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 2: return "RGB16";
    case 3: return "RGB";
    case 4: return "RGBA";
    default: return "";
  }
}

void DescribeSource(const CFacts& facts, std::int32_t arrayIndex, bool runLength, std::uint32_t width,
                    std::uint32_t height, std::uint32_t bytesPerPixel, std::int32_t line,
                    std::vector<Description>& pictures) {
  const CArray& array = facts.arrays[static_cast<std::size_t>(arrayIndex)];
  Description d = Describe(Layout::GimpC, facts, arrayIndex, width, height);
  const char* pixels = SourcePixels(bytesPerPixel);
  d.statedFormat = pixels != nullptr ? SourceFormatName(bytesPerPixel) : std::to_string(bytesPerPixel) + " Bytes je Pixel";
  if (pixels == nullptr) {
    AddFinding(d, ForeignProblem::UnknownFormat, line, d.statedFormat);
  } else {
    d.pixels = pixels;
  }
  if (runLength) d.compression = Compression::GimpRle;
  // The array is declared one byte longer than its pixels, for the string's closing NUL.
  if (array.declaredCount > 0) {
    d.statedDataSize = array.declaredCount - 1;
    const std::uint64_t needed = std::uint64_t{width} * height * bytesPerPixel;
    if (!runLength && pixels != nullptr && static_cast<std::uint64_t>(d.statedDataSize) != needed) {
      AddFinding(d, ForeignProblem::SizeMismatch, array.line,
                 std::to_string(d.statedDataSize) + " statt " + std::to_string(needed) + " Bytes");
    }
  }
  pictures.push_back(std::move(d));
}

// The struct form: the string is the array "<struct>.pixel_data" or ".rle_pixel_data".
void StructForm(const CFacts& facts, std::vector<Description>& pictures) {
  for (const CStruct& s : facts.structs) {
    const auto width = StatedNumber(s.Field("width"));
    const auto height = StatedNumber(s.Field("height"));
    const auto bytesPerPixel = StatedNumber(s.Field("bytes_per_pixel"));
    if (!width || !height || !bytesPerPixel) continue;
    for (const bool runLength : {false, true}) {
      const std::int32_t index = facts.ArrayIndex(s.name + (runLength ? ".rle_pixel_data" : ".pixel_data"));
      if (index >= 0) DescribeSource(facts, index, runLength, *width, *height, *bytesPerPixel, s.line, pictures);
    }
  }
}

// The macros form: NAME_pixel_data or NAME_rle_pixel_data beside NAME_WIDTH, NAME_HEIGHT
// and NAME_BYTES_PER_PIXEL.
void MacrosForm(const CFacts& facts, std::vector<Description>& pictures) {
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const std::string& name = facts.arrays[i].name;
    const bool runLength = EndsWith(name, "_rle_pixel_data");
    if (!runLength && !EndsWith(name, "_pixel_data")) continue;
    const std::string prefix = name.substr(0, name.size() - (runLength ? 15 : 11));
    const auto width = StatedNumber(facts, prefix + "_WIDTH");
    const auto height = StatedNumber(facts, prefix + "_HEIGHT");
    const auto bytesPerPixel = StatedNumber(facts, prefix + "_BYTES_PER_PIXEL");
    if (!width || !height || !bytesPerPixel) continue;
    DescribeSource(facts, static_cast<std::int32_t>(i), runLength, *width, *height, *bytesPerPixel,
                   facts.arrays[i].line, pictures);
  }
}

}  // namespace

void RecogniseGimpC(const CFacts& facts, std::vector<Description>& pictures) {
  StructForm(facts, pictures);
  MacrosForm(facts, pictures);
}

void RecogniseGimpHeader(const CFacts& facts, std::vector<Description>& pictures) {
  const auto width = StatedNumber(facts, "width");
  const auto height = StatedNumber(facts, "height");
  const std::int32_t index = facts.ArrayIndex("header_data");
  if (!width || !height || index < 0) return;
  const CArray& data = facts.arrays[static_cast<std::size_t>(index)];
  Description d = Describe(Layout::GimpHeader, facts, index, *width, *height);
  if (data.fromString) {
    d.pixels = "gimp-header";
    d.statedFormat = "RGB";
  } else {
    // Indexed: one byte per pixel into a colour map of R, G, B rows.
    const CArray* cmap = facts.Array("header_data_cmap");
    if (cmap == nullptr) return;
    d.pixels = "pal8";
    d.statedFormat = "INDEXED";
    // An index is a byte: entries beyond 256 are never shown.
    static const PixelFormat kEntry = *FindPixelFormat("rgb24");
    DecodeColours(cmap->bytes, kEntry, 256, d.palette);
  }
  pictures.push_back(std::move(d));
}

}  // namespace bq::foreign
