// The C-text reader: a lexer fed one byte at a time (so that windows of the byte source may
// end anywhere, inside a number, an escape or a comment) hands tokens to a parser, a small
// state machine over declarations and their initialisers. Both keep their buffers across
// files. Every loop moves forward through the text, and every collection has a cap, so
// no text can make the reader hang or grow without bound.
#include "CText.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "CTypes.h"
#include "FileHandle.h"
#include "SourceReader.h"
#include "SourceText.h"

namespace bq::foreign {

namespace {

// Caps on what one token, one declaration or one value may hold: the generators write far
// less, and a text beyond them is skipped, not stored.
constexpr std::size_t kMaxTokenText = 4096;
constexpr std::size_t kMaxDirectiveText = 64 * 1024;
constexpr std::size_t kMaxCommentText = 4096;
constexpr std::size_t kMaxCommentsBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxValueTokens = 256;
constexpr std::size_t kMaxStrings = 1 << 20;  // the strings of one array (XPM: one per row)
constexpr int kMaxNesting = 64;              // parentheses in a value, braces in an initialiser

std::string TooLargeMessage() {
  return "Die Felder der Datei sind zu groß: mehr als " + std::to_string(kMaxElementBytes / (1024 * 1024)) +
         " MiB Daten";
}

constexpr bool IsIdentStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }
constexpr bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character classes the bulk runs test, one lookup per character.
enum CharClass : std::uint8_t { kSpaceChar = 1, kNumberPart = 2, kStringStop = 4, kOctalDigit = 8 };
constexpr std::array<std::uint8_t, 256> kCharClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const auto ch = static_cast<unsigned char>(c);
    std::uint8_t bits = 0;
    // A carriage return may end a line (a text with CR-only line ends): the lexer decides.
    if (IsSpace(ch) && ch != '\r') bits |= kSpaceChar;
    if (IsIdentChar(ch) || ch == '.') bits |= kNumberPart;
    if (ch == '"' || ch == '\\' || ch == '\n' || ch == '\r') bits |= kStringStop;
    if (ch >= '0' && ch <= '7') bits |= kOctalDigit;
    table[c] = bits;
  }
  return table;
}();
bool Is(unsigned char c, CharClass cls) { return (kCharClass[c] & cls) != 0; }

// The bytes a simple escape stands for (\n, \", ...), 0 for every other character.
constexpr std::array<std::uint8_t, 256> kSimpleEscape = [] {
  std::array<std::uint8_t, 256> table{};
  table['n'] = '\n';
  table['t'] = '\t';
  table['r'] = '\r';
  table['a'] = 7;
  table['b'] = 8;
  table['f'] = 12;
  table['v'] = 11;
  table['e'] = 27;
  table['\\'] = '\\';
  table['\''] = '\'';
  table['"'] = '"';
  table['?'] = '?';
  return table;
}();

// The common integer forms in one pass: 0x with up to 16 hex digits, a decimal number of up
// to 19 digits without a leading zero, or 0. False for anything else, which ParseInteger
// then reads; where both read a number, they give the same one.
bool QuickInteger(const unsigned char* text, std::size_t size, std::uint64_t& value) {
  if (size > 2 && size <= 18 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint64_t v = 0;
    for (std::size_t i = 2; i < size; ++i) {
      const std::uint32_t d = kNumberChar[text[i]];
      if (d >= 16) return false;
      v = v << 4 | d;
    }
    value = v;
    return true;
  }
  if (size == 0 || size > 19 || (text[0] == '0' && size > 1)) return false;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t d = kNumberChar[text[i]];
    if (d >= 10) return false;
    v = v * 10 + d;
  }
  value = v;
  return true;
}

// The eight bytes of a value, lowest first, at p.
void StoreLittleEndian(std::uint8_t* p, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &value, sizeof value);
  } else {
    for (std::size_t b = 0; b < sizeof value; ++b) p[b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && IsSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// ---- Tokens ---------------------------------------------------------------------------

enum class TokenKind : std::uint8_t { Identifier, Number, Char, String, Punct, Comment, Directive };

struct Token {
  TokenKind kind = TokenKind::Punct;
  std::string text;             // the token as written; for a string: empty (the bytes are apart)
  std::int32_t line = 0;
  std::uint64_t charValue = 0;  // a character literal's value
  bool overlong = false;        // longer than kMaxTokenText: the text is cut
  bool bad = false;             // a string or character literal a compiler would refuse
};

// The number of a C integer literal: 0x/0X hex, 0b binary, a leading 0 octal, else decimal,
// with any u/l suffix. Wraps modulo 2^64. False for anything else (floats, stray letters).
bool ParseInteger(std::string_view text, std::uint64_t& value) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == 'u' || text[end - 1] == 'U' || text[end - 1] == 'l' || text[end - 1] == 'L')) --end;
  std::string_view digits = text.substr(0, end);
  if (digits.empty() || end + 3 < text.size()) return false;
  unsigned base = 10;
  if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
    base = 2;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    // The native reader's digit table: X and every other character are beyond any base.
    const std::uint32_t d = kNumberChar[static_cast<unsigned char>(c)];
    if (d >= base) return false;
    value = value * base + d;
  }
  return true;
}

// ---- The lexer --------------------------------------------------------------------------

class TokenSink {
 public:
  virtual void OnToken(const Token& token, std::vector<std::uint8_t>& stringBytes) = 0;

 protected:
  ~TokenSink() = default;
};

class Lexer {
 public:
  explicit Lexer(TokenSink& sink) : sink_(sink) {}

  // `stored` is what the facts already hold: a string may only grow to the limit with it.
  void Reset(std::uint64_t* stored) {
    state_ = State::LineStart;
    line_ = 1;
    afterCr_ = false;
    stored_ = stored;
    tooLarge_ = false;
    token_.text.clear();
    bytes_.clear();
  }
  void Feed(unsigned char c) {
    if (c == '\r' || afterCr_) [[unlikely]] {
      FeedNearCr(c);
      return;
    }
    // A character is handled by at most two states: one that ends a token on it and the
    // one that takes it then.
    if (!Step(c)) Step(c);
    if (c == '\n') ++line_;
  }
  void Finish() {
    // A line end ends whatever token or directive is open; like any character, it may first
    // end an escape and then the literal around it.
    if (!Step('\n')) Step('\n');
    if (state_ == State::String || state_ == State::StringEscape || state_ == State::BlockComment ||
        state_ == State::BlockStar) {
      state_ = State::LineStart;
    }
  }
  std::int32_t Line() const { return line_; }
  bool TooLarge() const { return tooLarge_; }
  // Between tokens: the parser may take plain elements past the lexer (see FastElements).
  // Never right after a CR: the LF that may follow it is the lexer's.
  bool Idle() const { return !afterCr_ && (state_ == State::Normal || state_ == State::LineStart); }
  // Text taken past the lexer: `lines` line ends, and whether it ended at a line's start.
  void Skipped(std::int32_t lines, bool atLineStart) {
    line_ += lines;
    state_ = atLineStart ? State::LineStart : State::Normal;
  }
  bool AtLineStart() const { return state_ == State::LineStart; }
  // A bulk run may follow: between tokens, or inside a string literal's plain characters.
  bool MayRun() const {
    return !afterCr_ && (state_ == State::Normal || state_ == State::LineStart || state_ == State::String);
  }
  // Plain characters of a string literal and its escapes that the window holds whole,
  // taken in bulk: up to the closing quote, a line end, an escape the lexer must see (hex,
  // a spliced line, an unknown one, an octal value beyond a char) or one the window cuts.
  // Returns how many characters it took.
  std::size_t StringRun(std::span<const unsigned char> text) {
    if (state_ != State::String || quote_ != '"' || tooLarge_) return 0;
    const std::uint64_t room = kMaxElementBytes - std::min<std::uint64_t>(kMaxElementBytes, *stored_ + bytes_.size());
    // The decoded bytes gather here and go to the literal's bytes a batch at a time.
    std::array<std::uint8_t, 512> batch;
    std::size_t batched = 0;
    std::uint64_t produced = 0;
    const std::size_t end = text.size();
    std::size_t n = 0;
    while (n < end && produced < room) {
      const unsigned char c = text[n];
      if (!Is(c, kStringStop)) {
        batch[batched++] = c;
        ++n;
      } else {
        const std::size_t escaped = c == '\\' ? EscapeRun(text.subspan(n), batch[batched]) : 0;
        if (escaped == 0) break;
        ++batched;
        n += escaped;
      }
      ++produced;
      if (batched == batch.size()) {
        bytes_.insert(bytes_.end(), batch.begin(), batch.end());
        batched = 0;
      }
    }
    bytes_.insert(bytes_.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(batched));
    return n;
  }

 private:
  // One escape at the start of `text` (its backslash first) that the window holds whole and
  // that is sound: its byte in `out`, returns its length; 0 leaves it to the lexer.
  static std::size_t EscapeRun(std::span<const unsigned char> text, std::uint8_t& out) {
    if (text.size() < 2) return 0;
    const unsigned char c = text[1];
    // The common form first: three octal digits of a value a char holds.
    if (text.size() >= 4 && c >= '0' && c <= '3' && Is(text[2], kOctalDigit) && Is(text[3], kOctalDigit)) {
      out = static_cast<std::uint8_t>((c - '0') << 6 | (text[2] - '0') << 3 | (text[3] - '0'));
      return 4;
    }
    if (kSimpleEscape[c] != 0) {
      out = kSimpleEscape[c];
      return 2;
    }
    if (!Is(c, kOctalDigit)) return 0;
    std::size_t digits = 1;
    std::uint32_t value = c - '0';
    while (digits < 3 && 1 + digits < text.size() && Is(text[1 + digits], kOctalDigit)) {
      value = value * 8 + (text[1 + digits] - '0');
      ++digits;
    }
    // Fewer than three digits end only where the window shows what follows them.
    if (digits < 3 && 1 + digits == text.size()) return 0;
    if (value > 0xFF) return 0;
    out = static_cast<std::uint8_t>(value);
    return 1 + digits;
  }

