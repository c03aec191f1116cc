#pragma once
// Pieces of the source reader that stand on their own: the conversion of an item's
// text into a number, and the decoding of a quoted line for messages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bq {

// What each character is to the text of a number: a digit's value (0-9, A-F and a-f),
// kNumberX for an X of either case, or kNoNumber. The one digit table of the reader.
inline constexpr std::uint8_t kNumberX = 16;
inline constexpr std::uint8_t kNoNumber = 0xFF;
inline constexpr std::array<std::uint8_t, 256> kNumberChar = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNoNumber);
  for (int c = 0; c < 10; ++c) table[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table[static_cast<std::size_t>('A' + c)] = static_cast<std::uint8_t>(10 + c);
    table[static_cast<std::size_t>('a' + c)] = static_cast<std::uint8_t>(10 + c);
  }
  table['X'] = table['x'] = kNumberX;
  return table;
}();

// Where an item ends: white space, a comma, a brace, a line end, or a slash (which in the
// pixel data may open a comment).
inline constexpr std::array<bool, 256> kEndsItem = [] {
  std::array<bool, 256> table{};
  for (char c : {' ', '\t', '\v', '\f', ',', '}', '/', '\n', '\r'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// White space before an item: blank, tab, vertical tab, form feed.
constexpr bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A set of characters, for passing over a stretch of them at once.
using CharSet = std::array<bool, 256>;

template <typename Holds>
constexpr CharSet MakeCharSet(Holds holds) {
  CharSet set{};
  for (int c = 0; c < 256; ++c) set[static_cast<std::size_t>(c)] = holds(c);
  return set;
}

inline constexpr CharSet kNoChars{};
inline constexpr CharSet kBlanks = MakeCharSet([](int c) { return IsBlank(c); });
inline constexpr CharSet kInsideItem = MakeCharSet([](int c) { return !kEndsItem[static_cast<std::size_t>(c)]; });
inline constexpr CharSet kZeros = MakeCharSet([](int c) { return c == '0'; });
inline constexpr CharSet kDecimalDigits =
    MakeCharSet([](int c) { return kNumberChar[static_cast<std::size_t>(c)] < 10; });
inline constexpr CharSet kHexDigits = MakeCharSet([](int c) { return kNumberChar[static_cast<std::size_t>(c)] < 16; });
inline constexpr CharSet kSuffixLetters =
    MakeCharSet([](int c) { return c == 'u' || c == 'U' || c == 'l' || c == 'L'; });

// The first byte in [p, end) that is not in the set, or end. Eight bytes a step while
// all of them are in it: long stretches of one kind pass at several bytes a cycle.
inline const unsigned char* SkipCharsOf(const CharSet& set, const unsigned char* p, const unsigned char* end) {
  while (end - p >= 8 && (set[p[0]] & set[p[1]] & set[p[2]] & set[p[3]] & set[p[4]] & set[p[5]] & set[p[6]] &
                          set[p[7]])) {
    p += 8;
  }
  while (p != end && set[*p]) ++p;
  return p;
}

// The value of one item, fed a character at a time. The number text is the run of
// characters 0-9, A-F and X (either case) at the item's start; an X starts the number
// over as hexadecimal, so "0x1F" is 31 and "1x2" is 2. Decimal text stops at the first
// letter ("12AB" is 12). The value wraps like a 32-bit signed integer and keeps its low
// 16 bits ("70000" is 4464). Anything else ends the number text: "-5", "$10" and
// "abc" are 0, and "0x1234U" is $1234.
//
// Beside the value it tells whether the whole item is a C integer constant (decimal
// digits, or 0x and hexadecimal digits, either with a suffix of U and L letters) and
// whether the number is larger than 16 bits hold, for the damage check.
class ItemNumber {
 public:
  void Feed(char c) {
    const std::uint32_t digit = kNumberChar[static_cast<unsigned char>(c)];
    form_ = NextForm(form_, c, digit);
    if (!collecting_) return;
    if (digit == kNumberX) {  // the number text starts over as hexadecimal
      value_ = 0;
      hex_ = true;
      converting_ = true;
      large_ = false;
    } else if (digit == kNoNumber) {
      collecting_ = false;
    } else if (converting_) {
      Convert(digit);
    }
  }
  // Feeds the characters from p on up to the first that ends an item, or until nothing
  // more can change the number (Settled). Returns the first character not fed. A stretch
  // of characters that leave the number as it is (SteadyChars) passes at once, so that an
  // item of any length costs little more than its first few characters.
  const unsigned char* FeedText(const unsigned char* p, const unsigned char* end) {
    while (p != end && !kEndsItem[*p] && !Settled()) {
      Feed(static_cast<char>(*p++));
      p = SkipCharsOf(SteadyChars(), p, end);
    }
    return p;
  }
  // No character fed from now on can change the value, the form or the size: the number
  // text has ended and the item is no number.
  bool Settled() const { return !collecting_ && form_ == Form::Invalid; }
  std::uint16_t Value() const { return static_cast<std::uint16_t>(value_ & 0xFFFFu); }
  // The item as a whole is a number in C syntax.
  bool IsNumber() const { return form_ == Form::Zero || form_ == Form::Decimal || form_ == Form::Hex || form_ == Form::Suffix; }
  // The number's value does not fit 16 bits: Value() holds its low 16 bits or less.
  bool Exceeds16Bits() const { return large_; }

 private:
  enum class Form : std::uint8_t { Empty, Zero, Decimal, HexPrefix, Hex, Suffix, Invalid };

  static constexpr bool IsSuffix(char c) { return c == 'u' || c == 'U' || c == 'l' || c == 'L'; }
  static constexpr Form NextForm(Form form, char c, std::uint32_t digit) {
    const bool decimal = digit < 10;
    const bool hexDigit = digit < 16;
    switch (form) {
      case Form::Empty: return c == '0' ? Form::Zero : decimal ? Form::Decimal : Form::Invalid;
      case Form::Zero:
        if (digit == kNumberX) return Form::HexPrefix;
        [[fallthrough]];
      case Form::Decimal: return decimal ? Form::Decimal : IsSuffix(c) ? Form::Suffix : Form::Invalid;
      case Form::HexPrefix: return hexDigit ? Form::Hex : Form::Invalid;
      case Form::Hex: return hexDigit ? Form::Hex : IsSuffix(c) ? Form::Suffix : Form::Invalid;
      case Form::Suffix: return IsSuffix(c) ? Form::Suffix : Form::Invalid;
      case Form::Invalid: return Form::Invalid;
    }
    return Form::Invalid;
  }

  // The characters that, fed now, leave everything as it is.
  const CharSet& SteadyChars() const {
    if (!collecting_) return form_ == Form::Suffix ? kSuffixLetters : kNoChars;
    // Converting, a zero adds nothing to a value of zero; only a decimal or hexadecimal
    // number or the text after an X keeps its form with it.
    if (converting_) {
      const bool keepsForm = form_ == Form::Decimal || form_ == Form::Hex || form_ == Form::Invalid;
      return value_ == 0 && keepsForm ? kZeros : kNoChars;
    }
    // Past the end of the conversion, digits keep a decimal number decimal, and hexadecimal
    // digits keep a hexadecimal number or a text that is no number as they are.
    if (form_ == Form::Decimal) return kDecimalDigits;
    if (form_ == Form::Hex || form_ == Form::Invalid) return kHexDigits;
    return kNoChars;
  }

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
    } else if (digit > 9) {
      converting_ = false;
      return;
    } else if (signedValue > 214'748'364) {
      converting_ = false;
    } else {
      value_ = value_ * 10u + digit;
    }
    // Digits only ever make the number larger, so once above 16 bits it stays there.
    if (value_ > 0xFFFFu || !converting_) large_ = true;
  }

  std::uint32_t value_ = 0;  // the 32-bit value, kept unsigned so it wraps without overflow
  bool hex_ = false;
  bool converting_ = true;   // the conversion has not stopped yet
  bool collecting_ = true;   // still inside the number text
  bool large_ = false;       // the number has grown beyond 16 bits
  Form form_ = Form::Empty;
};

// The first item from a reading position in a header or palette line, fed a byte at a
// time: blanks before it are skipped, and the item ends where kEndsItem says.
class LineItem {
 public:
  // Feeds [p, end) as far as the bytes can still change the item and returns the first
  // byte not fed: end, or where the item ended or was settled (no byte after it matters).
  const unsigned char* Feed(const unsigned char* p, const unsigned char* end) {
    if (ended_) return p;
    if (!started_) {
      p = SkipCharsOf(kBlanks, p, end);
      if (p == end) return p;
      started_ = true;
    }
    p = number_.FeedText(p, end);
    ended_ = p != end;
    return p;
  }
  const ItemNumber& Number() const { return number_; }

 private:
  ItemNumber number_;
  bool started_ = false;
  bool ended_ = false;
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
