/*
 * Lists the decoded pixel colour stream as coordinate entries and formats one entry as text.
 * ListPixels resets the stream and walks rows in drawing order, taking one colour per pixel
 * through NextEntry. PixelListUsed lets a shorter listing zero the entries left by a longer one.
 */
#include "PixelList.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "PixelStream.h"

namespace bq {
namespace {

PixelEntry NextEntry(PictureState& s, std::int32_t x, std::int32_t y) {
  PixelEntry e{};
  e.X = x;
  e.Y = y;
  if (s.Format != 0) {
    // NextColor sets LastIndex, so the colour has to be read before PalIndex is copied.
    e.Color = ColorTo16(NextColor(s));
    e.PalIndex = static_cast<std::uint8_t>(s.LastIndex);
    e.Flags = kFlagPaletted;
  } else {
    e.Color = NextWord(s);
  }
  // A key colour of 0 marks nothing.
  if (s.KeyColor != 0 && e.Color == s.KeyColor) e.Flags |= kFlagKeyColor;
  return e;
}

}  // namespace

std::int32_t ListPixels(PictureState& s) {
  ResetStream(s);
  // The count is capped at the list's capacity, so a larger picture stops partway through a row.
  const auto total = static_cast<std::uint32_t>(std::min<std::uint64_t>(PixelCount(s), kPixelListCapacity));
  std::uint32_t n = 0;
  for (std::int32_t y = 0; y < s.PicHeight && n < total; ++y) {
    for (std::int32_t x = 0; x < s.PicWidth && n < total; ++x) {
      s.PixelList[n++] = NextEntry(s, x, y);
    }
  }
  // Entries an earlier, longer listing filled become zero again.
  if (n < s.PixelListUsed) {
    std::fill(s.PixelList.begin() + n, s.PixelList.begin() + s.PixelListUsed, PixelEntry{});
  }
  s.PixelListUsed = n;
  return static_cast<std::int32_t>(n);
}

RowText::RowText(const PixelEntry& e) {
  char* const end = chars_.data() + chars_.size();
  char* p = std::to_chars(chars_.data(), end, e.X).ptr;
  *p++ = ':';
  p = std::to_chars(p, end, e.Y).ptr;
  std::memcpy(p, " = ", 3);
  p += 3;
  if ((e.Flags & kFlagKeyColor) != 0) {
    *p++ = 'H';
  } else {
    // The index is written as a decimal number.
    p = std::to_chars(p, end, unsigned{e.PalIndex}).ptr;
  }
  size_ = static_cast<std::size_t>(p - chars_.data());
}

}  // namespace bq