  // A line ends at CR LF, LF or a CR alone (older Mac tools): the CR ends it, the LF that
  // follows it is no second line end. A comment keeps its characters as written.
  [[gnu::noinline, gnu::cold]] void FeedNearCr(unsigned char c) {
    const bool lfAfterCr = c == '\n' && afterCr_;
    afterCr_ = c == '\r';
    if (c == '\r' || lfAfterCr) {
      if (!InComment()) {
        if (lfAfterCr) return;
        c = '\n';
      }
      if (!Step(c)) Step(c);
      if (!lfAfterCr) ++line_;
      return;
    }
    if (!Step(c)) Step(c);
    if (c == '\n') ++line_;
  }

  bool InComment() const {
    return state_ == State::BlockComment || state_ == State::BlockStar || state_ == State::DirectiveComment ||
           state_ == State::DirectiveStar;
  }

  enum class State : std::uint8_t {
    LineStart, Normal, Identifier, Number, Slash, LineComment, BlockComment, BlockStar, Punct,
    String, StringEscape, Directive, DirectiveSlash, DirectiveComment, DirectiveStar, DirectiveEscape,
  };
  enum class Escape : std::uint8_t { None, Octal, Hex };

  void Begin(TokenKind kind) {
    token_.kind = kind;
    token_.text.clear();
    token_.line = line_;
    token_.overlong = false;
    token_.bad = false;
    token_.charValue = 0;
  }
  void Append(unsigned char c, std::size_t cap = kMaxTokenText) {
    if (token_.text.size() < cap) {
      token_.text.push_back(static_cast<char>(c));
    } else {
      token_.overlong = true;
    }
  }
  void Emit() { sink_.OnToken(token_, bytes_); }

  // False: the character was not taken and is handed to the state now set.
  bool Step(unsigned char c) {
    switch (state_) {
      case State::LineStart:
        if (c == '#') {
          Begin(TokenKind::Directive);
          state_ = State::Directive;
          return true;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') return true;
        state_ = State::Normal;
        return false;
      case State::Normal: return StepNormal(c);
      case State::Identifier:
        if (IsIdentChar(c)) {
          Append(c);
          return true;
        }
        Emit();
        state_ = State::Normal;
        return false;
      case State::Number:
        if (IsIdentChar(c) || c == '.') {
          Append(c);
          return true;
        }
        Emit();
        state_ = State::Normal;
        return false;
      case State::Slash:
        if (c == '/') {
          Begin(TokenKind::Comment);
          state_ = State::LineComment;
          return true;
        }
        if (c == '*') {
          Begin(TokenKind::Comment);
          state_ = State::BlockComment;
          return true;
        }
        Begin(TokenKind::Punct);
        token_.line = line_;
        Append('/');
        Emit();
        state_ = State::Normal;
        return false;
      case State::LineComment:
        if (c == '\n') {
          Emit();
          state_ = State::LineStart;
          return true;
        }
        Append(c, kMaxCommentText);
        return true;
      case State::BlockComment:
        if (c == '*') {
          state_ = State::BlockStar;
        } else {
          Append(c, kMaxCommentText);
        }
        return true;
      case State::BlockStar:
        if (c == '/') {
          Emit();
          state_ = State::Normal;
          return true;
        }
        Append('*', kMaxCommentText);
        if (c != '*') {
          Append(c, kMaxCommentText);
          state_ = State::BlockComment;
        }
        return true;
      case State::Punct:
        // Only the shifts need two characters: everything else the parser takes singly.
        if ((token_.text == "<" && c == '<') || (token_.text == ">" && c == '>')) {
          Append(c);
          Emit();
          state_ = State::Normal;
          return true;
        }
        Emit();
        state_ = State::Normal;
        return false;
      case State::String: return StepString(c);
      case State::StringEscape: return StepEscape(c);
      case State::Directive:
        if (c == '\n') {
          Emit();
          state_ = State::LineStart;
          return true;
        }
        if (c == '\\') {
          state_ = State::DirectiveEscape;
          return true;
        }
        if (c == '/') {
          state_ = State::DirectiveSlash;
          return true;
        }
        Append(c, kMaxDirectiveText);
        return true;
      case State::DirectiveEscape:
        // A backslash before the line end continues the directive on the next line.
        if (c == '\n') {
          Append(' ', kMaxDirectiveText);
          state_ = State::Directive;
          return true;
        }
        if (c == '\r') return true;
        Append('\\', kMaxDirectiveText);
        state_ = State::Directive;
        return false;
      case State::DirectiveSlash:
        if (c == '*') {
          state_ = State::DirectiveComment;
          return true;
        }
        if (c == '/') {
          state_ = State::LineComment;  // the rest of the line is a comment: the directive ends here
          Emit();
          Begin(TokenKind::Comment);
          return true;
        }
        Append('/', kMaxDirectiveText);
        state_ = State::Directive;
        return false;
      case State::DirectiveComment:
        if (c == '*') state_ = State::DirectiveStar;
        return true;
      case State::DirectiveStar:
        if (c == '/') {
          Append(' ', kMaxDirectiveText);
          state_ = State::Directive;
        } else if (c != '*') {
          state_ = State::DirectiveComment;
        }
        return true;
    }
    return true;
  }

  bool StepNormal(unsigned char c) {
    if (c == '\n') {
      state_ = State::LineStart;
      return true;
    }
    if (IsSpace(c)) return true;
    if (IsIdentStart(c)) {
      Begin(TokenKind::Identifier);
      Append(c);
      state_ = State::Identifier;
      return true;
    }
    if (IsDigit(c)) {
      Begin(TokenKind::Number);
      Append(c);
      state_ = State::Number;
      return true;
    }
    if (c == '/') {
      state_ = State::Slash;
      return true;
    }
    if (c == '"' || c == '\'') {
      Begin(c == '"' ? TokenKind::String : TokenKind::Char);
      quote_ = c;
      if (c == '"') bytes_.clear();
      charCount_ = 0;
      state_ = State::String;
      return true;
    }
    Begin(TokenKind::Punct);
    Append(c);
    if (c == '<' || c == '>') {
      state_ = State::Punct;
    } else {
      Emit();
    }
    return true;
  }

  void Put(std::uint64_t value) {
    if (quote_ == '\'') {
      token_.charValue = (token_.charValue << 8) | (value & 0xFFu);
      ++charCount_;
      return;
    }
    if (tooLarge_) return;
    if (*stored_ + bytes_.size() >= kMaxElementBytes) {
      tooLarge_ = true;
      return;
    }
    bytes_.push_back(static_cast<std::uint8_t>(value));
  }

  bool StepString(unsigned char c) {
    if (c == quote_) {
      if (quote_ == '\'' && charCount_ == 0) token_.bad = true;  // '' is no character
      Emit();
      state_ = State::Normal;
      return true;
    }
    if (c == '\n') {
      // A literal may not run over the line end: a compiler refuses it.
      token_.bad = true;
      Emit();
      state_ = State::LineStart;
      return true;
    }
    if (c == '\\') {
      escape_ = Escape::None;
      escapeDigits_ = 0;
      escapeValue_ = 0;
      state_ = State::StringEscape;
      return true;
    }
    Put(c);
    return true;
  }

  void EndEscape() {
    if (escapeValue_ > 0xFF) token_.bad = true;  // beyond what a char holds
    Put(escapeValue_);
    state_ = State::String;
  }

  bool StepEscape(unsigned char c) {
    if (escape_ == Escape::Octal) {
      if (c >= '0' && c <= '7' && escapeDigits_ < 3) {
        escapeValue_ = escapeValue_ * 8 + (c - '0');
        ++escapeDigits_;
        return true;
      }
      EndEscape();
      return false;
    }
    if (escape_ == Escape::Hex) {
      const int d = HexValue(c);
      if (d >= 0) {
        if (escapeValue_ <= 0xFFFF) escapeValue_ = escapeValue_ * 16 + static_cast<unsigned>(d);
        ++escapeDigits_;
        return true;
      }
      if (escapeDigits_ == 0) token_.bad = true;  // \x without a digit
      EndEscape();
      return false;
    }
    switch (c) {
      case '\n': state_ = State::String; return true;  // a backslash before the line end splices the lines
      case '\r': return true;
      case 'x':
        escape_ = Escape::Hex;
        return true;
      case 'n': Put('\n'); break;
      case 't': Put('\t'); break;
      case 'r': Put('\r'); break;
      case 'a': Put(7); break;
      case 'b': Put(8); break;
      case 'f': Put(12); break;
      case 'v': Put(11); break;
      case 'e': Put(27); break;  // the common extension for escape
      case '\\': case '\'': case '"': case '?': Put(c); break;
      default:
        if (c >= '0' && c <= '7') {
          escape_ = Escape::Octal;
          escapeValue_ = c - '0';
          escapeDigits_ = 1;
          return true;
        }
        // An unknown escape: compilers take the character itself at best.
        token_.bad = true;
        Put(c);
        break;
    }
    state_ = State::String;
    return true;
  }

  TokenSink& sink_;
  State state_ = State::LineStart;
  Token token_;
  std::vector<std::uint8_t> bytes_;  // the decoded bytes of the string literal being read
  std::uint64_t* stored_ = nullptr;
  std::int32_t line_ = 1;
  unsigned char quote_ = '"';
  Escape escape_ = Escape::None;
  unsigned escapeDigits_ = 0;
  std::uint64_t escapeValue_ = 0;
  unsigned charCount_ = 0;
  bool tooLarge_ = false;
  bool afterCr_ = false;  // the last character was a CR
};

// Collects tokens into a list; used for the values of #define lines.
class TokenList final : public TokenSink {
 public:
  void OnToken(const Token& token, std::vector<std::uint8_t>&) override {
    if (token.kind == TokenKind::Comment) return;
    if (count_ >= kMaxValueTokens) {
      overlong_ = true;
      return;
    }
    if (count_ == tokens_.size()) tokens_.emplace_back();
    tokens_[count_++] = token;
  }
  std::span<const Token> Tokens() const { return {tokens_.data(), count_}; }
  bool Overlong() const { return overlong_; }  // tokens beyond kMaxValueTokens were left out
  void Clear() {
    count_ = 0;
    overlong_ = false;
  }

