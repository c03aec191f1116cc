#include "SourceItems.h"

namespace bq {

ItemNumber ReadHeaderItem(LineSource& in) {
  LineItem item;
  for (int c = in.Peek(); c != kEndOfLine && item.Feed(static_cast<unsigned char>(c)); c = in.Peek()) in.Advance();
  return item.Number();
}

}  // namespace bq
