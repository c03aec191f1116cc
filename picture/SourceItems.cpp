#include "SourceItems.h"

namespace bq {

ItemNumber ReadHeaderItem(LineSource& in) {
  LineItem item;
  for (int c = in.Peek(); c != kEndOfLine && item.Feed(static_cast<unsigned char>(c)); c = in.Peek()) in.Advance();
  return item.Number();
}

std::uint64_t CountRemainingWords(PixelItems items) {
  std::uint64_t words = 0;
  std::uint16_t w = 0;
  while (items.Next(w)) ++words;
  return words;
}

}  // namespace bq