 private:
  std::vector<Token> tokens_;  // grows to the longest list and stays: no allocation per list
  std::size_t count_ = 0;
  bool overlong_ = false;
};

bool IsPunct(const Token& t, std::string_view p) { return t.kind == TokenKind::Punct && t.text == p; }

}  // namespace

// ---- The parser ---------------------------------------------------------------------------

class CTextParser final : public TokenSink {
 public:
  CTextParser() : lexer_(*this), defineLexer_(defineTokens_) {}

  bool Read(ByteSource& source, CFacts& facts, std::string& error) {
    Start(facts);
    for (;;) {
      const std::span<const unsigned char> window = source.NextWindow();
      if (window.empty()) break;
      for (std::size_t i = 0; i < window.size();) {
        if (fastPath_ && lexer_.MayRun()) {
          i += FastElements(window.subspan(i));
          i += lexer_.StringRun(window.subspan(i));
          if (i == window.size()) break;
        }
        const unsigned char c = window[i++];
        lexer_.Feed(c);
        if (lexer_.TooLarge() || tooLarge_) break;
      }
      if (lexer_.TooLarge() || tooLarge_) {
        error = TooLargeMessage();
        facts.lines = lexer_.Line();
        DropUndefined();
        return false;
      }
    }
    lexer_.Finish();
    FinishOpenArray();
    DropUndefined();
    facts.lines = lexer_.Line();
    if (lexer_.TooLarge() || tooLarge_) {
      error = TooLargeMessage();
      return false;
    }
    if (source.Error() != 0) {
      error = "Datei kann nicht gelesen werden (" + ErrorReason(source.Error()) + ")";
      return false;
    }
    return true;
  }

  // Off: every character through the lexer (the fuzz target holds both ways against each other).
  void SetFastPath(bool on) { fastPath_ = on; }

  void OnToken(const Token& token, std::vector<std::uint8_t>& stringBytes) override {
    if (token.kind == TokenKind::Directive) return OnDirective(token);
    if (skipping_ > 0) return;  // a branch of #if that a compiler leaves out
    if (token.kind == TokenKind::Comment) return OnComment(token);
    if (token.kind == TokenKind::String && token.bad) NoteBadString(token);
    switch (state_) {
      case State::Declaration: return OnDeclarationToken(token);
      case State::Members: return OnMemberToken(token);
      case State::Skip: return OnSkipToken(token);
      case State::InitStart: return OnInitStart(token, stringBytes);
      case State::ArrayInit: return OnArrayToken(token, stringBytes);
      case State::StringInit: return OnStringInitToken(token, stringBytes);
      case State::StructInit: return OnStructToken(token, stringBytes);
      case State::ScalarInit: return OnScalarToken(token);
      case State::ToSemicolon:
        if (IsPunct(token, ";")) ResetDeclaration();
        return;
    }
  }

 private:
  enum class State : std::uint8_t { Declaration, Members, Skip, InitStart, ArrayInit, StringInit, StructInit, ScalarInit, ToSemicolon };

  struct Member {
    std::string name;
    std::string type;
    std::int64_t count = -1;
  };
  // One level of braces in a struct initialiser.
  struct Level {
    std::string prefix;  // "header." or "" at the top
    std::uint32_t position = 0;
  };

  void Start(CFacts& facts) {
    facts_ = &facts;
    facts.Clear();
    stored_ = 0;
    storedBefore_ = 0;
    stringsBytes_ = 0;
    tooLarge_ = false;
    lexer_.Reset(&stored_);
    defineNames_.clear();
    freeDefines_.clear();
    defineKept_.clear();
    keptDefines_ = 0;
    defineHand_ = 0;
    recentCount_ = 0;
    capFindings_.fill(-1);
    conditions_.clear();
    skipping_ = 0;
    arrayNames_.clear();
    commentBytes_ = 0;
    ResetDeclaration();
    members_.clear();
  }

  // A text that ends inside an initialiser keeps what it gave.
  void FinishOpenArray() {
    if (state_ == State::ArrayInit && currentArray_ >= 0) EndElement();
    FinishArray();
  }

  // ---- Declarations ----

  void ResetDeclaration() {
    state_ = State::Declaration;
    declCount_ = 0;
    declOverlong_ = false;
    currentArray_ = -1;
    pendingMembers_ = false;
    members_.clear();
  }

  void PushDecl(const Token& token) {
    if (declCount_ >= kMaxValueTokens) {
      declOverlong_ = true;
      return;
    }
    if (declCount_ == decl_.size()) decl_.emplace_back();
    decl_[declCount_++] = token;
  }

  void OnDeclarationToken(const Token& token) {
    if (IsPunct(token, ";")) {
      ResetDeclaration();
      return;
    }
    if (IsPunct(token, "}")) return;  // the end of an extern "C" block
    if (IsPunct(token, "{")) {
      const bool structBody = declCount_ > 0 && (TokenIs(declCount_ - 1, "struct") || TokenIs(declCount_ - 1, "union") ||
                                                 (declCount_ > 1 && (TokenIs(declCount_ - 2, "struct") || TokenIs(declCount_ - 2, "union"))));
      const bool block = declCount_ > 0 && (TokenIs(0, "extern") || TokenIs(0, "namespace"));
      if (structBody) {
        members_.clear();
        memberCount_ = 0;
        memberDepth_ = 1;
        state_ = State::Members;
        PushDecl(token);
        return;
      }
      if (block && declCount_ <= 3) {  // extern "C" { or namespace x {: the declarations go on inside
        ResetDeclaration();
        return;
      }
      skipDepth_ = 1;
      state_ = State::Skip;  // a function body, an enum
      return;
    }
    if (IsPunct(token, "=")) {
      BeginInitialiser();
      return;
    }
    PushDecl(token);
  }

  bool TokenIs(std::size_t i, std::string_view text) const {
    return i < declCount_ && decl_[i].kind == TokenKind::Identifier && decl_[i].text == text;
  }

  void OnSkipToken(const Token& token) {
    if (IsPunct(token, "{")) {
      ++skipDepth_;
    } else if (IsPunct(token, "}")) {
      if (--skipDepth_ == 0) ResetDeclaration();
    }
  }

  // `struct { guint width; guint8 pixel_data[5 * 3 * 3 + 1]; }`: the members by name, for
  // the values given by position.
  void OnMemberToken(const Token& token) {
    if (IsPunct(token, "{")) {
      ++memberDepth_;
      return;
    }
    if (IsPunct(token, "}")) {
      if (--memberDepth_ == 0) {
        state_ = State::Declaration;
        pendingMembers_ = true;
      }
      return;
    }
    if (memberDepth_ != 1) return;
    if (IsPunct(token, ";")) {
      AddMember();
      memberCount_ = 0;
      return;
    }
    if (memberCount_ < kMaxValueTokens) {
      if (memberCount_ == memberTokens_.size()) memberTokens_.emplace_back();
      memberTokens_[memberCount_++] = token;
    }
  }

