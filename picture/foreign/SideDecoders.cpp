#include "SideDecoders.h"

#include <algorithm>

#include "ForeignTexts.h"

namespace bq::foreign {

// GIMP's C header: four printable characters per pixel, 6 bits each plus 33, the 24 bits
// R, G, B from the first character's high bits on.
void DecodeGimpHeader(std::span<const std::uint8_t> bytes, const Description& d, DecodedPicture& out) {
  const std::size_t count = std::size_t{d.width} * d.height;
  out.argb.resize(count);
  out.stored.resize(count);
  out.storedDigits = 6;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = i * 4 + k;
      const std::uint32_t c = at < bytes.size() ? bytes[at] : 33u;
      value = value << 6 | ((c - 33u) & 63u);
    }
    out.stored[i] = value;
    out.argb[i] = 0xFF000000u | value;
  }
}

// An XPM picture: each pixel's colour line, by the characters of its row string.
void DecodeXpm(const std::vector<std::uint32_t>& indexes, const Description& d, DecodedPicture& out) {
  out.argb.resize(indexes.size());
  out.stored.resize(indexes.size());
  out.storedDigits = d.palette.size() > 0x100 ? 4 : 2;
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const std::uint32_t index = indexes[i];
    out.stored[i] = index == kXpmNoColour ? 0 : index;
    out.argb[i] = index < d.palette.size() ? d.palette[index] : 0;
  }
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
// padded to whole bytes, 1 = opaque) gives each pixel its alpha. The layout pairs only a
// mask of the whole size; a byte it would lack reads as transparent.
void ApplyMask(const CFacts& facts, const Description& d, DecodedPicture& picture) {
  const CArray* mask = facts.Array(d.maskArray);
  if (mask == nullptr) return;
  const std::uint64_t rowBytes = (std::uint64_t{d.width} + 7) / 8;
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    for (std::uint32_t x = 0; x < d.width; ++x, ++i) {
      const std::uint64_t at = y * rowBytes + x / 8;
      const bool opaque = at < mask->bytes.size() && (std::uint32_t{mask->bytes[static_cast<std::size_t>(at)]} >> (7 - x % 8) & 1u) != 0;
      picture.argb[i] = (picture.argb[i] & 0x00FFFFFFu) | (opaque ? 0xFF000000u : 0u);
    }
  }
  picture.hasAlpha = true;
}

bool AnyTransparent(const std::vector<std::uint32_t>& argb) {
  return std::any_of(argb.begin(), argb.end(), [](std::uint32_t c) { return c >> 24 != 0xFFu; });
}

}  // namespace bq::foreign
