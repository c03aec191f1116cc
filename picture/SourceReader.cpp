#include "SourceReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "Convert.h"
#include "SourceText.h"

namespace bq {
namespace {

constexpr int kEndOfFile = -1;
constexpr int kEndOfLine = -2;
constexpr unsigned char kCtrlZ = 26;  // ends the file: neither it nor anything after it is read

std::string Reason(int error) {
  switch (error) {
    case ENOENT: return "Datei nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case EISDIR: return "ist ein Verzeichnis";
    case ENAMETOOLONG: return "Pfad zu lang";
    case ENOTDIR: return "ungültiger Pfad";
    case ELOOP: return "zu viele symbolische Verknüpfungen";
    case EIO: return "Ein-/Ausgabefehler";
    case ENOMEM: return "nicht genug Speicher";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    default: return "Systemfehler " + std::to_string(error);
  }
}

// An open file descriptor that is closed on every way out.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The file's bytes, one at a time, through a fixed buffer. A byte 26 ends them like the
// end of the file; a read error ends them too and is kept for the caller.
class ByteSource {
 public:
  explicit ByteSource(int fd) : fd_(fd) {}

  int Peek() {
    if (next_ == end_ && !Refill()) return kEndOfFile;
    return *next_;
  }
  void Advance() { ++next_; }
  // The bytes at hand without a further read; empty only at the end.
  std::span<const unsigned char> Window() {
    Peek();
    return {next_, end_};
  }
  void Skip(std::size_t n) { next_ += n; }
  std::uint64_t Offset() const { return bufferOffset_ + static_cast<std::uint64_t>(next_ - buffer_.data()); }
  bool Seek(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errno;
      return false;
    }
    next_ = end_ = buffer_.data();
    bufferOffset_ = offset;
    ended_ = false;
    return true;
  }
  int Error() const { return error_; }

 private:
  bool Refill() {
    if (ended_) return false;
    bufferOffset_ += static_cast<std::uint64_t>(end_ - buffer_.data());
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n > 0) {
        next_ = buffer_.data();
        end_ = next_ + n;
        if (const void* stop = std::memchr(next_, kCtrlZ, static_cast<std::size_t>(n))) {
          end_ = static_cast<const unsigned char*>(stop);
          ended_ = true;
          return next_ != end_;
        }
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      next_ = end_ = buffer_.data();
      ended_ = true;
      return false;
    }
  }

  int fd_;
  std::array<unsigned char, 64 * 1024> buffer_{};
  const unsigned char* next_ = buffer_.data();
  const unsigned char* end_ = buffer_.data();
  std::uint64_t bufferOffset_ = 0;  // file offset of the buffer's first byte
  bool ended_ = false;
  int error_ = 0;
};

// The file as lines. A line ends at LF, CR LF or a lone CR; at the end of the file a
// fetch yields an empty line. Lines are streamed, whatever their length.
class LineSource {
 public:
  explicit LineSource(int fd) : bytes_(fd) {}

  void FetchLine() {
    FinishLine();
    if (lineNo_ < std::numeric_limits<std::int32_t>::max()) ++lineNo_;
    StartLine();
  }
  // Goes back to the start of the current line, to read it once more.
  void RestartLine() {
    if (bytes_.Seek(lineStart_)) StartLine();
  }
  // The next character of the current line, or kEndOfLine at its end.
  int Peek() {
    const int c = bytes_.Peek();
    return (c == '\n' || c == '\r' || c == kEndOfFile) ? kEndOfLine : c;
  }
  void Advance() { bytes_.Advance(); }
  std::span<const unsigned char> Window() { return bytes_.Window(); }
  void Skip(std::size_t n) { bytes_.Skip(n); }
  void SkipToLineEnd() {
    while (Peek() != kEndOfLine) Advance();
  }
  // Consumes the rest of the line with its line end; true when another line follows.
  bool FinishLine() {
    if (lineOpen_) {
      SkipToLineEnd();
      if (bytes_.Peek() == '\r') {
        bytes_.Advance();
        if (bytes_.Peek() == '\n') bytes_.Advance();
      } else if (bytes_.Peek() == '\n') {
        bytes_.Advance();
      }
      lineOpen_ = false;
    }
    return bytes_.Peek() != kEndOfFile;
  }
  std::int32_t LineNo() const { return lineNo_; }
  int Error() const { return bytes_.Error(); }

 private:
  void StartLine() {
    lineStart_ = bytes_.Offset();
    lineOpen_ = true;
  }

  ByteSource bytes_;
  std::int32_t lineNo_ = 0;
  std::uint64_t lineStart_ = 0;
  bool lineOpen_ = false;  // the current line's end has not been consumed yet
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
  std::string Text() const { return DecodeQuotedLine(std::string_view(bytes_.data(), length_), cut_); }

