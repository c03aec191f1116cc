#pragma once
// The items of the source file over its lines: the first item of a header or palette
// line, and the comma-separated words of the pixel data.
#include <algorithm>
#include <cstdint>
#include <span>

#include "Damage.h"
#include "SourceLines.h"
#include "SourceText.h"

namespace bq {

// Counts an item that is no number, or a number too large for 16 bits, into the report.
inline void NoteItem(DamageReport* damage, const ItemNumber& item, std::int32_t line) {
  if (damage == nullptr) return;
  if (!item.IsNumber()) {
    damage->Record(Problem::NotANumber, line);
  } else if (item.Exceeds16Bits()) {
    damage->Record(Problem::NumberTruncated, line);
  }
}

// The first item at the reading position of a header or palette line; the rest of the
// line is left for the next fetch to skip.
ItemNumber ReadHeaderItem(LineSource& in);

// The words of the pixel data, item by item. Items are separated by commas, white space
// and line ends; comments are skipped; two commas with nothing between them hold an
// empty item, which reads 0; "}" ends the data.
class PixelItems {
 public:
  PixelItems(LineSource& in, DamageReport* damage) : in_(in), damage_(damage) {}

  bool Next(std::uint16_t& word);

 private:
  bool End() {
    ended_ = true;
    return false;
  }
  void SkipInBlockComment(int c);
  bool SkipComment();
  std::uint16_t ReadItem(bool startsWithSlash);
  bool ReadPlainNumber(std::uint16_t& word);

  LineSource& in_;
  DamageReport* damage_;
  bool afterComma_ = false;
  bool inBlockComment_ = false;
  bool ended_ = false;
};

// At a "/": skips the comment it opens, or consumes the lone slash, which belongs to an
// item.
enum class Comment : std::uint8_t { None, Line, Block };
inline Comment SkipCommentAfterSlash(LineSource& in) {
  in.Advance();
  const int next = in.Peek();
  if (next == '/') {
    in.SkipToLineEnd();
    return Comment::Line;
  }
  if (next == '*') {
    in.Advance();
    return Comment::Block;
  }
  return Comment::None;
}

// A pixel data item other than the usual number (see ReadPlainNumber), read to its end,
// and whether a block comment opened at its end. Out of line, and given no pointer to the
// items, so that the store loop stays small and keeps the items in registers.
struct OtherItem {
  std::uint16_t word = 0;
  bool blockCommentOpened = false;
};
OtherItem ReadOtherItem(LineSource& in, DamageReport* damage, bool startsWithSlash);

// Reads the rest of the pixel data and returns how many words it holds: what the damage
// check counts past the words the reader stores. Takes a copy, so that the items of the
// store loop stay in registers.
std::uint64_t CountRemainingWords(PixelItems items);

// The item reading runs once per pixel data word: it is inline, so that the store loop
// of the reader keeps it in one piece.
inline bool PixelItems::Next(std::uint16_t& word) {
  for (;;) {
    if (ended_) return false;
    const int c = in_.Peek();
    if (c == kEndOfLine) {
      if (!in_.FinishLine()) return End();
      in_.FetchLine();
    } else if (inBlockComment_) {
      SkipInBlockComment(c);
    } else if (IsBlank(c)) {
      in_.Advance();
    } else if (c == '}') {
      return End();
    } else if (c == ',') {
      in_.Advance();
      if (afterComma_) {
        word = 0;  // an empty item between two commas
        if (damage_ != nullptr) damage_->Record(Problem::NotANumber, in_.LineNo());
        return true;
      }
      afterComma_ = true;
    } else if (c == '/' && SkipComment()) {
      // a comment is no item
    } else {
      afterComma_ = false;
      word = ReadItem(c == '/');
      return true;
    }
  }
}

inline void PixelItems::SkipInBlockComment(int c) {
  in_.Advance();
  if (c == '*' && in_.Peek() == '/') {
    in_.Advance();
    inBlockComment_ = false;
  }
}

// At a "/": skips the comment it opens and returns true, or consumes the lone slash,
// which belongs to an item, and returns false.
inline bool PixelItems::SkipComment() {
  const Comment comment = SkipCommentAfterSlash(in_);
  if (comment == Comment::Block) inBlockComment_ = true;
  return comment != Comment::None;
}

// An item runs to the next comma, blank, line end, comment or brace.
inline std::uint16_t PixelItems::ReadItem(bool startsWithSlash) {
  std::uint16_t word = 0;
  if (!startsWithSlash && ReadPlainNumber(word)) return word;
  const OtherItem item = ReadOtherItem(in_, damage_, startsWithSlash);
  if (item.blockCommentOpened) inBlockComment_ = true;
  return item.word;
}

// The usual items, "0x" with up to 8 hex digits or up to 9 decimal digits, ended
// within the bytes at hand by a blank, comma, brace or line end: their value, read in
// one go. Too few digits for the value to wrap, so no stop rule applies. Anything else
// is left to ItemNumber.
inline bool PixelItems::ReadPlainNumber(std::uint16_t& word) {
  const std::span<const unsigned char> bytes = in_.Window();
  const bool hex = bytes.size() >= 2 && bytes[0] == '0' && (bytes[1] == 'x' || bytes[1] == 'X');
  const std::size_t first = hex ? 2 : 0;
  const std::size_t last = std::min(bytes.size(), first + (hex ? 8 : 9));
  const std::uint32_t base = hex ? 16 : 10;
  std::uint32_t value = 0;
  std::size_t n = first;
  for (; n < last; ++n) {
    const std::uint32_t digit = kNumberChar[bytes[n]];  // an X or any other character is above 15
    if (digit >= base) break;
    value = value * base + digit;
  }
  // A slash may go on the item or open a comment: the general reading decides.
  if (n == 0 || n == bytes.size() || !kEndsItem[bytes[n]] || bytes[n] == '/') return false;
  in_.Skip(n);
  if (damage_ != nullptr) {
    if (n == first) {
      damage_->Record(Problem::NotANumber, in_.LineNo());  // "0x" without a digit
    } else if (value > 0xFFFFu) {
      damage_->Record(Problem::NumberTruncated, in_.LineNo());
    }
  }
  word = static_cast<std::uint16_t>(value & 0xFFFFu);
  return true;
}

}  // namespace bq