  void AddMember() {
    if (members_.size() >= 256) return;
    const std::span<const Token> tokens(memberTokens_.data(), memberCount_);
    std::size_t nameAt = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (IsPunct(tokens[i], "[")) break;
      if (tokens[i].kind == TokenKind::Identifier) nameAt = i;
    }
    if (nameAt == tokens.size()) return;
    Member member;
    member.name = tokens[nameAt].text;
    member.type = TypeOf(tokens.first(nameAt));
    std::int64_t count = 1;
    bool any = false;
    for (std::size_t i = nameAt + 1; i < tokens.size(); ++i) {
      if (!IsPunct(tokens[i], "[")) continue;
      std::size_t close = i + 1;
      while (close < tokens.size() && !IsPunct(tokens[close], "]")) ++close;
      std::uint64_t value = 0;
      if (Evaluate(tokens.subspan(i + 1, close - i - 1), value)) {
        count = count >= 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(count) * value) : -1;
      } else {
        count = -1;
      }
      any = true;
      i = close;
    }
    member.count = any ? count : -1;
    members_.push_back(std::move(member));
  }

  // The element type of a declaration's leading tokens: the run of C type words or known
  // type names nearest the name; else the last word that is no qualifier (a typedef).
  static std::string TypeOf(std::span<const Token> tokens) {
    std::size_t end = tokens.size();
    std::size_t begin = end;
    for (std::size_t i = end; i-- > 0;) {
      const Token& t = tokens[i];
      if (t.kind != TokenKind::Identifier) {
        if (begin != end) break;
        continue;  // a * between type and name
      }
      if (IsTypeKeyword(t.text) || (begin == end && ElementBytesOf(t.text) != 0)) {
        if (begin == end) end = i + 1;
        begin = i;
        continue;
      }
      if (begin != end) break;
    }
    std::string type;
    if (begin == end) {
      for (std::size_t i = tokens.size(); i-- > 0;) {
        if (tokens[i].kind == TokenKind::Identifier && !IsQualifier(tokens[i].text)) return tokens[i].text;
      }
      return type;
    }
    for (std::size_t i = begin; i < end; ++i) {
      if (tokens[i].kind != TokenKind::Identifier) continue;
      if (!type.empty()) type += ' ';
      type += tokens[i].text;
    }
    return type;
  }

  // ---- After the `=` ----

  void BeginInitialiser() {
    const std::span<const Token> tokens(decl_.data(), declCount_);
    nameAt_ = tokens.size();
    bracketAt_ = tokens.size();
    pointer_ = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (IsPunct(tokens[i], "[")) {
        bracketAt_ = i;
        break;
      }
      if (IsPunct(tokens[i], "(")) break;  // a function pointer or a macro call: not ours
      if (tokens[i].kind == TokenKind::Identifier) nameAt_ = i;
      if (IsPunct(tokens[i], "*")) pointer_ = true;
    }
    if (declOverlong_ || nameAt_ == tokens.size() || IsQualifier(tokens[nameAt_].text)) {
      state_ = State::ToSemicolon;
      return;
    }
    state_ = State::InitStart;
    parenDepth_ = 0;
    elementCount_ = 0;
    elementOverlong_ = false;
  }

  std::string DeclaredName() const { return decl_[nameAt_].text; }
  std::string DeclaredType() const {
    if (pendingMembers_) return "struct";
    return TypeOf(std::span<const Token>(decl_.data(), nameAt_));
  }

  bool DeclaresArray() const { return bracketAt_ < declCount_; }

  void OnInitStart(const Token& token, std::vector<std::uint8_t>& stringBytes) {
    if (IsPunct(token, "(") && parenDepth_ < kMaxNesting) {
      ++parenDepth_;  // GIMP's macros form: = ("...");
      return;
    }
    if (token.kind == TokenKind::String) {
      if (!NewArray(false)) return;
      CurrentArray().fromString = true;
      state_ = State::StringInit;
      AppendString(stringBytes);
      return;
    }
    if (IsPunct(token, "{") && parenDepth_ == 0) {
      if (DeclaresArray()) {
        if (!NewArray(pointer_)) return;
        depth_ = 1;
        elementCount_ = 0;
        state_ = State::ArrayInit;
      } else {
        BeginStruct();
      }
      return;
    }
    // A scalar: `= 5;`, `= (5);`
    elementCount_ = 0;
    state_ = State::ScalarInit;
    for (int i = 0; i < parenDepth_; ++i) PushElement(Paren("("));
    parenDepth_ = 0;
    OnScalarToken(token);
  }

  static Token Paren(std::string_view p) {
    Token t;
    t.kind = TokenKind::Punct;
    t.text = p;
    return t;
  }

  bool NewArray(bool ofStrings) {
    if (facts_->arrays.size() >= kMaxFacts) {
      NoteTooMany(Cap::Arrays);
      ++facts_->arraysNotRead;
      state_ = State::ToSemicolon;
      return false;
    }
    CArray& array = facts_->AddArray();
    array.name = DeclaredName();
    array.type = DeclaredType();
    array.elementBytes = ElementBytesOf(array.type);
    if (array.elementBytes == 0) array.elementBytes = 1;
    array.ofStrings = ofStrings;
    array.line = decl_[nameAt_].line;
    ReadDimensions(array);
    if (ofStrings || pointer_) array.elementBytes = 1;
    currentArray_ = static_cast<std::int32_t>(facts_->arrays.size() - 1);
    arrayNames_.emplace(array.name, facts_->arrays.size() - 1);
    notANumber_ = -1;
    KeepDefinesOf(array.name);
    return true;
  }

  void ReadDimensions(CArray& array) {
    const std::span<const Token> tokens(decl_.data(), declCount_);
    std::int64_t product = 1;
    for (std::size_t i = bracketAt_; i < tokens.size(); ++i) {
      if (!IsPunct(tokens[i], "[")) continue;
      std::size_t close = i + 1;
      while (close < tokens.size() && !IsPunct(tokens[close], "]")) ++close;
      std::uint64_t value = 0;
      const bool known = close > i + 1 && Evaluate(tokens.subspan(i + 1, close - i - 1), value) && value <= (1ull << 40);
      array.dimensions.push_back(known ? static_cast<std::int64_t>(value) : -1);
      if (!known || product < 0) {
        product = -1;
      } else {
        product *= static_cast<std::int64_t>(value);
        if (product > (1ll << 40)) product = -1;
      }
      i = close;
    }
    array.declaredCount = array.dimensions.empty() ? -1 : product;
  }

  CArray& CurrentArray() { return facts_->arrays[static_cast<std::size_t>(currentArray_)]; }

  void AppendString(std::vector<std::uint8_t>& stringBytes) {
    CArray& array = CurrentArray();
    if (array.bytes.empty()) {
      array.bytes.swap(stringBytes);  // the first literal moves, no copy
    } else {
      array.bytes.insert(array.bytes.end(), stringBytes.begin(), stringBytes.end());
    }
    stringBytes.clear();
    stored_ = StoredBytes(array);
    array.elementCount = array.bytes.size();
  }

  // What the facts hold: the arrays before the current one were counted when they ended.
  std::uint64_t StoredBytes(const CArray& current) const { return storedBefore_ + current.bytes.size() + stringsBytes_; }

  void OnStringInitToken(const Token& token, std::vector<std::uint8_t>& stringBytes) {
    if (token.kind == TokenKind::String) {
      AppendString(stringBytes);
      return;
    }
    if (IsPunct(token, ")")) return;
    FinishArray();
    if (IsPunct(token, ";")) {
      ResetDeclaration();
    } else {
      state_ = State::ToSemicolon;
    }
  }

  void FinishArray() {
    if (currentArray_ < 0) return;
    CArray& array = CurrentArray();
    if (array.ofStrings) {
      array.elementCount = array.strings.size();
    } else if (!array.fromString) {
      array.elementCount = array.bytes.size() / array.elementBytes;
    }
    storedBefore_ += array.bytes.size();
    stored_ = storedBefore_ + stringsBytes_;
    if (!array.blocks.empty() && array.blocks.back().size == 0 && openBlock_) {
      array.blocks.back().size = array.bytes.size() - array.blocks.back().offset;
    }
    openBlock_ = false;
    blockDepth_ = 0;
    currentArray_ = -1;
  }

  // ---- Array initialisers ----

  void OnArrayToken(const Token& token, std::vector<std::uint8_t>& stringBytes) {
    if (IsPunct(token, "{")) {
      ++depth_;
      return;
    }
    if (IsPunct(token, "}") || IsPunct(token, ",")) {
      EndElement();
      if (IsPunct(token, "}") && --depth_ == 0) {
        FinishArray();
        state_ = State::ToSemicolon;
      }
      return;
    }
    if (token.kind == TokenKind::String && elementCount_ == 0) {
      CArray& array = CurrentArray();
      if (array.ofStrings) {
        if (!stringOpen_) {
          if (array.strings.size() >= kMaxStrings) return NoteTooMany(Cap::Strings);
          array.strings.emplace_back();
          stringOpen_ = true;
        }
        stringsBytes_ += stringBytes.size();
        stored_ = storedBefore_ + array.bytes.size() + stringsBytes_;
        array.strings.back().append(stringBytes.begin(), stringBytes.end());
        stringBytes.clear();
      } else {
        array.fromString = true;  // char x[] = { "..." }
        AppendString(stringBytes);
      }
      return;
    }
    PushElement(token);
  }

  void PushElement(const Token& token) {
    if (elementCount_ >= kMaxValueTokens) {
      elementOverlong_ = true;
      return;
    }
    if (elementCount_ == element_.size()) element_.emplace_back();
    element_[elementCount_++] = token;
  }

  void EndElement() {
    stringOpen_ = false;
    if (elementCount_ == 0 && !elementOverlong_) return;
    CArray& array = CurrentArray();
    std::uint64_t value = 0;
    const bool known = !elementOverlong_ && Evaluate({element_.data(), elementCount_}, value);
    const std::int32_t line = element_[0].line;
    elementCount_ = 0;
    elementOverlong_ = false;
    if (array.ofStrings) return;  // a pointer among the strings (NULL): nothing to store
    if (!known) {
      ++array.unreadElements;
      NoteNotANumber(line, 1);
      value = 0;
    }
    if (stored_ + array.elementBytes > kMaxElementBytes) {
      tooLarge_ = true;
      return;
    }
    for (std::uint32_t i = 0; i < array.elementBytes; ++i) {
      array.bytes.push_back(static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0));
    }
    stored_ += array.elementBytes;
  }

  // The common run of an array's initialiser, `0x12, 0x34,\n  0x56, `, taken straight from
  // the window: each element a number followed by its comma, with blanks and line ends
  // between. It stores exactly what the tokens would store, and leaves everything else
  // (a comment, a directive, an expression, the closing brace, a number the window cuts)
  // to the lexer, untouched. Returns the bytes it took.
  std::size_t FastElements(std::span<const unsigned char> text) {
    if (state_ != State::ArrayInit || elementCount_ != 0 || elementOverlong_ || stringOpen_ || skipping_ > 0 ||
        !lexer_.Idle()) {
      return 0;
    }
    return ElementRun(text);
  }

  // FastElements' work, apart: the test above is made for every token, the run once a run.
  [[gnu::noinline]] std::size_t ElementRun(std::span<const unsigned char> text) {
    CArray& array = CurrentArray();
    if (array.ofStrings || array.elementBytes == 0 || array.elementBytes > 8) return 0;
    const unsigned char* const t = text.data();
    const std::size_t end = text.size();
    const std::uint32_t width = array.elementBytes;
    // Everything the loop changes is local until it ends, so that no store of an element's
    // bytes makes the compiler read it again.
    std::size_t taken = 0;
    std::int32_t lines = 0;
    bool atLineStart = lexer_.AtLineStart();
    std::uint64_t unread = 0;
    std::int32_t firstUnreadLine = 0;
    std::uint64_t elements = 0;
    // Elements that fit below the limit of all arrays' bytes.
    const std::uint64_t room = stored_ < kMaxElementBytes ? (kMaxElementBytes - stored_) / width : 0;
    // The elements' bytes gather here, eight bytes written for each and `width` kept, and
    // go to the array a batch at a time.
    std::array<std::uint8_t, 512 + 8> batch;
    std::size_t batched = 0;
    for (;;) {
      std::size_t i = taken;
      std::int32_t blankLines = 0;
      for (unsigned char c = 0; i < end && Is(c = t[i], kSpaceChar); ++i) blankLines += c == '\n' ? 1 : 0;
      const bool lineStart = atLineStart || blankLines > 0;
      if (i == end || !IsDigit(t[i])) {
        // The blanks are taken; what follows is the lexer's.
        taken = i;
        lines += blankLines;
        atLineStart = lineStart;
        break;
      }
      // The common 0x12 read while it is scanned; anything else is read once its end is known.
      std::size_t j = i;
      std::uint64_t value = 0;
      bool read = false;
      if (end - i > 2 && t[i] == '0' && (t[i + 1] | 0x20) == 'x') {
        j = i + 2;
        while (j < end && j - i < 18) {
          const std::uint32_t d = kNumberChar[t[j]];
          if (d >= 16) break;
          value = value << 4 | d;
          ++j;
        }
        read = j > i + 2 && (j == end || !Is(t[j], kNumberPart));
      }
      if (!read) {
        while (j < end && Is(t[j], kNumberPart)) ++j;
      }
      std::size_t k = j;
      std::int32_t afterLines = 0;
      if (k == end || t[k] != ',') {
        while (k < end && Is(t[k], kSpaceChar)) afterLines += t[k++] == '\n' ? 1 : 0;
        if (k == end || t[k] != ',') {
          taken = i;
          lines += blankLines;
          atLineStart = lineStart;
          break;
        }
      }
      if (!read && !QuickInteger(t + i, j - i, value) &&
          !ParseInteger(std::string_view(reinterpret_cast<const char*>(t + i), j - i), value)) [[unlikely]] {
        if (unread++ == 0) firstUnreadLine = lexer_.Line() + lines + blankLines;
        value = 0;
      }
      if (elements == room) {
        tooLarge_ = true;
        taken = i;
        lines += blankLines;
        break;
      }
      if (batched + 8 > batch.size()) {
        array.bytes.insert(array.bytes.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(batched));
        batched = 0;
      }
      StoreLittleEndian(batch.data() + batched, value);
      batched += width;
      ++elements;
      lines += blankLines + afterLines;
      atLineStart = false;
      taken = k + 1;
    }
    array.bytes.insert(array.bytes.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(batched));
    array.unreadElements += unread;
    if (unread > 0) NoteNotANumber(firstUnreadLine, unread);
    stored_ += elements * width;
    if (taken > 0) lexer_.Skipped(lines, atLineStart);
    return taken;
  }

  // ---- Struct initialisers ----

  void BeginStruct() {
    if (facts_->structs.size() >= kMaxFacts) {
      NoteTooMany(Cap::Structs);
      state_ = State::ToSemicolon;
      return;
    }
    CStruct& s = facts_->structs.emplace_back();
    s.type = DeclaredType();
    s.name = DeclaredName();
    s.line = decl_[nameAt_].line;
    levels_.clear();
    levels_.push_back(Level{});
    ResetItem();
    state_ = State::StructInit;
  }

  void ResetItem() {
    designator_.clear();
    designated_ = false;
    expectName_ = false;
    elementCount_ = 0;
    elementOverlong_ = false;
    itemDone_ = false;
    parenDepth_ = 0;
    currentArray_ = -1;
  }

  // The path of the item being read: its designators, else its member or position.
  std::string ItemPath() const {
    const Level& level = levels_.back();
    if (designated_) return level.prefix + designator_;
    if (levels_.size() == 1 && level.position < members_.size()) return members_[level.position].name;
    return level.prefix + "#" + std::to_string(level.position);
  }

  void OnStructToken(const Token& token, std::vector<std::uint8_t>& stringBytes) {
    if (expectName_) {
      expectName_ = false;
      if (token.kind == TokenKind::Identifier) {
        if (!designator_.empty()) designator_ += '.';
        designator_ += token.text;
        return;
      }
    }
    const bool atItemStart = elementCount_ == 0 && currentArray_ < 0 && !itemDone_;
    if (atItemStart && IsPunct(token, ".")) {
      expectName_ = true;
      return;
    }
    if (atItemStart && !designator_.empty() && IsPunct(token, "=")) {
      designated_ = true;
      return;
    }
    if (IsPunct(token, "(")) ++parenDepth_;
    if (IsPunct(token, ")") && parenDepth_ > 0) --parenDepth_;
    if (parenDepth_ > 0) {
      PushElement(token);
      return;
    }
    if (atItemStart && IsPunct(token, "{")) {
      if (levels_.size() >= static_cast<std::size_t>(kMaxNesting)) return;
      Level next;
      next.prefix = ItemPath() + ".";
      levels_.push_back(std::move(next));
      ResetItem();
      return;
    }
    if (IsPunct(token, ",") || IsPunct(token, "}")) {
      EndItem();
      if (IsPunct(token, ",")) {
        ++levels_.back().position;
        ResetItem();
        return;
      }
      levels_.pop_back();
      ResetItem();
      if (levels_.empty()) {
        state_ = State::ToSemicolon;
        return;
      }
      itemDone_ = true;  // the braces were the value of the enclosing item
      return;
    }
    if (token.kind == TokenKind::String && elementCount_ == 0) {
      StructString(stringBytes);
      return;
    }
    PushElement(token);
  }

  // A string among the values (GIMP's pixel data): an array of its own, named after the
  // struct and the member.
  void StructString(std::vector<std::uint8_t>& stringBytes) {
    if (currentArray_ < 0) {
      if (facts_->arrays.size() >= kMaxFacts) {
        NoteTooMany(Cap::Arrays);  // each literal of the item counts: adjacent ones are rare here
        ++facts_->arraysNotRead;
        return;
      }
      const std::string path = ItemPath();
      const CStruct& s = facts_->structs.back();
      CArray& array = facts_->AddArray();
      array.name = s.name + "." + path;
      array.type = "char";
      array.elementBytes = 1;
      array.fromString = true;
      array.line = lexer_.Line();
      if (levels_.size() == 1 && !designated_ && levels_.back().position < members_.size()) {
        const Member& member = members_[levels_.back().position];
        if (!member.type.empty()) array.type = member.type;
        array.declaredCount = member.count;
        if (member.count >= 0) array.dimensions.push_back(member.count);
      }
      currentArray_ = static_cast<std::int32_t>(facts_->arrays.size() - 1);
      arrayNames_.emplace(array.name, facts_->arrays.size() - 1);
      CValue value;
      value.text = array.name;
      value.line = array.line;
      AddField(path, std::move(value));
    }
    AppendString(stringBytes);
  }

  void AddField(const std::string& path, CValue value) {
    CStruct& s = facts_->structs.back();
    if (s.fields.size() >= kMaxFacts) return NoteTooMany(Cap::Fields);
    s.fields.push_back(CField{path, std::move(value)});
  }

  void EndItem() {
    if (currentArray_ >= 0) {
      FinishArray();
      return;
    }
    if (elementCount_ == 0) return;
    AddField(ItemPath(), MakeValue({element_.data(), elementCount_}));
  }

  // ---- Scalars ----

  void OnScalarToken(const Token& token) {
    if (IsPunct(token, "(")) ++parenDepth_;
    if (IsPunct(token, ")") && parenDepth_ > 0) --parenDepth_;
    if (parenDepth_ == 0 && (IsPunct(token, ";") || IsPunct(token, ","))) {
      if (facts_->scalars.size() >= kMaxFacts && elementCount_ > 0) NoteTooMany(Cap::Scalars);
      if (facts_->scalars.size() < kMaxFacts && elementCount_ > 0) {
        facts_->scalars.push_back(CScalar{DeclaredType(), DeclaredName(), MakeValue({element_.data(), elementCount_})});
      }
      elementCount_ = 0;
      if (IsPunct(token, ";")) {
        ResetDeclaration();
      } else {
        state_ = State::ToSemicolon;
      }
      return;
    }
    PushElement(token);
  }

  CValue MakeValue(std::span<const Token> tokens) {
    CValue value;
    value.line = tokens.empty() ? lexer_.Line() : tokens.front().line;
    for (const Token& t : tokens) {
      if (!value.text.empty()) value.text += ' ';
      if (t.kind == TokenKind::Char) {
        value.text += '\'' + std::to_string(t.charValue) + '\'';
      } else {
        value.text += t.text;
      }
    }
    std::uint64_t number = 0;
    value.known = !elementOverlong_ && Evaluate(tokens, number);
    value.number = static_cast<std::int64_t>(number);
    return value;
  }

  // ---- Comments and directives ----

  void OnComment(const Token& token) {
    const std::string_view text = Trim(token.text);
    if (text.empty()) return;
    if (facts_->comments.size() >= kMaxFacts || commentBytes_ + text.size() > kMaxCommentsBytes) {
      return NoteTooMany(Cap::Comments);
    }
    commentBytes_ += text.size();
    CComment& comment = facts_->comments.emplace_back();
    comment.text = text;
    comment.line = token.line;
    if (currentArray_ >= 0 && state_ == State::ArrayInit) {
      comment.array = currentArray_;
      comment.offset = CurrentArray().bytes.size();
    }
  }

  void OnDirective(const Token& token) {
    std::string_view text = Trim(token.text);
    std::size_t wordEnd = 0;
    while (wordEnd < text.size() && IsIdentChar(static_cast<unsigned char>(text[wordEnd]))) ++wordEnd;
    const std::string_view word = text.substr(0, wordEnd);
    const std::string_view rest = Trim(text.substr(wordEnd));
    if (IsConditional(word)) return OnConditional(word, rest, token.line);
    if (skipping_ > 0) return;
    if (state_ == State::ArrayInit && currentArray_ >= 0) return OnArrayDirective(word, rest, token.line, false);
    if (word == "define") OnDefine(rest, token.line);
    if (word == "undef") OnUndef(rest);
  }

  // ---- Conditions ----
  //
  // #if, #ifdef, #ifndef, #elif, #else and #endif as a compiler takes them with nothing
  // defined before the file: a name no #define gives is 0, defined(X) asks for one. Two
  // kinds of condition read every branch, as if there were none: those on LVGL's colour
  // settings (its converter writes one block per colour depth, and the LVGL layout chooses
  // among them), and those the reader cannot work out (a macro call, __has_include).

  static bool IsConditional(std::string_view word) {
    return word == "if" || word == "ifdef" || word == "ifndef" || word == "elif" || word == "else" || word == "endif";
  }

  // The settings of lv_conf.h that the converter's blocks depend on.
  static bool IsLvglSetting(std::string_view name) { return name.starts_with("LV_COLOR_"); }

  enum class Branch : std::uint8_t { Skipped, Taken, ReadAll };
  // One #if level: whether one of its branches was taken, whether all are read.
  static constexpr std::uint8_t kTaken = 1;
  static constexpr std::uint8_t kReadAll = 2;

  void OnConditional(std::string_view word, std::string_view rest, std::int32_t line) {
    const bool opens = word == "if" || word == "ifdef" || word == "ifndef";
    if (skipping_ > 0 && (opens || skipping_ > 1)) {
      // Inside a branch left out only the nesting counts: its conditions are never asked.
      if (opens) ++skipping_;
      if (word == "endif") --skipping_;
      return;
    }
    bool readAll = false;
    if (opens) {
      const Branch branch = ConditionOf(word, rest);
      conditions_.push_back(branch == Branch::ReadAll ? kReadAll : branch == Branch::Taken ? kTaken : 0);
      skipping_ = branch == Branch::Skipped ? 1 : 0;
      readAll = branch == Branch::ReadAll;
    } else if (!conditions_.empty()) {
      std::uint8_t& level = conditions_.back();
      if (word == "endif") {
        conditions_.pop_back();
        skipping_ = 0;
      } else if ((level & kReadAll) != 0) {
        readAll = true;
      } else if ((level & kTaken) != 0) {
        skipping_ = 1;
      } else {
        const Branch branch = word == "else" ? Branch::Taken : ConditionOf("if", rest);
        if (branch == Branch::ReadAll) level |= kReadAll;
        if (branch == Branch::Taken) level |= kTaken;
        skipping_ = branch == Branch::Skipped ? 1 : 0;
        readAll = branch == Branch::ReadAll;
      }
    }
    if (state_ == State::ArrayInit && currentArray_ >= 0) OnArrayDirective(word, rest, line, readAll);
  }

  Branch ConditionOf(std::string_view word, std::string_view rest) {
    if (word == "ifdef" || word == "ifndef") {
      const std::string_view name = rest.substr(0, IdentifierLength(rest));
      if (name.empty() || IsLvglSetting(name)) return Branch::ReadAll;
      const bool defined = defineNames_.contains(std::string(name));
      return defined == (word == "ifdef") ? Branch::Taken : Branch::Skipped;
    }
    LexValue(rest);
    const std::span<const Token> tokens = defineTokens_.Tokens();
    if (defineTokens_.Overlong()) return Branch::ReadAll;
    for (const Token& t : tokens) {
      if (t.kind == TokenKind::Identifier && IsLvglSetting(t.text)) return Branch::ReadAll;
    }
    std::uint64_t value = 0;
    inCondition_ = true;
    const bool known = Evaluate(tokens, value);
    inCondition_ = false;
    if (!known) return Branch::ReadAll;
    return value != 0 ? Branch::Taken : Branch::Skipped;
  }

  static std::size_t IdentifierLength(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && IsIdentChar(static_cast<unsigned char>(text[end]))) ++end;
    return end;
  }

  // #if blocks inside an array whose every branch is read: each block at the array's own
  // level is a stretch of its own.
  void OnArrayDirective(std::string_view word, std::string_view rest, std::int32_t line, bool readAll) {
    // A directive stands on a line of its own: the element before it ends there.
    EndElement();
    CArray& array = CurrentArray();
    const bool opens = word == "if" || word == "ifdef" || word == "ifndef";
    const bool next = word == "elif" || word == "else";
    if (opens && blockDepth_++ > 0) return;
    if (word == "endif") {
      if (blockDepth_ > 0 && --blockDepth_ == 0) CloseBlock(array);
      return;
    }
    if (!(opens || (next && blockDepth_ == 1))) return;
    if (next) CloseBlock(array);
    if (!readAll) return;
    if (array.blocks.size() >= kMaxFacts) return NoteTooMany(Cap::Blocks);
    CArray::Block& block = array.blocks.emplace_back();
    block.condition = word == "else" ? std::string("else") : std::string(rest);
    block.offset = array.bytes.size();
    block.line = line;
    openBlock_ = true;
  }

  void CloseBlock(CArray& array) {
    if (!openBlock_ || array.blocks.empty()) return;
    array.blocks.back().size = array.bytes.size() - array.blocks.back().offset;
    openBlock_ = false;
  }

  // The tokens of a directive's text, into defineTokens_.
  void LexValue(std::string_view text) {
    defineTokens_.Clear();
    std::uint64_t none = 0;
    defineLexer_.Reset(&none);
    for (char c : text) defineLexer_.Feed(static_cast<unsigned char>(c));
    defineLexer_.Finish();
  }

  // ---- The defines in force ----
  //
  // One slot of facts.defines per name: a redefinition changes the value in its name's
  // slot, an #undef empties the slot for the next define; the empty slots go when the
  // read ends. A value is worked out when it is defined, with the defines in force then; a
  // define's own name in its value is no number (the compiler does not expand it again).
  //
  // When every slot is taken, the oldest define gives way that is no picture's own: one that
  // no array, scalar or struct used and whose name does not begin as the next array's name
  // does (x_width before x_bits, LOGO_WIDTH before logo). While half the slots are so kept,
  // a new define is not kept. Either way the text has a finding.

  void OnDefine(std::string_view rest, std::int32_t line) {
    const std::size_t nameEnd = IdentifierLength(rest);
    if (nameEnd == 0 || (nameEnd < rest.size() && rest[nameEnd] == '(')) return;  // a macro with parameters
    const std::string_view name = rest.substr(0, nameEnd);
    LexValue(Trim(rest.substr(nameEnd)));
    defining_ = name;
    elementOverlong_ = false;
    CValue value = MakeValue(defineTokens_.Tokens());
    defining_ = {};
    value.line = line;
    std::size_t slot = 0;
    const auto found = defineNames_.find(std::string(name));
    if (found != defineNames_.end()) {
      slot = found->second;
    } else {
      const std::optional<std::size_t> free = DefineSlot();
      if (!free) return;
      slot = *free;
      defineNames_.emplace(name, slot);
    }
    CDefine& define = facts_->defines[slot];
    define.name = name;
    define.value = std::move(value);
    recentDefines_[recentCount_++ % recentDefines_.size()] = slot;
  }

  // A slot for a new name: one an #undef emptied, a new one below the cap, else the oldest
  // that gives way.
  std::optional<std::size_t> DefineSlot() {
    if (!freeDefines_.empty()) {
      const std::size_t slot = freeDefines_.back();
      freeDefines_.pop_back();
      return slot;
    }
    if (facts_->defines.size() < kMaxFacts) {
      facts_->defines.emplace_back();
      defineKept_.push_back(0);
      return facts_->defines.size() - 1;
    }
    NoteTooMany(Cap::Defines);
    if (keptDefines_ >= kMaxFacts / 2) return std::nullopt;
    // The slots are filled in turn, so the hand comes to the oldest first; it passes each
    // kept slot once a round, and at least half are not kept: two steps a define at most.
    while (defineKept_[defineHand_] != 0) defineHand_ = (defineHand_ + 1) % kMaxFacts;
    const std::size_t slot = defineHand_;
    defineHand_ = (defineHand_ + 1) % kMaxFacts;
    defineNames_.erase(facts_->defines[slot].name);
    return slot;
  }

  void KeepDefine(std::size_t slot) {
    if (defineKept_[slot] != 0) return;
    defineKept_[slot] = 1;
    ++keptDefines_;
  }

  // The defines written since the last array whose names begin as this one's does, up to
  // its last underscore (x for x_bits, logo for logo), case aside: the picture's own size.
  void KeepDefinesOf(std::string_view arrayName) {
    const std::size_t underscore = arrayName.rfind('_');
    const std::string_view stem = underscore == 0 || underscore == std::string_view::npos ? arrayName
                                                                                          : arrayName.substr(0, underscore);
    const std::size_t recent = std::min(recentCount_, recentDefines_.size());
    for (std::size_t i = 0; i < recent; ++i) {
      const std::size_t slot = recentDefines_[i];
      if (slot < facts_->defines.size() && BeginsWithCaseless(facts_->defines[slot].name, stem)) KeepDefine(slot);
    }
    recentCount_ = 0;
  }

  static bool BeginsWithCaseless(std::string_view text, std::string_view prefix) {
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    }
    return true;
  }
  static char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  // ---- Caps ----

  enum class Cap : std::uint8_t { Arrays, Defines, Scalars, Structs, Fields, Comments, Blocks, Strings };
  static constexpr std::size_t kCaps = 8;

  static std::string CapDetail(Cap cap) {
    const std::string facts = std::to_string(kMaxFacts);
    switch (cap) {
      case Cap::Arrays: return "Arrays (höchstens " + facts + ")";
      case Cap::Defines: return "#define (höchstens " + facts + " zugleich)";
      case Cap::Scalars: return "Konstanten (höchstens " + facts + ")";
      case Cap::Structs: return "Strukturen (höchstens " + facts + ")";
      case Cap::Fields: return "Felder einer Struktur (höchstens " + facts + ")";
      case Cap::Comments:
        return "Kommentare (höchstens " + facts + " mit " + std::to_string(kMaxCommentsBytes >> 20) + " MiB Text)";
      case Cap::Blocks: return "#if-Blöcke eines Arrays (höchstens " + facts + ")";
      case Cap::Strings: return "Zeichenketten eines Arrays (höchstens " + std::to_string(kMaxStrings) + ")";
    }
    return {};
  }

  // A fact left out for a cap: one finding of the whole text for each cap, counting them.
  void NoteTooMany(Cap cap) {
    std::int32_t& at = capFindings_[static_cast<std::size_t>(cap)];
    if (at >= 0) {
      ++facts_->findings[static_cast<std::size_t>(at)].finding.count;
      return;
    }
    at = static_cast<std::int32_t>(facts_->findings.size());
    TextFinding& f = facts_->findings.emplace_back();
    f.array = kWholeText;
    f.finding.problem = ForeignProblem::TooMany;
    f.finding.line = lexer_.Line();
    f.finding.detail = CapDetail(cap);
  }

  void OnUndef(std::string_view rest) {
    const auto found = defineNames_.find(std::string(rest.substr(0, IdentifierLength(rest))));
    if (found == defineNames_.end()) return;
    const std::size_t slot = found->second;
    defineNames_.erase(found);
    facts_->defines[slot] = CDefine{};
    freeDefines_.push_back(slot);
    if (defineKept_[slot] != 0) --keptDefines_;
    defineKept_[slot] = 0;
  }

  // The slots emptied by #undef and not taken again leave the facts.
  void DropUndefined() {
    if (freeDefines_.empty()) return;
    std::erase_if(facts_->defines, [](const CDefine& d) { return d.name.empty(); });
    defineKept_.clear();  // the slots are gone with the read
    freeDefines_.clear();
  }

  // Elements of the current array that are no number the reader knows (stored as 0): one
  // finding for the array, at the first of them, counting them all.
  void NoteNotANumber(std::int32_t line, std::uint64_t count) {
    if (notANumber_ >= 0) {
      facts_->findings[static_cast<std::size_t>(notANumber_)].finding.count += count;
      return;
    }
    if (facts_->findings.size() >= kMaxFacts) return;
    notANumber_ = static_cast<std::int32_t>(facts_->findings.size());
    TextFinding& f = facts_->findings.emplace_back();
    f.array = currentArray_;
    f.finding.problem = ForeignProblem::NotANumber;
    f.finding.line = line;
    f.finding.count = count;
  }

  void NoteBadString(const Token& token) {
    if (facts_->findings.size() >= kMaxFacts) return;
    if (!facts_->findings.empty() && facts_->findings.back().finding.line == token.line &&
        facts_->findings.back().finding.problem == ForeignProblem::BadString) {
      ++facts_->findings.back().finding.count;
      return;
    }
    TextFinding& f = facts_->findings.emplace_back();
    // A literal that opens an array is read before the array exists: it gets the next index.
    const bool opening = state_ == State::InitStart || (state_ == State::StructInit && currentArray_ < 0);
    f.array = opening ? static_cast<std::int32_t>(facts_->arrays.size()) : currentArray_;
    f.finding.problem = ForeignProblem::BadString;
    f.finding.line = token.line;
    f.finding.detail = "Zeichenkette";
  }

  // ---- Values ----
  //
  // The value of a few tokens: numbers and characters, names #defined before, sizeof an
  // array read before, casts (skipped), unary - + ~ !, and * / % + - << >> & ^ | with C's
  // precedence. Arithmetic wraps modulo 2^64; a division by 0 makes the value unknown. The
  // condition of an #if also has == != < > <= >= && || ?: and defined, and there a name no
  // #define gives is 0.

  bool Evaluate(std::span<const Token> tokens, std::uint64_t& value) {
    if (tokens.empty()) return false;
    // The common case first: one number.
    if (tokens.size() == 1 && tokens[0].kind == TokenKind::Number) return ParseInteger(tokens[0].text, value);
    evalTokens_ = tokens;
    evalAt_ = 0;
    evalDepth_ = 0;
    evalOk_ = true;
    value = inCondition_ ? Conditional() : Binary(0);
    return evalOk_ && evalAt_ == tokens.size();
  }

  // a ? b : c, in a condition.
  std::uint64_t Conditional() {
    const std::uint64_t test = Binary(0);
    if (!Accept("?")) return test;
    const std::uint64_t yes = Conditional();
    if (!Accept(":")) {
      evalOk_ = false;
      return 0;
    }
    const std::uint64_t no = Conditional();
    return test != 0 ? yes : no;
  }

  const Token* Peek() const { return evalAt_ < evalTokens_.size() ? &evalTokens_[evalAt_] : nullptr; }
  bool Accept(std::string_view p) {
    const Token* t = Peek();
    if (t == nullptr || !IsPunct(*t, p)) return false;
    ++evalAt_;
    return true;
  }

  enum class Op : std::uint8_t { Or, And, BitOr, BitXor, BitAnd, Eq, Ne, Lt, Gt, Le, Ge, Shl, Shr, Add, Sub, Mul, Div, Mod };
  struct Operator {
    Op op;
    int precedence;     // C's, higher binds closer
    std::size_t tokens; // the lexer hands == && || <= >= != over as two tokens
  };

  // The binary operator at the evaluator's place, if there is one.
  std::optional<Operator> OperatorHere() const {
    const Token* t = Peek();
    if (t == nullptr || t->kind != TokenKind::Punct) return std::nullopt;
    const std::string& p = t->text;
    const bool pairs = inCondition_ && evalAt_ + 1 < evalTokens_.size();
    const auto then = [&](std::string_view second) { return pairs && IsPunct(evalTokens_[evalAt_ + 1], second); };
    if (p == "|") return then("|") ? Operator{Op::Or, 1, 2} : Operator{Op::BitOr, 3, 1};
    if (p == "&") return then("&") ? Operator{Op::And, 2, 2} : Operator{Op::BitAnd, 5, 1};
    if (p == "^") return Operator{Op::BitXor, 4, 1};
    if (p == "=" && then("=")) return Operator{Op::Eq, 6, 2};
    if (p == "!" && then("=")) return Operator{Op::Ne, 6, 2};
    if (inCondition_ && p == "<") return then("=") ? Operator{Op::Le, 7, 2} : Operator{Op::Lt, 7, 1};
    if (inCondition_ && p == ">") return then("=") ? Operator{Op::Ge, 7, 2} : Operator{Op::Gt, 7, 1};
    if (p == "<<") return Operator{Op::Shl, 8, 1};
    if (p == ">>") return Operator{Op::Shr, 8, 1};
    if (p == "+") return Operator{Op::Add, 9, 1};
    if (p == "-") return Operator{Op::Sub, 9, 1};
    if (p == "*") return Operator{Op::Mul, 10, 1};
    if (p == "/") return Operator{Op::Div, 10, 1};
    if (p == "%") return Operator{Op::Mod, 10, 1};
    return std::nullopt;
  }

  std::uint64_t Binary(int minPrecedence) {
    std::uint64_t left = Unary();
    for (;;) {
      if (!evalOk_) return left;
      const std::optional<Operator> op = OperatorHere();
      if (!op || op->precedence < minPrecedence) return left;
      evalAt_ += op->tokens;
      const std::uint64_t right = Binary(op->precedence + 1);
      left = Apply(op->op, left, right);
    }
  }

  std::uint64_t Apply(Op op, std::uint64_t left, std::uint64_t right) {
    const auto l = static_cast<std::int64_t>(left);
    const auto r = static_cast<std::int64_t>(right);
    switch (op) {
      case Op::Or: return left != 0 || right != 0 ? 1 : 0;
      case Op::And: return left != 0 && right != 0 ? 1 : 0;
      case Op::BitOr: return left | right;
      case Op::BitXor: return left ^ right;
      case Op::BitAnd: return left & right;
      case Op::Eq: return left == right ? 1 : 0;
      case Op::Ne: return left != right ? 1 : 0;
      case Op::Lt: return l < r ? 1 : 0;
      case Op::Gt: return l > r ? 1 : 0;
      case Op::Le: return l <= r ? 1 : 0;
      case Op::Ge: return l >= r ? 1 : 0;
      case Op::Shl: return right < 64 ? left << right : 0;
      case Op::Shr: return right < 64 ? left >> right : 0;
      case Op::Add: return left + right;
      case Op::Sub: return left - right;
      case Op::Mul: return left * right;
      case Op::Div:
      case Op::Mod:
        if (right == 0) {
          evalOk_ = false;
          return left;
        }
        return static_cast<std::uint64_t>(op == Op::Div ? l / SignedDivisor(right) : l % SignedDivisor(right));
    }
    return left;
  }

  // -1 would overflow INT64_MIN / -1: such a division is taken as unsigned.
  std::int64_t SignedDivisor(std::uint64_t right) {
    const auto d = static_cast<std::int64_t>(right);
    if (d == -1) evalOk_ = false;
    return d == -1 ? 1 : d;
  }

  std::uint64_t Unary() {
    if (++evalDepth_ > kMaxNesting) {
      evalOk_ = false;
      return 0;
    }
    const std::uint64_t value = UnaryInner();
    --evalDepth_;
    return value;
  }

  std::uint64_t UnaryInner() {
    if (Accept("-")) return 0 - Unary();
    if (Accept("+")) return Unary();
    if (Accept("~")) return ~Unary();
    if (Accept("!")) return Unary() == 0 ? 1 : 0;
    const Token* t = Peek();
    if (t == nullptr) {
      evalOk_ = false;
      return 0;
    }
    if (IsPunct(*t, "(")) {
      if (IsCast()) return Unary();
      ++evalAt_;
      const std::uint64_t inner = inCondition_ ? Conditional() : Binary(0);
      if (!Accept(")")) evalOk_ = false;
      return inner;
    }
    ++evalAt_;
    std::uint64_t value = 0;
    switch (t->kind) {
      case TokenKind::Number:
        if (!ParseInteger(t->text, value)) evalOk_ = false;
        return value;
      case TokenKind::Char: return t->charValue;
      case TokenKind::Identifier: return Name(*t);
      default: evalOk_ = false; return 0;
    }
  }

  // `(uint8_t)`, `(const unsigned char)`: a parenthesis of type words, which is skipped.
  bool IsCast() {
    std::size_t i = evalAt_ + 1;
    bool any = false;
    while (i < evalTokens_.size() && (evalTokens_[i].kind == TokenKind::Identifier || IsPunct(evalTokens_[i], "*"))) {
      const std::string& w = evalTokens_[i].text;
      if (evalTokens_[i].kind == TokenKind::Identifier &&
          !(IsTypeKeyword(w) || IsQualifier(w) || ElementBytesOf(w) != 0 || w.ends_with("_t"))) {
        return false;
      }
      any = true;
      ++i;
    }
    if (!any || i >= evalTokens_.size() || !IsPunct(evalTokens_[i], ")") || i + 1 >= evalTokens_.size()) return false;
    evalAt_ = i + 1;
    return true;
  }

  std::uint64_t Name(const Token& t) {
    if (t.text == "sizeof") {
      const Token* name = OperandName();
      if (name == nullptr) return 0;
      const auto found = arrayNames_.find(name->text);
      const CArray* array = found == arrayNames_.end() ? nullptr : &facts_->arrays[found->second];
      if (array == nullptr || array->ofStrings) {
        evalOk_ = false;
        return 0;
      }
      // sizeof a string array counts its closing NUL.
      return array->bytes.size() + (array->fromString ? 1 : 0);
    }
    if (inCondition_ && t.text == "defined") return Defined();
    const auto found = defineNames_.find(t.text);
    if (inCondition_ && found == defineNames_.end()) return 0;
    if (found == defineNames_.end() || !facts_->defines[found->second].value.known || t.text == defining_) {
      evalOk_ = false;
      return 0;
    }
    // Used by an array, scalar or struct: a fact of the file's, kept. A define's value was
    // worked out already and needs the others no more.
    if (defining_.empty() && !inCondition_) KeepDefine(found->second);
    return static_cast<std::uint64_t>(facts_->defines[found->second].value.number);
  }

  // `defined X`, `defined(X)`: 1 when a #define of X is in force.
  std::uint64_t Defined() {
    const Token* name = OperandName();
    return name != nullptr && defineNames_.contains(name->text) ? 1 : 0;
  }

  // The name that `sizeof` and `defined` take, bare or in parentheses; null (and the
  // expression unreadable) where no name follows.
  const Token* OperandName() {
    const bool paren = Accept("(");
    const Token* name = Peek();
    if (name == nullptr || name->kind != TokenKind::Identifier) {
      evalOk_ = false;
      return nullptr;
    }
    ++evalAt_;
    if (paren && !Accept(")")) evalOk_ = false;
    return name;
  }

  Lexer lexer_;
  bool fastPath_ = true;
  TokenList defineTokens_;
  Lexer defineLexer_;
  CFacts* facts_ = nullptr;
  State state_ = State::Declaration;
  std::uint64_t stored_ = 0;         // bytes the facts hold, with the string being read
  std::uint64_t storedBefore_ = 0;   // bytes of the arrays already ended
  std::uint64_t stringsBytes_ = 0;   // bytes of all arrays of strings
  bool tooLarge_ = false;

  std::vector<Token> decl_;
  std::size_t declCount_ = 0;
  bool declOverlong_ = false;
  std::size_t nameAt_ = 0;
  std::size_t bracketAt_ = 0;
  bool pointer_ = false;
  int skipDepth_ = 0;

  std::vector<Member> members_;
  std::vector<Token> memberTokens_;
  std::size_t memberCount_ = 0;
  int memberDepth_ = 0;
  bool pendingMembers_ = false;

  std::int32_t currentArray_ = -1;
  std::int32_t notANumber_ = -1;  // the finding of the current array's elements that are no number
  int depth_ = 0;
  int parenDepth_ = 0;
  std::vector<Token> element_;
  std::size_t elementCount_ = 0;
  bool elementOverlong_ = false;
  bool stringOpen_ = false;
  int blockDepth_ = 0;
  bool openBlock_ = false;

  std::vector<Level> levels_;
  std::string designator_;
  bool designated_ = false;
  bool expectName_ = false;
  bool itemDone_ = false;

  std::unordered_map<std::string, std::size_t> defineNames_;  // the slot of each define in force
  std::vector<std::size_t> freeDefines_;                      // slots an #undef emptied
  std::vector<std::uint8_t> defineKept_;                      // per slot: a picture's own, never given way
  std::size_t keptDefines_ = 0;
  std::size_t defineHand_ = 0;                                // the next slot that may give way
  std::vector<std::size_t> recentDefines_ = std::vector<std::size_t>(kMaxFacts);  // the newest slots defined,
  std::size_t recentCount_ = 0;                                                   // a ring, since the last array
  std::array<std::int32_t, kCaps> capFindings_{};             // the finding of each cap, -1 none
  std::string_view defining_;                                 // the name whose value is worked out
  std::vector<std::uint8_t> conditions_;  // the #if levels met while reading, innermost last
  std::size_t skipping_ = 0;              // 0: reading; else 1 + the levels opened in the branch left out
  bool inCondition_ = false;              // the evaluator works out an #if
  std::unordered_map<std::string, std::size_t> arrayNames_;  // the first array of each name, for sizeof
  std::size_t commentBytes_ = 0;

  std::span<const Token> evalTokens_;
  std::size_t evalAt_ = 0;
  int evalDepth_ = 0;
  bool evalOk_ = true;
};

