#include "SourceLines.h"

#include <algorithm>
#include <cstring>

namespace bq {

const unsigned char* FindLineEnd(const unsigned char* p, const unsigned char* end) {
  // Eight bytes at a time: a word holds a line end when one of its bytes, xor-ed with LF
  // or CR, is zero. The test may also flag bytes above a true hit, never a word without one.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t lf = word ^ (kOnes * '\n');
    const std::uint64_t cr = word ^ (kOnes * '\r');
    if ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs) break;
    p += 8;
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

namespace {

// The last LF or CR in [p, end), or nullptr.
const unsigned char* FindLastLineEnd(const unsigned char* p, const unsigned char* end) {
  const auto n = static_cast<std::size_t>(end - p);
  const auto* lf = static_cast<const unsigned char*>(::memrchr(p, '\n', n));
  // A CR after the last LF, if any: the search for it stops at that LF.
  const unsigned char* from = lf != nullptr ? lf + 1 : p;
  const auto* cr = static_cast<const unsigned char*>(::memrchr(from, '\r', static_cast<std::size_t>(end - from)));
  return cr != nullptr ? cr : lf;
}

// The number of line ends in [p, end): every LF and every CR, a CR LF pair counting once.
std::uint64_t LineEndsIn(const unsigned char* p, const unsigned char* end) {
  const auto lf = static_cast<std::uint64_t>(std::count(p, end, '\n'));
  std::uint64_t ends = lf;
  for (const unsigned char* cr = p; (cr = static_cast<const unsigned char*>(
                                         std::memchr(cr, '\r', static_cast<std::size_t>(end - cr)))) != nullptr;) {
    ++cr;
    if (cr == end || *cr != '\n') ++ends;  // a CR before an LF is part of that line end
  }
  return ends;
}

void FeedItem(LineItem& item, const unsigned char* p, const unsigned char* end) { item.Feed(p, end); }

}  // namespace





bool LineSource::FetchToBrace(LineItem& lastLine) {
  FetchLine();
  lastLine = LineItem{};
  linePending_ = crPending_ = false;
  for (;;) {
    const std::span<const unsigned char> bytes = Window();
    if (bytes.empty()) {
      lineOpen_ = false;
      return false;
    }
    const unsigned char* p = bytes.data();
    const unsigned char* end = p + bytes.size();
    if (crPending_ && *p == '\n') ++p;  // the LF of a CR LF that a stretch boundary split
    crPending_ = false;
    const auto* brace = static_cast<const unsigned char*>(std::memchr(p, '{', static_cast<std::size_t>(end - p)));
    const unsigned char* stop = brace != nullptr ? brace + 1 : end;
    ScanForBrace(p, stop, lastLine);
    Skip(static_cast<std::size_t>(stop - bytes.data()));
    if (brace != nullptr) return true;  // the line stays open after its brace
  }
}

// Counts the lines that [p, stop) starts, and keeps lastLine fed with the latest line
// started, as far as it lies in these bytes.
void LineSource::ScanForBrace(const unsigned char* p, const unsigned char* stop, LineItem& lastLine) {
  if (p == stop) return;
  if (linePending_) {  // the byte at p starts a new line
    CountLines(1);
    lastLine = LineItem{};
    linePending_ = false;
  }
  const unsigned char* last = FindLastLineEnd(p, stop);
  if (last == nullptr) {
    FeedItem(lastLine, p, stop);
    return;
  }
  const std::uint64_t ends = LineEndsIn(p, last + 1);
  if (last + 1 != stop) {  // a line starts after the last line end
    CountLines(ends);
    lastLine = LineItem{};
    FeedItem(lastLine, last + 1, stop);
    return;
  }
  // The bytes end with a line end: whether another line follows, the next bytes tell. The
  // latest line started is the one this line end closes.
  CountLines(ends - 1);
  linePending_ = true;
  crPending_ = *last == '\r';
  const unsigned char* lineEnd = (*last == '\n' && last != p && last[-1] == '\r') ? last - 1 : last;
  if (const unsigned char* before = FindLastLineEnd(p, lineEnd)) {
    lastLine = LineItem{};
    FeedItem(lastLine, before + 1, lineEnd);
  } else {
    FeedItem(lastLine, p, lineEnd);
  }
}

}  // namespace bq