 private:
  std::array<char, 255 * 4> bytes_{};  // room for 255 characters of UTF-8
  std::size_t length_ = 0;
  bool cut_ = false;
};

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Where an item ends: white space, a comma, a brace, a line end, or a slash (which in the
// pixel data may open a comment).
constexpr std::array<bool, 256> kEndsItem = [] {
  std::array<bool, 256> table{};
  for (char c : {' ', '\t', '\v', '\f', ',', '}', '/', '\n', '\r'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool EndsHeaderItem(int c) { return c == kEndOfLine || kEndsItem[static_cast<unsigned char>(c)]; }

// The first item at the reading position of a header or palette line; the rest of the
// line is left for the next fetch to skip.
std::uint16_t ReadHeaderItem(LineSource& in) {
  while (IsBlank(in.Peek())) in.Advance();
  ItemNumber number;
  for (int c = in.Peek(); !EndsHeaderItem(c); c = in.Peek()) {
    number.Feed(static_cast<char>(c));
    in.Advance();
  }
  return number.Value();
}

std::uint16_t ReadNextHeaderValue(LineSource& in) {
  in.FetchLine();
  return ReadHeaderItem(in);
}

// Skips lines up to the first one holding "{" and reads the format word after the brace.
// Without any brace the last line of the file is read from its start.
std::uint16_t ReadFormatWord(LineSource& in) {
  for (;;) {
    in.FetchLine();
    for (int c = in.Peek(); c != kEndOfLine; c = in.Peek()) {
      in.Advance();
      if (c == '{') return ReadHeaderItem(in);
    }
    if (!in.FinishLine()) {
      in.RestartLine();
      return ReadHeaderItem(in);
    }
  }
}

// Reads the whole current line; true when it holds "Palettenende".
bool LineHoldsPaletteEnd(LineSource& in, LineQuote& quote) {
  static constexpr std::string_view kMark = "Palettenende";
  std::size_t matched = 0;
  bool found = false;
  for (int c = in.Peek(); c != kEndOfLine; c = in.Peek()) {
    in.Advance();
    quote.Add(c);
    if (found) continue;
    // "P" stands only at the start of the mark, so a mismatch restarts at 0 or at 1.
    if (c == kMark[matched]) {
      found = ++matched == kMark.size();
    } else {
      matched = c == kMark[0] ? 1 : 0;
    }
  }
  return found;
}

// The words of the pixel data, item by item. Items are separated by commas, white space
// and line ends; comments are skipped; two commas with nothing between them hold an
// empty item, which reads 0; "}" ends the data.
class PixelItems {
 public:
  explicit PixelItems(LineSource& in) : in_(in) {}

  bool Next(std::uint16_t& word) {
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

 private:
  bool End() {
    ended_ = true;
    return false;
  }

  void SkipInBlockComment(int c) {
    in_.Advance();
    if (c == '*' && in_.Peek() == '/') {
      in_.Advance();
      inBlockComment_ = false;
    }
  }

  // At a "/": skips the comment it opens and returns true, or consumes the lone slash,
  // which belongs to an item, and returns false.
  bool SkipComment() {
    in_.Advance();
    const int next = in_.Peek();
    if (next == '/') {
      in_.SkipToLineEnd();
      return true;
    }
    if (next == '*') {
      in_.Advance();
      inBlockComment_ = true;
      return true;
    }
    return false;
  }

  // An item runs to the next comma, blank, line end, comment or brace.
  std::uint16_t ReadItem(bool startsWithSlash) {
    if (!startsWithSlash) {
      if (const auto fast = ReadPlainNumber()) return *fast;
    }
    ItemNumber number;
    if (startsWithSlash) number.Feed('/');
    for (;;) {
      const std::span<const unsigned char> bytes = in_.Window();
      std::size_t n = 0;
      while (n < bytes.size() && !kEndsItem[bytes[n]]) number.Feed(static_cast<char>(bytes[n++]));
      in_.Skip(n);
      if (n == bytes.size()) {
        if (bytes.empty()) break;  // the end of the file
        continue;
      }
      if (bytes[n] != '/' || SkipComment()) break;
      number.Feed('/');  // a lone slash belongs to the item
    }
    return number.Value();
  }

  // The usual items, "0x" with up to 8 hex digits or up to 9 decimal digits, ended
  // within the bytes at hand by a blank, comma, brace or line end: their value, read in
  // one go. Too few digits for the value to wrap, so no stop rule applies. Anything else
  // is left to ItemNumber.
  std::optional<std::uint16_t> ReadPlainNumber() {
    const std::span<const unsigned char> bytes = in_.Window();
    const bool hex = bytes.size() >= 2 && bytes[0] == '0' && (bytes[1] == 'x' || bytes[1] == 'X');
    const std::size_t first = hex ? 2 : 0;
    const std::size_t last = std::min(bytes.size(), first + (hex ? 8 : 9));
    const std::uint32_t base = hex ? 16 : 10;
    std::uint32_t value = 0;
    std::size_t n = first;
    for (; n < last; ++n) {
      const auto digit = static_cast<std::uint32_t>(kDigitValue[bytes[n]]);
      if (digit >= base) break;
      value = value * base + digit;
    }
    // A slash may go on the item or open a comment: the general reading decides.
    if (n == 0 || n == bytes.size() || !kEndsItem[bytes[n]] || bytes[n] == '/') return std::nullopt;
    in_.Skip(n);
    return static_cast<std::uint16_t>(value & 0xFFFFu);
  }

  static constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(0xFF);
    for (int c = 0; c < 10; ++c) table[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
      table[static_cast<std::size_t>('A' + c)] = static_cast<std::uint8_t>(10 + c);
      table[static_cast<std::size_t>('a' + c)] = static_cast<std::uint8_t>(10 + c);
    }
    return table;
  }();


  LineSource& in_;
  bool afterComma_ = false;
  bool inBlockComment_ = false;
  bool ended_ = false;
};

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
// limit.
void ReadPixelData(LineSource& in, PictureState& s) {
  const std::uint64_t pictureBytes = 2 * PixelCount(s);
  const auto byteLimit = static_cast<std::uint32_t>(std::min<std::uint64_t>(pictureBytes, kPixelByteLimit));
  in.SkipToLineEnd();  // the first item comes from a line of its own
  PixelItems items(in);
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
  ClearPixelBytesFrom(s, byteIndex);
  if (s.Format == 0) {
    s.PalCount = colours.Count();
    s.ColorCount = colours.Count();
  }
}

void ReadHeader(LineSource& in, PictureState& s) {
  s.Format = ReadFormatWord(in);
  s.CodeBits = s.Format >> 8;
  s.ColorCount = s.Format & 0xFF;
  s.CodeMask = (1u << (static_cast<std::uint32_t>(s.CodeBits) % 32u)) - 1u;
  s.KeyColor = ReadNextHeaderValue(in);
  s.PicWidth = ReadNextHeaderValue(in);
  s.PicHeight = ReadNextHeaderValue(in);
  s.Palette.fill(ColorEntry{});
}

// The palette section: a skipped line, the count, one entry a line, the end line.
// Entries beyond the 256 the palette holds are read and dropped.
bool ReadPalette(LineSource& in, PictureState& s, LineQuote& endLine) {
  in.FetchLine();
  s.PalCount = ReadNextHeaderValue(in);
  for (std::uint32_t i = 0; i < s.PalCount; ++i) {
    const Color16 w = ReadNextHeaderValue(in);
    if (i < kPaletteSize) s.Palette[i] = Color16ToEntry(w);
  }
  in.FetchLine();
  return LineHoldsPaletteEnd(in, endLine);
}

std::string FileErrorText(const char* what, const std::string& path, int error) {
  return std::string(what) + path + " (" + Reason(error) + ")";
}

ReadOutcome Failure(std::string text, std::int32_t lines) {
  return ReadOutcome{true, false, std::move(text), lines};
}

}  // namespace

ReadOutcome ReadSource(PictureState& s, const std::string& path) {
  static constexpr const char* kCannotOpen = "Datei kann nicht geöffnet werden: ";
  static constexpr const char* kCannotRead = "Datei kann nicht gelesen werden: ";

  // Non-blocking, so that a named pipe or a device cannot hold the window.
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return Failure(FileErrorText(kCannotOpen, path, errno), 0);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Failure(FileErrorText(kCannotOpen, path, errno), 0);
  if (S_ISDIR(info.st_mode)) return Failure(FileErrorText(kCannotOpen, path, EISDIR), 0);
  if (!S_ISREG(info.st_mode)) return Failure(kCannotOpen + path + " (keine gewöhnliche Datei)", 0);

  LineSource in(file.get());
  ReadHeader(in, s);
  LineQuote endLine;
  if (s.Format != 0 && !ReadPalette(in, s, endLine)) {
    ClearPixelBytesFrom(s, 0);  // nothing of an earlier picture may show through
    if (in.Error() != 0) return Failure(FileErrorText(kCannotRead, path, in.Error()), in.LineNo());
    return ReadOutcome{false, true,
                       "es fehlt Palettenende: Zeile " + std::to_string(in.LineNo()) + " lautet :" + endLine.Text(),
                       in.LineNo()};
  }
  ReadPixelData(in, s);
  if (in.Error() != 0) return Failure(FileErrorText(kCannotRead, path, in.Error()), in.LineNo());
  return ReadOutcome{false, false,
                     "gelesene Zeilen: " + std::to_string(in.LineNo()) + " Palette: " + std::to_string(s.PalCount) +
                         " Einträge",
                     in.LineNo()};
}

}  // namespace bq
