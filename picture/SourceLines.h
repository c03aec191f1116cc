#pragma once
// The source file as lines over its bytes. A line ends at LF, CR LF or a lone CR; at the
// end of the file a fetch yields an empty line. Lines are streamed, whatever their length.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <limits>
#include <string>

#include "ByteSource.h"
#include "SourceText.h"

namespace bq {

inline constexpr int kEndOfLine = -2;

class LineSource {
 public:
  explicit LineSource(ByteSource& bytes) : bytes_(bytes) {}
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  void FetchLine();
  // Fetches lines up to the first one holding "{" and stands just after that brace: true.
  // Without any brace every line is fetched, the reading stands at the end of the file,
  // and lastLine has been fed the last line's bytes from its start: false.
  bool FetchToBrace(LineItem& lastLine);

  // The next character of the current line, or kEndOfLine at its end.
  int Peek() {
    const int c = PeekByte();
    return (c == '\n' || c == '\r' || c == kEndOfFile) ? kEndOfLine : c;
  }
  void Advance() { ++next_; }
  // The bytes at hand without a further read; empty only at the end of the file.
  std::span<const unsigned char> Window() {
    PeekByte();
    return {next_, end_};
  }
  void Skip(std::size_t n) { next_ += n; }
  void SkipToLineEnd();
  // Consumes the rest of the line with its line end; true when another line follows.
  bool FinishLine();

  std::int32_t LineNo() const { return lineNo_; }
  // The current line was fetched at the end of the file: it is none of the file's lines.
  bool PastEnd() const { return pastEnd_; }
  // Stands for n more fetches once the current line is past the end: each an empty line.
  void CountLinesPastEnd(std::uint64_t n) { CountLines(n); }
  int Error() const { return bytes_.Error(); }

 private:
  // The next byte, or kEndOfFile.
  int PeekByte() {
    if (next_ == end_ && !Refill()) return kEndOfFile;
    return *next_;
  }
  bool Refill() {
    const std::span<const unsigned char> window = bytes_.NextWindow();
    next_ = window.data();
    end_ = next_ + window.size();
    return !window.empty();
  }
  void CountLines(std::uint64_t n);
  void ScanForBrace(const unsigned char* p, const unsigned char* stop, LineItem& lastLine);

  // The window of bytes at hand, kept here rather than in the source so that the item
  // reading reaches it without a further indirection.
  const unsigned char* next_ = nullptr;
  const unsigned char* end_ = nullptr;
  ByteSource& bytes_;
  std::int32_t lineNo_ = 0;
  bool lineOpen_ = false;  // the current line's end has not been consumed yet
  bool pastEnd_ = false;
  // Between stretches of the brace search: a line end was consumed and the next byte
  // starts a line; the line end was a CR, whose LF may still come.
  bool linePending_ = false;
  bool crPending_ = false;
};

// The first bytes of a line, kept for quoting it in a message.
class LineQuote {
 public:
  void Add(int c) {
    if (length_ < bytes_.size()) {
      bytes_[length_++] = static_cast<char>(c);
    } else {
      cut_ = true;
    }
  }
  bool Full() const { return length_ == bytes_.size(); }
  std::string Text() const { return DecodeQuotedLine(std::string_view(bytes_.data(), length_), cut_); }

 private:
  std::array<char, 255 * 4> bytes_{};  // room for 255 characters of UTF-8
  std::size_t length_ = 0;
  bool cut_ = false;
};

// The first LF or CR in [p, end), or end.
const unsigned char* FindLineEnd(const unsigned char* p, const unsigned char* end);

inline bool LineSource::FinishLine() {
  if (lineOpen_) {
    SkipToLineEnd();
    if (PeekByte() == '\r') {
      Advance();
      if (PeekByte() == '\n') Advance();
    } else if (PeekByte() == '\n') {
      Advance();
    }
    lineOpen_ = false;
  }
  return PeekByte() != kEndOfFile;
}

inline void LineSource::SkipToLineEnd() {
  if (Peek() == kEndOfLine) return;  // the usual case: the line's items were all read
  for (;;) {
    if (next_ == end_ && !Refill()) return;
    next_ = FindLineEnd(next_, end_);
    if (next_ != end_) return;
  }
}

inline void LineSource::FetchLine() {
  pastEnd_ = !FinishLine();
  CountLines(1);
  lineOpen_ = true;
}

inline void LineSource::CountLines(std::uint64_t n) {
  constexpr auto kMost = std::numeric_limits<std::int32_t>::max();
  lineNo_ = static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(lineNo_) + n, kMost));
}

}  // namespace bq
