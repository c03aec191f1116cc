#pragma once
// Pieces of the source reader that stand on their own: the conversion of an item's
// text into a number, and the decoding of a quoted line for messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bq {

// The value of one item, fed a character at a time. The number text is the run of
// characters 0-9, A-F and X (either case) at the item's start; an X starts the number
// over as hexadecimal, so "0x1F" is 31 and "1x2" is 2. Decimal text stops at the first
// letter ("12AB" is 12). The value wraps like a 32-bit signed integer and keeps its low
// 16 bits ("70000" is 4464). Anything else ends the number text: "-5", "$10" and
// "abc" are 0, and "0x1234U" is $1234.
class ItemNumber {
 public:
  void Feed(char c);
  std::uint16_t Value() const { return static_cast<std::uint16_t>(value_ & 0xFFFFu); }

 private:
  std::uint32_t value_ = 0;  // the 32-bit value, kept unsigned so it wraps without overflow
  bool hex_ = false;
  bool converting_ = true;   // the conversion has not stopped yet
  bool collecting_ = true;   // still inside the number text
};

std::uint16_t ParseItem(std::string_view item);

// A line quoted in a message, as UTF-8: the bytes decoded as UTF-8 where they are valid
// UTF-8, else as Windows-1252, cut to the first maxChars characters. `cut` says that the
// line went on beyond these bytes, so a sequence broken at their end is no fault.
std::string DecodeQuotedLine(std::string_view bytes, bool cut, std::size_t maxChars = 255);

}  // namespace bq
