// The steps of the file format over the lines and items of a byte source: brace line and
// format word, header, palette section, pixel data, and the report of the read.
#include <algorithm>
#include <bitset>
#include <cstring>
#include <string_view>

#include "Convert.h"
#include "SourceItems.h"
#include "SourceFormat.h"

namespace bq {
namespace {

// A header value: the first item of the next line.
std::uint16_t ReadNextHeaderValue(LineSource& in, DamageReport* damage) {
  in.FetchLine();
  const ItemNumber item = ReadHeaderItem(in);
  if (!in.PastEnd()) NoteItem(damage, item, in.LineNo());
  return item.Value();
}

// Skips lines up to the first one holding "{" and reads the format word after the brace.
// Without any brace the format word is the first item of the file's last line.
std::uint16_t ReadFormatWord(LineSource& in, DamageReport* damage) {
  LineItem lastLine;
  if (!in.FetchToBrace(lastLine)) {
    if (damage != nullptr) damage->Record(Problem::NoBrace, 0);
    return lastLine.Number().Value();
  }
  const ItemNumber item = ReadHeaderItem(in);
  NoteItem(damage, item, in.LineNo());
  return item.Value();
}

// One step of the search for the mark; true when c completes it. "P" stands only at the
// start of the mark, so a mismatch restarts at 0 or at 1.
bool MarkStep(std::size_t& matched, int c) {
  if (c == kPaletteEndMark[matched]) return ++matched == kPaletteEndMark.size();
  matched = c == kPaletteEndMark[0] ? 1 : 0;
  return false;
}

// The search for the mark over [p, end); between one "P" and the next the bytes are
// passed over at once.
bool MarkIn(std::size_t& matched, const unsigned char* p, const unsigned char* end) {
  while (p != end) {
    if (matched == 0) {
      p = static_cast<const unsigned char*>(std::memchr(p, kPaletteEndMark[0], static_cast<std::size_t>(end - p)));
      if (p == nullptr) return false;
    }
    if (MarkStep(matched, *p++)) return true;
  }
  return false;
}

// Reads the whole current line; true when it holds "Palettenende". The quote takes the
// line's first bytes; the rest, however long, is searched a block of bytes at a time.
bool LineHoldsPaletteEnd(LineSource& in, LineQuote& quote) {
  std::size_t matched = 0;
  bool found = false;
  for (int c = in.Peek(); c != kEndOfLine && !quote.Full(); c = in.Peek()) {
    in.Advance();
    quote.Add(c);
    if (!found) found = MarkStep(matched, c);
  }
  for (;;) {
    const std::span<const unsigned char> bytes = in.Window();
    const unsigned char* end = bytes.data() + bytes.size();
    const unsigned char* lineEnd = FindLineEnd(bytes.data(), end);
    if (lineEnd != bytes.data()) quote.Add(*bytes.data());  // the line goes on: the quote is cut
    if (!found) found = MarkIn(matched, bytes.data(), lineEnd);
    in.Skip(static_cast<std::size_t>(lineEnd - bytes.data()));
    if (lineEnd != end || bytes.empty()) return found;
  }
}

// Plain pixel data brings its own palette: the distinct colour words in the order of
// their first appearance, at most 255 of them.
class ColourCollector {
 public:
  explicit ColourCollector(PictureState& s) : s_(s) {}
  void Offer(Color16 w) {
    if (count_ >= 255 || seen_.test(w)) return;
    seen_.set(w);
    s_.Palette[count_++] = Color16ToEntry(w);
  }
  std::uint16_t Count() const { return count_; }

