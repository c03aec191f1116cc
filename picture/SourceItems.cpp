#include "SourceItems.h"

namespace bq {

ItemNumber ReadHeaderItem(LineSource& in) {
  LineItem item;
  for (;;) {
    const std::span<const unsigned char> bytes = in.Window();
    const unsigned char* end = bytes.data() + bytes.size();
    const unsigned char* stop = item.Feed(bytes.data(), end);  // a line end ends the item
    in.Skip(static_cast<std::size_t>(stop - bytes.data()));
    if (stop != end || bytes.empty()) return item.Number();
  }
}

OtherItem ReadOtherItem(LineSource& in, DamageReport* damage, bool startsWithSlash) {
  ItemNumber number;
  OtherItem item;
  if (startsWithSlash) number.Feed('/');
  for (;;) {
    const std::span<const unsigned char> bytes = in.Window();
    const unsigned char* end = bytes.data() + bytes.size();
    // Once the number is settled, the rest of the item is passed over.
    const unsigned char* stop = SkipCharsOf(kInsideItem, number.FeedText(bytes.data(), end), end);
    const auto n = static_cast<std::size_t>(stop - bytes.data());
    in.Skip(n);
    if (n == bytes.size()) {
      if (bytes.empty()) break;  // the end of the file
      continue;
    }
    if (bytes[n] != '/') break;
    const Comment comment = SkipCommentAfterSlash(in);
    if (comment != Comment::None) {
      item.blockCommentOpened = comment == Comment::Block;
      break;
    }
    number.Feed('/');  // a lone slash belongs to the item
  }
  NoteItem(damage, number, in.LineNo());
  item.word = number.Value();
  return item;
}

std::uint64_t CountRemainingWords(PixelItems items) {
  std::uint64_t words = 0;
  std::uint16_t w = 0;
  while (items.Next(w)) ++words;
  return words;
}

}  // namespace bq
