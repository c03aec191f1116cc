#pragma once
// Pieces of the source reader that stand on their own: the conversion of an item's
// text into a number, and the decoding of a quoted line for messages.
#include <array>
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
  void Feed(char c) {
    if (!collecting_) return;
    const int digit = kNumberChar[static_cast<unsigned char>(c)];
    if (digit == kNumberX) {  // the number text starts over as hexadecimal
      value_ = 0;
      hex_ = true;
      converting_ = true;
    } else if (digit < 0) {
      collecting_ = false;
    } else if (converting_) {
      Convert(static_cast<std::uint32_t>(digit));
    }
  }
  std::uint16_t Value() const { return static_cast<std::uint16_t>(value_ & 0xFFFFu); }

 private:
  static constexpr std::int8_t kNumberX = 16;

  // What each character is to the number text: a digit's value, kNumberX, or -1.
  static constexpr std::array<std::int8_t, 256> kNumberChar = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = 0; c < 10; ++c) table[static_cast<std::size_t>('0' + c)] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) {
      table[static_cast<std::size_t>('A' + c)] = static_cast<std::int8_t>(10 + c);
      table[static_cast<std::size_t>('a' + c)] = static_cast<std::int8_t>(10 + c);
    }
    table['X'] = table['x'] = kNumberX;
    return table;
  }();

  // The conversion stops, keeping its value, where the next digit could overflow the
  // signed 32-bit value, or at a letter in decimal text.
  void Convert(std::uint32_t digit) {
    const auto signedValue = static_cast<std::int32_t>(value_);
    if (hex_) {
      if (signedValue > 0x0FFFFFFF) {
        converting_ = false;
      } else {
        value_ = value_ * 16u + digit;
      }
    } else if (digit > 9 || signedValue > 214'748'364) {
      converting_ = false;
    } else {
      value_ = value_ * 10u + digit;
    }
  }


  std::uint32_t value_ = 0;  // the 32-bit value, kept unsigned so it wraps without overflow
  bool hex_ = false;
  bool converting_ = true;   // the conversion has not stopped yet
  bool collecting_ = true;   // still inside the number text
};

std::uint16_t ParseItem(std::string_view item);

// Length of the well-formed UTF-8 sequence at the start of s (not empty): 0 when it is
// malformed, -1 when it is a valid beginning that s cuts off.
int Utf8SequenceLength(std::string_view s);

// A line quoted in a message, as UTF-8: the bytes decoded as UTF-8 where they are valid
// UTF-8, else as Windows-1252, cut to the first maxChars characters. `cut` says that the
// line went on beyond these bytes, so a sequence broken at their end is no fault.
std::string DecodeQuotedLine(std::string_view bytes, bool cut, std::size_t maxChars = 255);

}  // namespace bq
