#pragma once
// The tokens of C text, pulled one at a time from the text in memory: names, numbers,
// character and string literals (their bytes decoded), punctuation, comments and
// preprocessor lines. Tokens are views into the text, read where they stand.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SourceText.h"

namespace bq::foreign {

// The kinds before End are handed on as they are; those from End on ask for a look.
enum class TokenKind : std::uint8_t { Identifier, Number, Char, Punct, End, String, Comment, Directive };

struct Token {
  TokenKind kind = TokenKind::End;
  bool bad = false;      // a string or character literal a compiler would refuse
  bool integer = false;  // a number that is a C integer literal: `value` holds it
  std::int32_t line = 0;
  // The token as written, cut to a cap; a comment's text without its delimiters; a
  // directive's text after the #, spliced lines and comments each as one blank. Empty for
  // a literal: a string's bytes are the lexer's StringBytes().
  std::string_view text;
  // A number's value (where it is no integer, the digits read before the first that is
  // none); a character literal's, its characters' bytes in turn.
  std::uint64_t value = 0;

  bool Is(char punct) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == punct; }
  bool IsWord(std::string_view word) const { return kind == TokenKind::Identifier && text == word; }
};

// What each character begins, and the runs of names and numbers.
namespace lex {
enum class Starts : std::uint8_t { Punct, Blank, LineEnd, Name, Number, Other };
constexpr bool IsNameStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsNameChar(int c) { return IsNameStart(c) || IsDigit(c); }
inline constexpr std::array<Starts, 256> kStarts = [] {
  std::array<Starts, 256> table{};
  for (int c = 0; c < 256; ++c) {
    Starts s = Starts::Punct;
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') s = Starts::Blank;
    if (c == '\n' || c == '\r') s = Starts::LineEnd;
    if (IsNameStart(c)) s = Starts::Name;
    if (IsDigit(c)) s = Starts::Number;
    // Comments, literals, directives and the shifts: the lexer's rarer steps.
    if (c == '/' || c == '"' || c == '\'' || c == '#' || c == '<' || c == '>') s = Starts::Other;
    table[static_cast<std::size_t>(c)] = s;
  }
  return table;
}();
inline constexpr CharSet kNameChars = MakeCharSet([](int c) { return IsNameChar(c); });
// A number runs on over letters and dots: "0x1F", "12UL", "1.5e3" are one token each.
inline constexpr CharSet kNumberChars = MakeCharSet([](int c) { return IsNameChar(c) || c == '.'; });
inline constexpr std::size_t kMaxTokenText = 4096;
}  // namespace lex

// The number token at the start of `text` (a digit): its length, and its value as a C
// integer literal: 0x/0X hex, 0b binary, a leading 0 octal, else decimal, with up to three
// u/l suffix letters. Wraps modulo 2^64. Not an integer: floats, stray letters, more
// suffix letters. The one integer reader of the C text, on the native reader's digit table.
struct IntegerRead {
  std::size_t length = 0;
  std::uint64_t value = 0;
  bool integer = false;
};

// The rest of a number after its digits: suffix letters, or whatever makes it no integer.
IntegerRead ReadIntegerEnd(const unsigned char* begin, const unsigned char* p, const unsigned char* end,
                           std::uint64_t value, bool someDigits);

[[gnu::always_inline]] inline IntegerRead ReadInteger(std::string_view text) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = begin + text.size();
  const unsigned char* p = begin;
  std::uint64_t value = 0;
  if (end - p > 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {  // the common form first
    p += 2;
    // Bytes and words without a test for the end at each digit: the text goes on past them.
    const unsigned char* const stop = end - p > 4 ? p + 4 : p;
    for (std::uint32_t d; p != stop && (d = kNumberChar[*p]) < 16; ++p) value = value << 4 | d;
    if (p == stop) {
      for (std::uint32_t d; p != end && (d = kNumberChar[*p]) < 16; ++p) value = value << 4 | d;
    }
    if ((p == end || !lex::kNumberChars[*p]) && p != begin + 2) return {static_cast<std::size_t>(p - begin), value, true};
    return ReadIntegerEnd(begin, p, end, value, p != begin + 2);
  }
  unsigned base = 10;
  if (*p == '0' && end - p > 1) {
    const int kind = p[1] | 0x20;
    base = kind == 'x' ? 16 : kind == 'b' ? 2 : 8;
    if (base != 8) p += 2;  // an octal number keeps its 0 as a digit
  }
  const unsigned char* const digits = p;
  for (std::uint32_t d; p != end && (d = kNumberChar[*p]) < base; ++p) value = value * base + d;
  if ((p == end || !lex::kNumberChars[*p]) && p != digits) return {static_cast<std::size_t>(p - begin), value, true};
  return ReadIntegerEnd(begin, p, end, value, p != digits);
}

class Lexer {
 public:
  // Reads `text` from its start. A string literal's bytes grow only while they and the
  // `*stored` bytes the reading holds already stay within the reader's limit; beyond it
  // the lexer stops (TooLarge) and hands out End.
  void Start(std::string_view text, const std::uint64_t* stored);

