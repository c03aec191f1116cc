#include "NativeScan.h"

#include <algorithm>
#include <array>
#include <string_view>
// BQ_NATIVE_SCAN_BYTEWISE leaves out the sixteen bytes at a time, for bench_native_scan's
// comparison.
#if defined(__SSE2__) && !defined(BQ_NATIVE_SCAN_BYTEWISE)
#define BQ_NATIVE_SCAN_SSE2 1
#include <emmintrin.h>
#endif

namespace bq::foreign {

namespace {

// A native file is one array of 16-bit words holding numbers, commas and comments. Such a
// text gives no layout anything to claim: no descriptor struct, no define or constant, no
// strings, no second array, and no comment that states a size or a converter's header.
// Every byte of it is looked at once, so the native path does not pay for the C reading.
// A layout that learns a new word in comments must add it to kStatingWords; the tests
// compare this answer with the whole reading over every fixture, and so does the fuzzer.

// Words whose presence in a comment could let a layout claim the array.
constexpr std::array<std::string_view, 3> kStatingWords{"px", "Dimensions", "bits per pixel"};

// Bytes that may stand between the comments of the array's body: numbers (with 0x and
// suffixes), blanks and commas.
constexpr std::array<bool, 256> kBodyBytes = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const char c : {'_', ',', ' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

class NativeScan {
 public:
  explicit NativeScan(std::string_view text) : text_(text) {}

  bool Plain() {
    if (!SkipBlanksAndComments() || !Declaration()) return false;
    if (!Body() || !SkipBlanksAndComments() || !Take(';') || !SkipBlanksAndComments()) return false;
    return at_ == text_.size();
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // A comment from its slash on; false where it is none, is left open or may state something.
  bool Comment() {
    if (at_ + 1 >= text_.size() || text_[at_] != '/') return false;
    std::size_t end = 0;
    if (text_[at_ + 1] == '/') {
      end = std::min(text_.find('\n', at_ + 2), text_.size());
    } else if (text_[at_ + 1] == '*') {
      end = text_.find("*/", at_ + 2);
      if (end == std::string_view::npos) return false;
      end += 2;
    } else {
      return false;
    }
    const std::string_view comment = text_.substr(at_, end - at_);
    at_ = end;
    return std::none_of(kStatingWords.begin(), kStatingWords.end(),
                        [comment](std::string_view word) { return comment.find(word) != std::string_view::npos; });
  }

  bool SkipBlanksAndComments() {
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '/') return true;
      if (!Comment()) return false;
    }
  }

  std::string_view Word() {
    SkipBlanks();
    const std::size_t begin = at_;
    if (at_ < text_.size() && IsIdentStart(text_[at_])) {
      while (at_ < text_.size() && IsIdentChar(text_[at_])) ++at_;
    }
    return text_.substr(begin, at_ - begin);
  }

  // `[static] [const] unsigned short [int] name[N] = {` or the same with uint16_t.
  bool Declaration() {
    std::string_view word = Word();
    while (word == "static" || word == "const") word = Word();
    if (word == "unsigned") {
      if (Word() != "short") return false;
      word = Word();
      if (word == "int") word = Word();
    } else if (word == "uint16_t") {
      word = Word();
    } else {
      return false;
    }
    if (word == "const") word = Word();
    if (word.empty() || word == "static" || word == "const" || word == "unsigned" || word == "short" ||
        word == "int") {
      return false;
    }
    if (!Take('[')) return false;
    SkipBlanks();
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return Take(']') && Take('=') && Take('{');
  }

  bool BodyByte(std::size_t at) const { return kBodyBytes[static_cast<unsigned char>(text_[at])]; }

  // Past the run of body bytes from at_. The numbers are most of a file: sixteen bytes at
  // a time where the processor compares them so, else eight.
  void SkipBodyBytes() {
#if defined(BQ_NATIVE_SCAN_SSE2)
    const auto within = [](__m128i v, char low, char high) {
      return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                           _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    while (at_ + 16 <= text_.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + at_));
      // Bytes of 0x80 and above are negative here: in no range.
      const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
      __m128i ok = _mm_or_si128(within(v, '0', '9'), within(lower, 'a', 'z'));
      ok = _mm_or_si128(ok, within(v, '\t', '\r'));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8(',')));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
      if (_mm_movemask_epi8(ok) != 0xFFFF) break;
      at_ += 16;
    }
#endif
    while (at_ + 8 <= text_.size() && (BodyByte(at_) & BodyByte(at_ + 1) & BodyByte(at_ + 2) & BodyByte(at_ + 3) &
                                       BodyByte(at_ + 4) & BodyByte(at_ + 5) & BodyByte(at_ + 6) &
                                       BodyByte(at_ + 7))) {
      at_ += 8;
    }
  }

  // Up to and past the closing brace.
  bool Body() {
    while (at_ < text_.size()) {
      SkipBodyBytes();
      if (at_ >= text_.size()) break;
      const char c = text_[at_];
      if (kBodyBytes[static_cast<unsigned char>(c)]) {
        ++at_;
      } else if (c == '}') {
        ++at_;
        return true;
      } else if (!Comment()) {
        return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool PlainlyNative(std::span<const std::byte> text) {
  return NativeScan(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())).Plain();
}

}  // namespace bq::foreign
