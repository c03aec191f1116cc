#include "SideDecoders.h"

#include <algorithm>
#include <array>

#include "ForeignTexts.h"

namespace bq::foreign {

namespace {

// GIMP's C header: four printable characters per pixel, 6 bits each plus 33, the 24 bits
// R, G, B from the first character's high bits on.
std::uint32_t GimpHeaderValue(const std::uint8_t* c) {
  return ((c[0] - 33u) & 63u) << 18 | ((c[1] - 33u) & 63u) << 12 | ((c[2] - 33u) & 63u) << 6 | ((c[3] - 33u) & 63u);
}

}  // namespace

std::span<const std::uint8_t> GimpHeaderValues(std::span<const std::uint8_t> characters, std::uint64_t pixels,
                                               std::vector<std::uint32_t>& values) {
  const std::size_t given = static_cast<std::size_t>(std::min<std::uint64_t>(pixels, (characters.size() + 3) / 4));
  values.resize(given);
  const std::size_t whole = std::min(given, characters.size() / 4);
  for (std::size_t i = 0; i < whole; ++i) values[i] = GimpHeaderValue(&characters[i * 4]);
  if (whole < given) {
    // The last pixel lacks characters: they stand for 33, 6 bits of 0.
    std::array<std::uint8_t, 4> last{33, 33, 33, 33};
    std::copy(characters.begin() + static_cast<std::ptrdiff_t>(whole * 4), characters.end(), last.begin());
    values[whole] = GimpHeaderValue(last.data());
  }
  return WordBytes(values);
}

std::span<const std::uint8_t> WordBytes(const std::vector<std::uint32_t>& words) {
  return {reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * sizeof(std::uint32_t)};
}

bool BlankUnnamedXpmPixels(const Description& d, DecodedPicture& out) {
  out.storedDigits = d.palette.size() > 0x100 ? 4 : 2;
  bool blanked = false;
  for (std::size_t i = 0; i < out.stored.size(); ++i) {
    if (out.stored[i] != kXpmNoColour) continue;
    out.stored[i] = 0;
    out.argb[i] = 0;
    blanked = true;
  }
  return blanked;
}

std::uint32_t AtLeastOneRow(std::uint64_t rows) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rows, 1, UINT32_MAX));
}

// The height of a picture whose width alone is given, by the layout's own rule: an XPM
// has a string per row (up to its extensions), GIMP's header four characters per pixel;
// at least one row.
std::uint32_t XpmRows(const CArray& array, const Description& d) {
  std::uint64_t rows = 0;
  for (std::uint64_t at = d.dataOffset; at < array.strings.size() && !array.strings[at].starts_with("XPMEXT"); ++at) ++rows;
  return AtLeastOneRow(rows);
}

std::uint32_t GimpHeaderRows(std::span<const std::uint8_t> data, const Description& d) {
  return AtLeastOneRow(data.size() / std::max<std::uint64_t>(1, std::uint64_t{d.width} * 4));
}

// What an XPM's strings lack, hold beyond the picture or name wrongly, counted in pixels.
void AddXpmFindings(const XpmPixels& found, std::int32_t line, std::vector<Finding>& findings) {
  if (found.missing > 0) findings.push_back(Finding{ForeignProblem::DataShort, line, found.missing, "", Counted::Pixels});
  if (found.extra > 0) findings.push_back(Finding{ForeignProblem::DataLong, line, found.extra, "", Counted::Pixels});
  if (found.unnamed > 0) {
    findings.push_back(Finding{ForeignProblem::UnknownFormat, line, found.unnamed,
                               UnnamedCharactersText(found.firstUnnamed), Counted::Pixels});
  }
}

// LVGL's indexed formats compressed: the palette of 2^bits B, G, R, A entries leads the
// decompressed bytes.
std::span<const std::uint8_t> TakePalette(std::span<const std::uint8_t> data, const PixelFormat& f,
                                          Description& d) {
  if (f.kind != PixelKind::Indexed || !d.palette.empty()) return data;
  const std::size_t entries = std::size_t{1} << std::min<std::uint32_t>(f.bitsPerPixel, 8);
  DecodeLvglPalette(data, entries, d.palette);
  return data.subspan(std::min(data.size(), entries * 4));
}

// A 1-bit mask of the picture's size in another array (most significant bit first, rows
// padded to whole bytes, 1 = opaque: the table's 1-bit alpha) gives each pixel its alpha.
// The layout pairs only a mask of the whole size; a byte it would lack reads as
// transparent.
void ApplyMask(const CFacts& facts, const Description& d, DecodedPicture& mask, DecodedPicture& picture) {
  const CArray* array = facts.Array(d.maskArray);
  if (array == nullptr) return;
  static const PixelFormat kMask = *FindPixelFormat("lvgl-a1");
  Description shape;
  shape.width = d.width;
  shape.height = d.height;
  DecodePixels(array->bytes, kMask, shape, mask);
  for (std::size_t i = 0; i < picture.argb.size(); ++i) {
    picture.argb[i] = (picture.argb[i] & 0x00FFFFFFu) | (mask.argb[i] & 0xFF000000u);
  }
  picture.hasAlpha = true;
}

}  // namespace bq::foreign
