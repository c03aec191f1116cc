// The lexer's rarer steps: comments, literals with their escapes, directives and the shifts.
// Every step moves forward through the text.
#include "CLexer.h"

#include "CText.h"

namespace bq::foreign {

namespace {

// Caps on what one token may hold: the generators write far less, and a text beyond them
// is cut, not stored.
constexpr std::size_t kMaxDirectiveText = 64 * 1024;
constexpr std::size_t kMaxCommentText = 4096;

// The characters a literal's plain run stops at.
constexpr CharSet kStringStops = MakeCharSet([](int c) { return c == '"' || c == '\\' || c == '\n' || c == '\r'; });
constexpr CharSet kCharStops = MakeCharSet([](int c) { return c == '\'' || c == '\\' || c == '\n' || c == '\r'; });
constexpr CharSet kOctalDigits = MakeCharSet([](int c) { return c >= '0' && c <= '7'; });

// The byte a simple escape stands for (\n, \", ...), 0 for every other character.
constexpr std::array<std::uint8_t, 256> kSimpleEscape = [] {
  std::array<std::uint8_t, 256> table{};
  table['n'] = '\n';
  table['t'] = '\t';
  table['r'] = '\r';
  table['a'] = 7;
  table['b'] = 8;
  table['f'] = 12;
  table['v'] = 11;
  table['e'] = 27;  // the common extension for escape
  table['\\'] = '\\';
  table['\''] = '\'';
  table['"'] = '"';
  table['?'] = '?';
  return table;
}();

}  // namespace

IntegerRead ReadIntegerEnd(const unsigned char* begin, const unsigned char* p, const unsigned char* end,
                           std::uint64_t value, bool someDigits) {
  const unsigned char* const suffix = p;
  while (p != end && kSuffixLetters[*p]) ++p;
  std::size_t trailingSuffix = static_cast<std::size_t>(p - suffix);
  const bool ends = p == end || !lex::kNumberChars[*p];
  if (!ends) {
    for (trailingSuffix = 0; p != end && lex::kNumberChars[*p]; ++p) trailingSuffix = kSuffixLetters[*p] ? trailingSuffix + 1 : 0;
  }
  // More than three suffix letters at the end make no number at all; else the digits
  // before the first that is none count.
  IntegerRead read;
  read.length = static_cast<std::size_t>(p - begin);
  read.integer = ends && someDigits && trailingSuffix <= 3;
  read.value = trailingSuffix > 3 ? 0 : value;
  return read;
}

void Lexer::Start(std::string_view text, const std::uint64_t* stored) {
  text_ = text;
  at_ = 0;
  line_ = 1;
  atLineStart_ = true;
  tooLarge_ = false;
  stored_ = stored;
  bytes_.clear();
}

const Token& Lexer::Ended() {
  token_ = Token{};
  token_.line = line_;
  return token_;
}

// False where the characters give no token: a comment or literal the text ends inside.
bool Lexer::Rare(unsigned char c) {
  switch (c) {
    case '/': return Slash();
    case '"':
    case '\'': return Literal();
    case '#':
      if (atLineStart_) return Directive();
      Punct(1);
      return true;
    default:  // < and >, which may be a shift
      Punct(at_ + 1 < text_.size() && static_cast<unsigned char>(text_[at_ + 1]) == c ? 2 : 1);
      return true;
  }
}

// The first "*/" from `from` on, the line ends before it counted; npos when the text ends
// first. The comment keeps its line ends as written.
std::size_t Lexer::CommentEnd(std::size_t from) {
  for (std::size_t i = from; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == '*' && i + 1 < text_.size() && text_[i + 1] == '/') return i;
    if (c == '\n' || (c == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'))) ++line_;
  }
  return std::string_view::npos;
}

// A comment, or a slash.
bool Lexer::Slash() {
  const std::size_t from = at_;
  const char next = from + 1 < text_.size() ? text_[from + 1] : '\0';
  if (next == '/') {
    Begin(TokenKind::Comment);
    std::size_t to = from + 2;
    while (to < text_.size() && text_[to] != '\n' && text_[to] != '\r') ++to;
    token_.text = text_.substr(from + 2, std::min(to - from - 2, kMaxCommentText));
    at_ = to;  // the line end is the next step's: the token is handed out on its line
    return true;
  }
  if (next == '*') {
    Begin(TokenKind::Comment);
    const std::size_t end = CommentEnd(from + 2);
    if (end == std::string_view::npos) {
      at_ = text_.size();
      return false;
    }
    token_.text = text_.substr(from + 2, std::min(end - from - 2, kMaxCommentText));
    at_ = end + 2;
    return true;
  }
  Punct(1);
  return true;
}

namespace {

// What one escape stands for.
struct EscapeRead {
  std::uint32_t value = 0;
  std::size_t length = 0;  // its characters, the backslash with them
  bool numeric = false;    // octal or hex: it ends only at the character after it
  bool bad = false;        // one a compiler would refuse
  bool splice = false;     // a backslash before the line end: the lines are joined
};

// The escape at p, its backslash first and at least one character after it.
EscapeRead ReadEscape(const unsigned char* p, const unsigned char* end) {
  EscapeRead e;
  const unsigned char c = p[1];
  if (c <= '3' && c >= '0' && end - p > 3 && kOctalDigits[p[2]] && kOctalDigits[p[3]]) {
    // The common form: three octal digits of a byte.
    e.numeric = true;
    e.value = static_cast<std::uint32_t>((c - '0') << 6 | (p[2] - '0') << 3 | (p[3] - '0'));
    e.length = 4;
    return e;
  }
  if (c == '\n' || c == '\r') {
    e.splice = true;
    e.length = c == '\r' && end - p > 2 && p[2] == '\n' ? 3 : 2;
    return e;
  }
  if (kOctalDigits[c]) {
    e.numeric = true;
    std::size_t i = 1;
    for (; i < 4 && p + i != end && kOctalDigits[p[i]]; ++i) e.value = e.value * 8 + kNumberChar[p[i]];
    e.length = i;
  } else if (c == 'x') {
    e.numeric = true;
    std::size_t i = 2;
    for (std::uint32_t d; p + i != end && (d = kNumberChar[p[i]]) < 16; ++i) {
      if (e.value <= 0xFFFF) e.value = e.value * 16 + d;
    }
    e.bad = i == 2;  // \x without a digit
    e.length = i;
  } else {
    e.value = kSimpleEscape[c];
    // An unknown escape: compilers take the character itself at best.
    if (e.value == 0) {
      e.bad = true;
      e.value = c;
    }
    e.length = 2;
  }
  if (e.value > 0xFF) e.bad = true;  // beyond what a char holds
  return e;
}

}  // namespace

// A string or character literal and its escapes. It ends at its quote, or (refused by a
// compiler, so bad) at a line end or the text's end; a literal the text ends inside right
// after a backslash gives no token. A string's bytes may grow to the limit of what the
// reading holds: the byte beyond it stops the lexer.
bool Lexer::Literal() {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text_.data());
  const unsigned char* const end = begin + text_.size();
  const unsigned char* p = begin + at_;
  const unsigned char quote = *p++;
  const bool inString = quote == '"';
  Begin(inString ? TokenKind::String : TokenKind::Char);
  token_.text = text_.substr(at_, 0);
  const CharSet& stops = inString ? kStringStops : kCharStops;
  // The decoded bytes gather in a batch of the literal's own and go on a batch at a time: a
  // string's to bytes_, a character's into its value.
  std::array<std::uint8_t, 512> batch;
  std::size_t batched = 0;
  std::uint64_t chars = 0;
  std::uint64_t room = inString ? kMaxElementBytes - std::min<std::uint64_t>(kMaxElementBytes, *stored_) : ~std::uint64_t{0};
  const auto flush = [&] {
    if (inString) {
      bytes_.insert(bytes_.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(batched));
    } else {
      for (std::size_t i = 0; i < batched; ++i) token_.value = token_.value << 8 | batch[i];
    }
    chars += batched;
    batched = 0;
  };
  const auto put = [&](std::uint8_t byte) {
    if (room == 0) return false;
    --room;
    batch[batched++] = byte;
    if (batched == batch.size()) flush();
    return true;
  };
  if (inString) bytes_.clear();
  for (;;) {
    if (p == end) {
      token_.bad = true;
      break;
    }
    const unsigned char c = *p;
    if (!stops[c]) {
      if (!put(c)) return StopAtLimit();
      ++p;
      continue;
    }
    if (c == quote) {
      ++p;
      if (!inString && chars + batched == 0) token_.bad = true;  // '' is no character
      break;
    }
    if (c != '\\') {
      token_.bad = true;  // a literal may not run over the line end (which is left to the next step)
      break;
    }
    if (end - p == 1) {
      at_ = text_.size();
      return false;
    }
    const EscapeRead e = ReadEscape(p, end);
    p += e.length;
    if (e.splice) {
      ++line_;
      continue;
    }
    if (e.bad) token_.bad = true;
    if (put(static_cast<std::uint8_t>(e.value))) continue;
    // A number escape ends only at the character after it: a closing quote or a line end
    // there still ends the literal.
    if (!e.numeric || p == end || (*p != '"' && *p != '\n' && *p != '\r')) return StopAtLimit();
    if (*p != '"') token_.bad = true;
    StopAtLimit();
    flush();
    return true;
  }
  flush();
  at_ = static_cast<std::size_t>(p - begin);
  return true;
}

bool Lexer::StopAtLimit() {
  tooLarge_ = true;
  Stop();
  return false;
}

// A preprocessor line, from the # at a line's start to its end. A backslash before the line
// end continues it on the next line and a comment (even over lines) stands as one blank,
// so the text is gathered; a // ends it and is read as a comment of its own. A line the
// text ends inside a comment or right after a backslash gives no token.
bool Lexer::Directive() {
  Begin(TokenKind::Directive);
  directive_.clear();
  const auto append = [this](char c) {
    if (directive_.size() < kMaxDirectiveText) directive_.push_back(c);
  };
  const std::size_t size = text_.size();
  ++at_;
  while (at_ < size) {
    const char c = text_[at_];
    if (c == '\n' || c == '\r') break;  // the line end is the next step's
    if (c == '\\' && at_ + 1 == size) {
      at_ = size;
      return false;
    }
    if (c == '\\' && IsLineEnd(at_ + 1)) {
      ++at_;
      SkipLineEnd();
      append(' ');
      continue;
    }
    if (c == '/' && at_ + 1 < size && text_[at_ + 1] == '/') break;
    if (c == '/' && at_ + 1 < size && text_[at_ + 1] == '*') {
      const std::size_t end = CommentEnd(at_ + 2);
      if (end == std::string_view::npos) {
        at_ = size;
        return false;
      }
      append(' ');
      at_ = end + 2;
      continue;
    }
    append(c);
    ++at_;
  }
  token_.text = directive_;
  return true;
}

}  // namespace bq::foreign