// ---- Facts ------------------------------------------------------------------------------

const CValue* CStruct::Field(std::string_view path) const {
  for (const CField& f : fields) {
    if (f.path == path) return &f.value;
  }
  return nullptr;
}

void CFacts::Clear() {
  for (CArray& array : arrays) {
    array.bytes.clear();
    spareBytes_.push_back(std::move(array.bytes));
  }
  arrays.clear();
  defines.clear();
  scalars.clear();
  structs.clear();
  comments.clear();
  findings.clear();
  lines = 0;
  arraysNotRead = 0;
}

CArray& CFacts::AddArray() {
  CArray& array = arrays.emplace_back();
  if (!spareBytes_.empty()) {
    array.bytes = std::move(spareBytes_.back());
    spareBytes_.pop_back();
  }
  return array;
}

const CArray* CFacts::Array(std::string_view name) const {
  const std::int32_t i = ArrayIndex(name);
  return i < 0 ? nullptr : &arrays[static_cast<std::size_t>(i)];
}

std::int32_t CFacts::ArrayIndex(std::string_view name) const {
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    if (arrays[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

const CDefine* CFacts::Define(std::string_view name) const {
  for (const CDefine& d : defines) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

const CScalar* CFacts::Scalar(std::string_view name) const {
  for (const CScalar& s : scalars) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const CStruct* CFacts::Struct(std::string_view name) const {
  for (const CStruct& s : structs) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// ---- Entries ----------------------------------------------------------------------------

CTextReader::CTextReader() : parser_(std::make_unique<CTextParser>()) {}
CTextReader::~CTextReader() = default;

bool CTextReader::Read(ByteSource& bytes, CFacts& facts, std::string& error) {
  error.clear();
  return parser_->Read(bytes, facts, error);
}

void CTextReader::SetFastPath(bool on) { parser_->SetFastPath(on); }

bool ReadCText(ByteSource& bytes, CFacts& facts, std::string& error) {
  CTextReader reader;
  return reader.Read(bytes, facts, error);
}

bool ReadCTextFile(CTextReader& reader, const std::string& path, CFacts& facts, std::string& error) {
  facts.Clear();
  const std::string cannotOpen = "Datei kann nicht geöffnet werden: " + path + " (";
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    error = cannotOpen + ErrorReason(errno) + ")";
    return false;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    error = cannotOpen + ErrorReason(errno) + ")";
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = cannotOpen + ErrorReason(EISDIR) + ")";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = cannotOpen + "keine gewöhnliche Datei)";
    return false;
  }
  DescriptorBytes bytes(file.get());
  if (reader.Read(bytes, facts, error)) return true;
  if (bytes.Error() != 0) error = "Datei kann nicht gelesen werden: " + path + " (" + ErrorReason(bytes.Error()) + ")";
  return false;
}

bool ReadCTextBytes(CTextReader& reader, std::span<const std::byte> bytes, CFacts& facts, std::string& error) {
  MemoryBytes memory(bytes);
  return reader.Read(memory, facts, error);
}

}  // namespace bq::foreign