  // The next token, valid until the next call; End at the end of the text, and from then
  // on. A line ends at LF, CR LF or a CR alone (older Mac tools).
  [[gnu::always_inline]] const Token& Next() {
    for (;;) {
      const char* const begin = text_.data();
      const char* const p = PassSpace(begin + at_, begin + text_.size(), line_, atLineStart_);
      at_ = static_cast<std::size_t>(p - begin);
      if (at_ == text_.size()) return Ended();
      const auto c = static_cast<unsigned char>(*p);
      switch (lex::kStarts[c]) {
        case lex::Starts::Name: return Name();
        case lex::Starts::Number: return Number();
        case lex::Starts::Punct: return Punct(1);
        default:
          if (Rare(c)) return token_;
      }
    }
  }

  // The commonest stretch of an array: numbers, each followed by its comma, blanks and line
  // ends before and between. Hands each number and its line to `take`, which says whether
  // to go on (false stops the lexer: the text ends there). Stops before a number without its
  // comma and before any other token, having passed the blanks and line ends before it.
  template <typename Take>
  [[gnu::always_inline]] void NumberRun(Take&& take) {
    // The place, line and line start are kept in locals while the run lasts: the stores of
    // `take` may be to any memory to the compiler.
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    std::int32_t line = line_;
    bool lineStart = atLineStart_;
    const char* p = PassSpace(begin + at_, end, line, lineStart);
    while (p != end && lex::IsDigit(*p)) {
      const IntegerRead read = ReadInteger(std::string_view(p, static_cast<std::size_t>(end - p)));
      if (read.length > lex::kMaxTokenText) break;  // a number beyond the cap: Next() cuts it
      const char* q = p + read.length;
      std::int32_t lineAfter = line;
      bool startAfter = false;
      if (q != end && *q != ',') q = PassSpace(q, end, lineAfter, startAfter);
      if (q == end || *q != ',') break;
      if (!take(read, line)) {
        p = end;  // the reading stops here
        break;
      }
      line = lineAfter;
      lineStart = false;
      p = PassSpace(q + 1, end, line, lineStart);
    }
    at_ = static_cast<std::size_t>(p - begin);
    line_ = line;
    atLineStart_ = lineStart;
  }

  // The bytes of the last string literal handed out; the parser may take them.
  std::vector<std::uint8_t>& StringBytes() { return bytes_; }
  std::int32_t Line() const { return line_; }
  bool TooLarge() const { return tooLarge_; }
  // Hands out End from now on: the reading stops here.
  void Stop() { at_ = text_.size(); }

 private:
  // Blanks and line ends from p on, the lines counted; the first character that is neither.
  // (The place is kept in a local while they are passed: a character read may be any byte
  // of memory to the compiler, so a member would be stored each step.)
  [[gnu::always_inline]] static const char* PassSpace(const char* p, const char* end, std::int32_t& line,
                                                      bool& lineStart) {
    for (; p != end; ++p) {
      const lex::Starts kind = lex::kStarts[static_cast<unsigned char>(*p)];
      if (kind == lex::Starts::Blank) continue;
      if (kind != lex::Starts::LineEnd) break;
      if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
      ++line;
      lineStart = true;
    }
    return p;
  }
  [[gnu::always_inline]] void Begin(TokenKind kind) {
    atLineStart_ = false;
    token_.kind = kind;
    token_.bad = false;
    token_.integer = false;
    token_.line = line_;
    token_.value = 0;
  }
  void SkipLineEnd() {
    at_ += text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n' ? 2u : 1u;
    ++line_;
  }
  // A run of the text from at_, handed out as a token and passed over.
  [[gnu::always_inline]] const Token& Run(std::size_t length, std::size_t cap) {
    token_.text = std::string_view(text_.data() + at_, std::min(length, cap));
    at_ += length;
    return token_;
  }
  [[gnu::always_inline]] const Token& Name() {
    Begin(TokenKind::Identifier);
    const char* const text = text_.data();
    const std::size_t size = text_.size();
    std::size_t to = at_ + 1;
    while (to < size && lex::kNameChars[static_cast<unsigned char>(text[to])]) ++to;
    return Run(to - at_, lex::kMaxTokenText);
  }
  [[gnu::always_inline]] const Token& Number() {
    Begin(TokenKind::Number);
    const std::string_view rest(text_.data() + at_, text_.size() - at_);
    IntegerRead read = ReadInteger(rest);
    const std::size_t length = read.length;
    // A number beyond the cap is read as far as it is kept.
    if (length > lex::kMaxTokenText) [[unlikely]] read = ReadInteger(rest.substr(0, lex::kMaxTokenText));
    token_.integer = read.integer;
    token_.value = read.value;
    return Run(length, lex::kMaxTokenText);
  }
  [[gnu::always_inline]] const Token& Punct(std::size_t length) {
    Begin(TokenKind::Punct);
    return Run(length, length);
  }
  const Token& Ended();
  bool Rare(unsigned char c);
  bool Slash();
  bool Literal();
  bool StopAtLimit();
  bool Directive();
  bool IsLineEnd(std::size_t at) const { return at < text_.size() && (text_[at] == '\n' || text_[at] == '\r'); }
  std::size_t CommentEnd(std::size_t from);

  std::string_view text_;
  std::size_t at_ = 0;
  std::int32_t line_ = 1;
  bool atLineStart_ = true;  // only blanks since the line began: a # opens a directive
  bool tooLarge_ = false;
  const std::uint64_t* stored_ = nullptr;
  Token token_;

  std::vector<std::uint8_t> bytes_;  // the last string literal's bytes
  std::string directive_;            // the last directive's text
};

}  // namespace bq::foreign