 private:
  PictureState& s_;
  std::bitset<65536> seen_;
  std::uint16_t count_ = 0;
};

void ClearPixelBytesFrom(PictureState& s, std::uint32_t from) {
  if (from < s.PixelBytesUsed) {
    std::fill(s.PixelBytes.begin() + from, s.PixelBytes.begin() + s.PixelBytesUsed, std::uint8_t{0});
  }
  s.PixelBytesUsed = from;
}

// Stores the pixel data words, up to one word past the picture's bytes or the buffer's
// limit, where the read ends. With a report the words beyond are still counted; the
// line and error of the read are those where the store ended, as without a report.
struct PixelDataEnd {
  std::int32_t Lines = 0;
  int Error = 0;
};

PixelDataEnd ReadPixelData(LineSource& in, PictureState& s, DamageReport* damage) {
  const std::uint64_t pictureBytes = 2 * PixelCount(s);
  const auto byteLimit = static_cast<std::uint32_t>(std::min<std::uint64_t>(pictureBytes, kPixelByteLimit));
  in.SkipToLineEnd();  // the first item comes from a line of its own
  PixelItems items(in, damage);
  ColourCollector colours(s);
  std::uint32_t byteIndex = 0;
  std::uint16_t w = 0;
  while (byteIndex <= byteLimit && items.Next(w)) {
    s.PixelBytes[byteIndex] = static_cast<std::uint8_t>(w & 0xFFu);
    s.PixelBytes[byteIndex + 1] = static_cast<std::uint8_t>(w >> 8);
    // The word stored at the limit itself lies beyond the picture: it is not collected.
    if (s.Format == 0 && byteIndex < byteLimit) colours.Offer(w);
    byteIndex += 2;
  }
  const PixelDataEnd end{in.LineNo(), in.Error()};
  std::uint64_t beyond = 0;  // words past the store, counted for the report
  if (damage != nullptr) beyond = CountRemainingWords(items);
  ClearPixelBytesFrom(s, byteIndex);
  if (s.Format == 0) {
    s.PalCount = colours.Count();
    s.ColorCount = colours.Count();
  }
  if (damage != nullptr) {
    damage->PixelDataRead = true;
    damage->DataWords = byteIndex / 2 + beyond;
    damage->DataEndLine = in.LineNo();
  }
  return end;
}

// The line the current header value came from; 0 past the end of the file.
std::int32_t ValueLine(const LineSource& in) { return in.PastEnd() ? 0 : in.LineNo(); }

void ReadHeader(LineSource& in, PictureState& s, DamageReport* damage) {
  s.Format = ReadFormatWord(in, damage);
  const std::int32_t formatLine = ValueLine(in);
  SetCodeParameters(s);
  s.KeyColor = ReadNextHeaderValue(in, damage);
  s.PicWidth = ReadNextHeaderValue(in, damage);
  const std::int32_t widthLine = ValueLine(in);
  s.PicHeight = ReadNextHeaderValue(in, damage);
  s.Palette.fill(ColorEntry{});
  if (damage != nullptr) {
    damage->PicWidth = s.PicWidth;
    damage->PicHeight = s.PicHeight;
    damage->CodeBits = s.CodeBits;
    damage->WidthLine = widthLine;
    damage->HeightLine = ValueLine(in);
    if (s.Format != 0 && (s.CodeBits == 0 || s.CodeBits > 8)) damage->Record(Problem::CodeBits, formatLine);
  }
}

// The palette section: a skipped line, the count, one entry a line, the end line.
// Entries beyond the 256 the palette holds are read and dropped.
bool ReadPalette(LineSource& in, PictureState& s, LineQuote& endLine, DamageReport* damage) {
  in.FetchLine();
  s.PalCount = ReadNextHeaderValue(in, damage);
  if (damage != nullptr) {
    damage->PalCount = s.PalCount;
    if (s.PalCount > kPaletteSize) damage->Record(Problem::PaletteCount, in.LineNo());
  }
  for (std::uint32_t i = 0; i < s.PalCount; ++i) {
    const Color16 w = ReadNextHeaderValue(in, damage);
    if (i < kPaletteSize) s.Palette[i] = Color16ToEntry(w);
    if (in.PastEnd()) {
      // Every entry left is an empty line past the end of the file, which reads 0: the
      // palette holds 0 there already, and the lines are counted at once.
      in.CountLinesPastEnd(s.PalCount - i - 1);
      break;
    }
  }
  in.FetchLine();
  return LineHoldsPaletteEnd(in, endLine);
}

}  // namespace

namespace {

// Whether the rest of the current line, after a header value, holds at most its comma, then
// blanks or a comment.
bool NothingMoreOnTheLine(LineSource& in) {
  const auto skipBlanks = [&in] {
    int c = in.Peek();
    while (c == ' ' || c == '\t') {
      in.Advance();
      c = in.Peek();
    }
    return c;
  };
  int c = skipBlanks();
  if (c == ',') {
    in.Advance();
    c = skipBlanks();
  }
  return c == kEndOfLine || c == '/';
}

}  // namespace

NativeHeader ReadNativeHeader(std::span<const std::byte> bytes) {
  MemoryBytes memory(bytes);
  LineSource in(memory);
  NativeHeader h;
  h.Format = ReadFormatWord(in, nullptr);
  h.KeyColor = ReadNextHeaderValue(in, nullptr);
  h.OwnLines = NothingMoreOnTheLine(in);
  h.PicWidth = ReadNextHeaderValue(in, nullptr);
  h.OwnLines = NothingMoreOnTheLine(in) && h.OwnLines;
  h.PicHeight = ReadNextHeaderValue(in, nullptr);
  h.OwnLines = NothingMoreOnTheLine(in) && h.OwnLines;
  return h;
}

ReadOutcome ReadFromBytes(PictureState& s, ByteSource& bytes, DamageReport* damage, int& readError) {
  if (damage != nullptr) *damage = DamageReport{};
  LineSource in(bytes);
  ReadHeader(in, s, damage);
  LineQuote endLine;
  if (s.Format != 0 && !ReadPalette(in, s, endLine, damage)) {
    ClearPixelBytesFrom(s, 0);  // nothing of an earlier picture may show through
    readError = in.Error();
    if (readError != 0) return {.Status = ReadStatus::FileError, .Text = {}, .Lines = in.LineNo()};
    std::string quote = endLine.Text();
    if (damage != nullptr) {
      damage->Record(Problem::PaletteEndMissing, in.LineNo());
      damage->PaletteEndQuote = quote;
    }
    return {.Status = ReadStatus::PaletteEndMissing,
            .Text = "es fehlt Palettenende: Zeile " + std::to_string(in.LineNo()) + " lautet :" + quote,
            .Lines = in.LineNo()};
  }
  const PixelDataEnd end = ReadPixelData(in, s, damage);
  readError = end.Error;
  if (readError != 0) return {.Status = ReadStatus::FileError, .Text = {}, .Lines = end.Lines};
  return {.Status = ReadStatus::Complete,
          .Text = "gelesene Zeilen: " + std::to_string(end.Lines) + " Palette: " + std::to_string(s.PalCount) +
                  " Einträge",
          .Lines = end.Lines};
}

}  // namespace bq
