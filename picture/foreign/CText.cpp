// The C-text reader: the lexer pulls tokens from the text in memory, and a parser by
// recursive descent reads them, a declaration at a time, down to its initialiser. Both
// keep their buffers across files. Every loop moves forward through the text, and every
// collection has a cap, so no text can make the reader hang or grow without bound; nested
// braces are counted, not descended into, so no text can take the stack deep.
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

#include "CExpression.h"
#include "CLexer.h"
#include "FileHandle.h"
#include "SourceReader.h"

namespace bq::foreign {

namespace {

// Caps on what one declaration or one value may hold: the generators write far less, and
// a text beyond them is skipped, not stored.
constexpr std::size_t kMaxCommentsBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxValueTokens = 256;
constexpr std::size_t kMaxStrings = 1 << 20;  // the strings of one array (XPM: one per row)
constexpr int kMaxNesting = 64;              // parentheses before a value, braces in a struct initialiser
constexpr std::uint64_t kMaxCount = 1ull << 40;  // the elements an array's [] may declare

std::string TooLargeMessage() {
  return "Die Felder der Datei sind zu groß: mehr als " + std::to_string(kMaxElementBytes / (1024 * 1024)) +
         " MiB Daten";
}

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }
constexpr bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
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
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::size_t NameLength(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  return end;
}

// Arduino's names of the bytes in binary (binary.h: B0 to B11111111, B and 1 to 8 binary
// digits), for a file that uses them without defining them.
std::optional<std::uint64_t> BinaryName(std::string_view name) {
  if (name.size() < 2 || name.size() > 9 || name[0] != 'B') return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : name.substr(1)) {
    if (c != '0' && c != '1') return std::nullopt;
    value = value << 1 | static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Names looked up by their view, without a string made for each.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameMap = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

}  // namespace

class CTextParser final : public CNames {
 public:
  bool Read(std::string_view text, CFacts& facts, std::string& error) {
    Start(text, facts);
    while (Declaration()) {
    }
    // A text that ends inside an initialiser keeps what it gave.
    if (!TooLarge()) FinishOpenArray();
    DropUndefined();
    facts.lines = lexer_.Line();
    if (TooLarge()) error = TooLargeMessage();
    return !TooLarge();
  }

 private:
  // Where the descent is, as far as the comments, directives and bad literals met there ask.
  enum class Place : std::uint8_t { Other, InitStart, Array, Struct };

  struct Member {
    std::string name;
    std::string type;
    std::int64_t count = -1;
    std::vector<std::string> dimensionTexts;
  };
  // One level of braces in a struct initialiser.
  struct Level {
    std::string prefix;  // "header." or "" at the top
    std::uint32_t position = 0;
  };

  void Start(std::string_view text, CFacts& facts) {
    facts_ = &facts;
    facts.Clear();
    stored_ = 0;
    storedBefore_ = 0;
    stringsBytes_ = 0;
    tooLarge_ = false;
    lexer_.Start(text, &stored_);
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
  }

  bool TooLarge() const { return tooLarge_ || lexer_.TooLarge(); }

  // The next token the declarations are made of: directives and comments are taken as
  // they come, and nothing of a branch of #if that a compiler leaves out goes further.
  // The token is valid until the next call.
  [[gnu::always_inline]] const Token& Next() {
    for (;;) {
      const Token& token = lexer_.Next();
      if (token.kind < TokenKind::End && skipping_ == 0) return token;  // the common case
      if (token.kind == TokenKind::End) return token;
      if (token.kind == TokenKind::Directive) {
        OnDirective(token);
        continue;
      }
      if (skipping_ > 0) continue;
      if (token.kind == TokenKind::Comment) {
        OnComment(token);
        continue;
      }
      if (token.kind == TokenKind::String && token.bad) NoteBadString(token);
      return token;
    }
  }

  void FinishOpenArray() {
    if (InArray()) EndElement();
    FinishArray();
  }

  bool InArray() const { return place_ == Place::Array && currentArray_ >= 0; }

  // ---- Declarations ----
  //
  // Each function reads on to the end of what it stands for and returns false where the
  // text ends first.

  void ResetDeclaration() {
    place_ = Place::Other;
    decl_.clear();
    declOverlong_ = false;
    currentArray_ = -1;
    pendingMembers_ = false;
    members_.clear();
  }

  // One declaration at file level, to its `;`: the words before the `=`, a struct's members,
  // the initialiser. A function body or an enum is skipped; `extern "C" {` and
  // `namespace x {` let the declarations inside it be read.
  bool Declaration() {
    ResetDeclaration();
    for (;;) {
      const Token& token = Next();
      if (token.kind == TokenKind::End || token.Is(';')) return token.kind != TokenKind::End;
      if (token.Is('}')) continue;  // the end of an extern "C" block
      if (token.Is('{')) {
        if (OpensStructBody()) {
          PushDecl(token);
          if (!Members()) return false;
          continue;
        }
        if (!decl_.empty() && (DeclWordIs(0, "extern") || DeclWordIs(0, "namespace")) && decl_.size() <= 3) return true;
        return SkipBlock();
      }
      if (token.Is('=')) return Initialiser();
      PushDecl(token);
    }
  }

  void PushDecl(const Token& token) {
    if (decl_.size() >= kMaxValueTokens) {
      declOverlong_ = true;
      return;
    }
    decl_.push_back(token);
  }

  bool DeclWordIs(std::size_t i, std::string_view word) const { return i < decl_.size() && decl_[i].IsWord(word); }

  bool OpensStructBody() const {
    const std::size_t n = decl_.size();
    const auto structWord = [&](std::size_t back) {
      return n >= back && (DeclWordIs(n - back, "struct") || DeclWordIs(n - back, "union"));
    };
    return structWord(1) || structWord(2);
  }

  bool SkipBlock() {
    for (std::size_t depth = 1;;) {
      const Token& token = Next();
      if (token.kind == TokenKind::End) return false;
      if (token.Is('{')) ++depth;
      if (token.Is('}') && --depth == 0) return true;
    }
  }

  bool ToSemicolon() {
    place_ = Place::Other;
    for (;;) {
      const Token& token = Next();
      if (token.kind == TokenKind::End) return false;
      if (token.Is(';')) return true;
    }
  }

  // `struct { guint width; guint8 pixel_data[5 * 3 * 3 + 1]; }`: the members by name, for
  // the values given by position.
  bool Members() {
    members_.clear();
    memberTokens_.clear();
    for (int depth = 1;;) {
      const Token& token = Next();
      if (token.kind == TokenKind::End) return false;
      if (token.Is('{')) {
        ++depth;
      } else if (token.Is('}')) {
        if (--depth == 0) {
          pendingMembers_ = true;
          return true;
        }
      } else if (depth == 1 && token.Is(';')) {
        AddMember();
        memberTokens_.clear();
      } else if (depth == 1 && memberTokens_.size() < kMaxValueTokens) {
        memberTokens_.push_back(token);
      }
    }
  }

  void AddMember() {
    if (members_.size() >= 256) return;
    const std::span<const Token> tokens(memberTokens_);
    std::size_t nameAt = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].Is('[')) break;
      if (tokens[i].kind == TokenKind::Identifier) nameAt = i;
    }
    if (nameAt == tokens.size()) return;
    Member member;
    member.name = tokens[nameAt].text;
    member.type = TypeOf(tokens.first(nameAt));
    std::int64_t count = 1;
    bool any = false;
    for (std::size_t i = nameAt + 1; i < tokens.size(); ++i) {
      if (!tokens[i].Is('[')) continue;
      member.dimensionTexts.push_back(BracketText(tokens, i));
      const std::optional<std::uint64_t> value = Bracket(tokens, i);
      count = value && count >= 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(count) * *value) : -1;
      any = true;
    }
    member.count = any ? count : -1;
    members_.push_back(std::move(member));
  }

  // The value in the [] that opens at `i`, if the reader can work it out; `i` goes to its ].
  std::optional<std::uint64_t> Bracket(std::span<const Token> tokens, std::size_t& i) {
    const std::span<const Token> inside = Inside(tokens, i);
    i += inside.size() + 1;
    std::uint64_t value = 0;
    if (!Evaluate(inside, *this, false, value)) return std::nullopt;
    return value;
  }
  static std::string BracketText(std::span<const Token> tokens, std::size_t open) { return Joined(Inside(tokens, open)); }
  static std::span<const Token> Inside(std::span<const Token> tokens, std::size_t open) {
    std::size_t close = open + 1;
    while (close < tokens.size() && !tokens[close].Is(']')) ++close;
    return tokens.subspan(open + 1, close - open - 1);
  }

  // The element type of a declaration's leading tokens: the run of C type words or known
  // type names nearest the name; else the last word that is no qualifier (a typedef).
  static std::string TypeOf(std::span<const Token> tokens) {
    std::size_t begin = tokens.size();
    std::size_t end = tokens.size();
    for (std::size_t i = tokens.size(); i-- > 0;) {
      const Token& t = tokens[i];
      const bool first = begin == end;
      if (t.kind == TokenKind::Identifier && (IsTypeKeyword(t.text) || (first && ElementBytesOf(t.text) != 0))) {
        end = first ? i + 1 : end;
        begin = i;
      } else if (!first) {
        break;
      }
    }
    if (begin != end) return Joined(tokens.subspan(begin, end - begin));
    for (std::size_t i = tokens.size(); i-- > 0;) {
      if (tokens[i].kind == TokenKind::Identifier && !IsQualifier(tokens[i].text)) return std::string(tokens[i].text);
    }
    return {};
  }

  // The tokens as written, one blank between them; a character literal by its value.
  static std::string Joined(std::span<const Token> tokens) {
    std::string text;
    for (const Token& t : tokens) {
      if (!text.empty()) text += ' ';
      if (t.kind == TokenKind::Char) {
        text += '\'' + std::to_string(t.value) + '\'';
      } else {
        text += t.text;
      }
    }
    return text;
  }

  // ---- After the `=` ----

  bool Initialiser() {
    nameAt_ = decl_.size();
    bracketAt_ = decl_.size();
    pointer_ = false;
    for (std::size_t i = 0; i < decl_.size(); ++i) {
      if (decl_[i].Is('[')) {
        bracketAt_ = i;
        break;
      }
      if (decl_[i].Is('(')) break;  // a function pointer or a macro call: not ours
      if (decl_[i].kind == TokenKind::Identifier) nameAt_ = i;
      if (decl_[i].Is('*')) pointer_ = true;
    }
    if (declOverlong_ || nameAt_ == decl_.size() || IsQualifier(decl_[nameAt_].text)) return ToSemicolon();
    return InitialiserStart();
  }

  std::string DeclaredName() const { return std::string(decl_[nameAt_].text); }
  std::string DeclaredType() const {
    if (pendingMembers_) return "struct";
    return TypeOf(std::span<const Token>(decl_).first(nameAt_));
  }
  bool DeclaresArray() const { return bracketAt_ < decl_.size(); }

  // What the first token says the initialiser is: a string, braces of an array or a
  // struct, else a scalar. GIMP's macros form wraps it in parentheses: = ("...");
  bool InitialiserStart() {
    place_ = Place::InitStart;
    int parens = 0;
    elements_.clear();
    elementOverlong_ = false;
    for (;;) {
      const Token& token = Next();
      if (token.kind == TokenKind::End) return false;
      if (token.Is('(') && parens < kMaxNesting) {
        ++parens;
        continue;
      }
      if (token.kind == TokenKind::String) {
        if (!NewArray(false)) return ToSemicolon();
        CurrentArray().fromString = true;
        AppendString();
        return StringInitialiser();
      }
      if (token.Is('{') && parens == 0) {
        if (!DeclaresArray()) return StructInitialiser();
        if (!NewArray(pointer_)) return ToSemicolon();
        return ArrayInitialiser();
      }
      // A scalar: `= 5;`, `= (5);`
      static constexpr Token kOpen{TokenKind::Punct, false, false, 0, "(", 0};
      place_ = Place::Other;
      elements_.assign(static_cast<std::size_t>(parens), kOpen);
      return ScalarInitialiser(token);
    }
  }

  bool NewArray(bool ofStrings) {
    if (facts_->arrays.size() >= kMaxFacts) {
      NoteTooMany(Cap::Arrays);
      ++facts_->arraysNotRead;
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
    const std::span<const Token> tokens(decl_);
    std::int64_t product = 1;
    for (std::size_t i = bracketAt_; i < tokens.size(); ++i) {
      if (!tokens[i].Is('[')) continue;
      array.dimensionTexts.push_back(BracketText(tokens, i));
      const std::optional<std::uint64_t> value = Bracket(tokens, i);
      const bool known = value && *value <= kMaxCount;
      array.dimensions.push_back(known ? static_cast<std::int64_t>(*value) : -1);
      // A product beyond the bound is no count (and is never worked out, so it cannot overflow).
      const bool fits = known && product >= 0 && (*value == 0 || static_cast<std::uint64_t>(product) <= kMaxCount / *value);
      product = fits ? product * static_cast<std::int64_t>(*value) : -1;
    }
    array.declaredCount = array.dimensions.empty() ? -1 : product;
  }

  CArray& CurrentArray() { return facts_->arrays[static_cast<std::size_t>(currentArray_)]; }

  // The literal just read joins the current array's bytes.
  void AppendString() {
    std::vector<std::uint8_t>& literal = lexer_.StringBytes();
    CArray& array = CurrentArray();
    if (array.bytes.empty()) {
      array.bytes.swap(literal);  // the first literal moves, no copy
    } else {
      array.bytes.insert(array.bytes.end(), literal.begin(), literal.end());
    }
    literal.clear();
    stored_ = storedBefore_ + array.bytes.size() + stringsBytes_;
    array.elementCount = array.bytes.size();
  }

  // `= "..." "...";`, adjacent literals joined.
  bool StringInitialiser() {
    place_ = Place::Other;
    for (;;) {
      const Token& token = Next();
      if (token.kind == TokenKind::End) return false;
      if (token.kind == TokenKind::String) {
        AppendString();
        continue;
      }
      if (token.Is(')')) continue;
      FinishArray();
      return token.Is(';') || ToSemicolon();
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
    CloseBlock(array);
    blockDepth_ = 0;
    currentArray_ = -1;
  }

  // ---- Array initialisers ----
  //
  // `{ 0x12, 0x34, ... }`: each element an expression up to its comma. Inner braces are
  // flattened and only counted; an array of strings gathers adjacent literals as one.

  bool ArrayInitialiser() {
    place_ = Place::Array;
    elements_.clear();
    for (std::size_t depth = 1;;) {
      if (elements_.empty()) NumberRun();
      const Token& token = Next();
      if (token.kind == TokenKind::End) return false;
      if (token.kind == TokenKind::Punct) {
        if (token.Is(',')) {
          EndElement();
          continue;
        }
        if (token.Is('{')) {
          ++depth;
          continue;
        }
        if (token.Is('}')) {
          EndElement();
          if (--depth > 0) continue;
          FinishArray();
          return ToSemicolon();
        }
      }
      if (token.kind == TokenKind::String && elements_.empty()) {
        ArrayString();
        continue;
      }
      PushElement(token);
    }
  }

  // The common run of an array: numbers, each up to its comma, read straight from the text.
  // Their bytes gather in a batch of the run's own and go to the array a batch at a time.
  void NumberRun() {
    CArray& array = CurrentArray();
    if (array.ofStrings) return;  // its elements are no strings: nothing to store
    const std::uint32_t width = array.elementBytes;
    std::array<std::uint8_t, 512 + 8> batch;
    std::uint8_t* out = batch.data();
    const std::uint8_t* const full = batch.data() + 512;
    const auto flush = [&] {
      array.bytes.insert(array.bytes.end(), batch.data(), out);
      out = batch.data();
    };
    std::uint64_t stored = stored_;
    lexer_.NumberRun([&](const IntegerRead& read, std::int32_t line) {
      if (!Admits(array, read.integer, line, stored + width)) return false;
      if (out > full) flush();
      // The element as a little-endian device holds it: eight bytes written, `width` kept.
      StoreLittleEndian(out, read.integer ? read.value : 0);
      out += width;
      stored += width;
      return true;
    });
    flush();
    stored_ = stored;
  }

  void ArrayString() {
    CArray& array = CurrentArray();
    if (!array.ofStrings) {
      array.fromString = true;  // char x[] = { "..." }
      AppendString();
      return;
    }
    if (!stringOpen_) {
      if (array.strings.size() >= kMaxStrings) return NoteTooMany(Cap::Strings);
      array.strings.emplace_back();
      stringOpen_ = true;
    }
    std::vector<std::uint8_t>& literal = lexer_.StringBytes();
    stringsBytes_ += literal.size();
    stored_ = storedBefore_ + array.bytes.size() + stringsBytes_;
    array.strings.back().append(literal.begin(), literal.end());
    literal.clear();
  }

  void PushElement(const Token& token) {
    if (elements_.size() >= kMaxValueTokens) {
      elementOverlong_ = true;
      return;
    }
    elements_.push_back(token);
  }

  void EndElement() {
    stringOpen_ = false;
    if (elements_.empty() && !elementOverlong_) return;
    std::uint64_t value = 0;
    const bool known = !elementOverlong_ && Evaluate(elements_, *this, false, value);
    const std::int32_t line = elements_[0].line;
    elements_.clear();
    elementOverlong_ = false;
    StoreElement(known, value, line);
  }

  void StoreElement(bool known, std::uint64_t value, std::int32_t line) {
    CArray& array = CurrentArray();
    if (array.ofStrings) return;  // a pointer among the strings (NULL): nothing to store
    const std::uint32_t width = array.elementBytes;
    if (!Admits(array, known, line, stored_ + width)) return lexer_.Stop();
    std::array<std::uint8_t, 8> bytes;
    StoreLittleEndian(bytes.data(), known ? value : 0);
    array.bytes.insert(array.bytes.end(), bytes.begin(), bytes.begin() + width);
    stored_ += width;
  }

  // Whether an element may join the array, the facts then holding `stored` bytes: one that
  // is no number the reader knows counts (it is stored as 0); one beyond the limit stops
  // the reading.
  bool Admits(CArray& array, bool known, std::int32_t line, std::uint64_t stored) {
    if (!known) {
      ++array.unreadElements;
      NoteNotANumber(line, 1);
    }
    if (stored <= kMaxElementBytes) return true;
    tooLarge_ = true;
    return false;
  }

  // ---- Struct initialisers ----
  //
  // `{ .header.cf = 5, .data = x }` or `{ 5, { 1, 2 }, "..." }`: each item a value up to its
  // comma, named by its designators, else by its member or position; braces open a level.

  bool StructInitialiser() {
    if (facts_->structs.size() >= kMaxFacts) {
      NoteTooMany(Cap::Structs);
      return ToSemicolon();
    }
    CStruct& s = facts_->structs.emplace_back();
    s.type = DeclaredType();
    s.name = DeclaredName();
    s.line = decl_[nameAt_].line;
    levels_.clear();
    levels_.push_back(Level{});
    ResetItem();
    place_ = Place::Struct;
    for (;;) {
      const Token& token = Next();
      if (token.kind == TokenKind::End) return false;
      if (!StructToken(token)) return ToSemicolon();
    }
  }

  void ResetItem() {
    designator_.clear();
    designated_ = false;
    expectName_ = false;
    elements_.clear();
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

  // False once the initialiser's closing brace is read.
  bool StructToken(const Token& token) {
    if (expectName_) {
      expectName_ = false;
      if (token.kind == TokenKind::Identifier) {
        if (!designator_.empty()) designator_ += '.';
        designator_ += token.text;
        return true;
      }
    }
    const bool atItemStart = elements_.empty() && currentArray_ < 0 && !itemDone_;
    if (atItemStart && token.Is('.')) {
      expectName_ = true;
      return true;
    }
    if (atItemStart && !designator_.empty() && token.Is('=')) {
      designated_ = true;
      return true;
    }
    if (token.Is('(')) ++parenDepth_;
    if (token.Is(')') && parenDepth_ > 0) --parenDepth_;
    if (parenDepth_ > 0) {
      PushElement(token);
      return true;
    }
    if (atItemStart && token.Is('{')) {
      if (levels_.size() >= static_cast<std::size_t>(kMaxNesting)) return true;
      Level next;
      next.prefix = ItemPath() + ".";
      levels_.push_back(std::move(next));
      ResetItem();
      return true;
    }
    if (token.Is(',') || token.Is('}')) {
      EndItem();
      if (token.Is(',')) {
        ++levels_.back().position;
        ResetItem();
        return true;
      }
      levels_.pop_back();
      ResetItem();
      itemDone_ = true;  // the braces were the value of the enclosing item
      return !levels_.empty();
    }
    if (token.kind == TokenKind::String && elements_.empty()) {
      StructString();
      return true;
    }
    PushElement(token);
    return true;
  }

  // A string among the values (GIMP's pixel data): an array of its own, named after the
  // struct and the member.
  void StructString() {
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
        array.dimensionTexts = member.dimensionTexts;
      }
      currentArray_ = static_cast<std::int32_t>(facts_->arrays.size() - 1);
      arrayNames_.emplace(array.name, facts_->arrays.size() - 1);
      CValue value;
      value.text = array.name;
      value.line = array.line;
      AddField(path, std::move(value));
    }
    AppendString();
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
    if (elements_.empty()) return;
    AddField(ItemPath(), MakeValue(elements_));
  }

  // ---- Scalars ----

  // `= 5;`, `= (W * 2);`, from its first token to the `;` or `,` outside parentheses.
  bool ScalarInitialiser(Token token) {
    int parens = 0;
    for (;;) {
      if (token.Is('(')) ++parens;
      if (token.Is(')') && parens > 0) --parens;
      if (parens == 0 && (token.Is(';') || token.Is(','))) {
        if (facts_->scalars.size() >= kMaxFacts && !elements_.empty()) NoteTooMany(Cap::Scalars);
        if (facts_->scalars.size() < kMaxFacts && !elements_.empty()) {
          facts_->scalars.push_back(CScalar{DeclaredType(), DeclaredName(), MakeValue(elements_)});
        }
        elements_.clear();
        return token.Is(';') || ToSemicolon();
      }
      PushElement(token);
      token = Next();
      if (token.kind == TokenKind::End) return false;
    }
  }

  CValue MakeValue(std::span<const Token> tokens) {
    CValue value;
    value.line = tokens.empty() ? lexer_.Line() : tokens.front().line;
    value.text = Joined(tokens);
    std::uint64_t number = 0;
    value.known = !elementOverlong_ && Evaluate(tokens, *this, false, number);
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
    if (InArray()) {
      comment.array = currentArray_;
      comment.offset = CurrentArray().bytes.size();
    }
  }

  void OnDirective(const Token& token) {
    const std::string_view text = Trim(token.text);
    const std::size_t wordEnd = NameLength(text);
    const std::string_view word = text.substr(0, wordEnd);
    const std::string_view rest = Trim(text.substr(wordEnd));
    if (IsConditional(word)) return OnConditional(word, rest, token.line);
    if (skipping_ > 0) return;
    if (InArray()) return OnArrayDirective(word, rest, token.line, false);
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

  // LVGL's own pictures sit inside its build switches (`#if LV_BUILD_EXAMPLES`,
  // `#if LV_USE_LODEPNG && ...`): a file written for them is read with them switched on.
  static bool IsLvglSwitch(std::string_view name) {
    return name == "LV_BUILD_EXAMPLES" || name.starts_with("LV_USE_");
  }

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
    if (InArray()) OnArrayDirective(word, rest, line, readAll);
  }

  Branch ConditionOf(std::string_view word, std::string_view rest) {
    if (word == "ifdef" || word == "ifndef") {
      const std::string_view name = rest.substr(0, NameLength(rest));
      if (name.empty() || IsLvglSetting(name)) return Branch::ReadAll;
      const bool defined = defineNames_.contains(name);
      return defined == (word == "ifdef") ? Branch::Taken : Branch::Skipped;
    }
    LexValue(rest);
    if (valueOverlong_) return Branch::ReadAll;
    for (const Token& t : valueTokens_) {
      if (t.kind == TokenKind::Identifier && IsLvglSetting(t.text)) return Branch::ReadAll;
    }
    std::uint64_t value = 0;
    if (!Evaluate(valueTokens_, *this, true, value)) return Branch::ReadAll;
    return value != 0 ? Branch::Taken : Branch::Skipped;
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

  // The tokens of a directive's text, by the same lexer, into valueTokens_.
  void LexValue(std::string_view text) {
    static constexpr std::uint64_t kNothingStored = 0;
    valueTokens_.clear();
    valueOverlong_ = false;
    valueLexer_.Start(text, &kNothingStored);
    for (const Token* t = &valueLexer_.Next(); t->kind != TokenKind::End; t = &valueLexer_.Next()) {
      if (t->kind == TokenKind::Comment) continue;
      if (valueTokens_.size() >= kMaxValueTokens) {
        valueOverlong_ = true;
        continue;
      }
      valueTokens_.push_back(*t);
    }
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
    const std::size_t nameEnd = NameLength(rest);
    if (nameEnd == 0 || (nameEnd < rest.size() && rest[nameEnd] == '(')) return;  // a macro with parameters
    const std::string_view name = rest.substr(0, nameEnd);
    LexValue(Trim(rest.substr(nameEnd)));
    defining_ = name;
    elementOverlong_ = false;
    CValue value = MakeValue(valueTokens_);
    defining_ = {};
    value.line = line;
    std::size_t slot = 0;
    const auto found = defineNames_.find(name);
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
    const std::string_view stem =
        underscore == 0 || underscore == std::string_view::npos ? arrayName : arrayName.substr(0, underscore);
    const std::size_t recent = std::min(recentCount_, recentDefines_.size());
    for (std::size_t i = 0; i < recent; ++i) {
      const std::size_t slot = recentDefines_[i];
      if (slot < facts_->defines.size() && BeginsWithCaseless(facts_->defines[slot].name, stem)) KeepDefine(slot);
    }
    recentCount_ = 0;
  }

  static bool BeginsWithCaseless(std::string_view text, std::string_view prefix) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return !prefix.empty() && text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [&](char a, char b) { return lower(a) == lower(b); });
  }

  void OnUndef(std::string_view rest) {
    const auto found = defineNames_.find(rest.substr(0, NameLength(rest)));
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

  // ---- The names of expressions ----

  std::optional<std::uint64_t> SizeOf(std::string_view name) override {
    const auto found = arrayNames_.find(name);
    if (found == arrayNames_.end()) return std::nullopt;
    const CArray& array = facts_->arrays[found->second];
    if (array.ofStrings) return std::nullopt;
    // sizeof a string array counts its closing NUL.
    return array.bytes.size() + (array.fromString ? 1 : 0);
  }

  bool Defined(std::string_view name) override { return defineNames_.contains(name); }

  std::optional<std::uint64_t> Value(std::string_view name, bool inCondition) override {
    const auto found = defineNames_.find(name);
    if (inCondition && found == defineNames_.end()) return IsLvglSwitch(name) ? 1 : 0;
    if (name == defining_) return std::nullopt;
    if (found == defineNames_.end()) return BinaryName(name);
    if (!facts_->defines[found->second].value.known) return std::nullopt;
    // Used by an array, scalar or struct: a fact of the file's, kept. A define's value was
    // worked out already and needs the others no more.
    if (defining_.empty() && !inCondition) KeepDefine(found->second);
    return static_cast<std::uint64_t>(facts_->defines[found->second].value.number);
  }

  // ---- Caps and findings ----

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
    AddFinding(kWholeText, ForeignProblem::TooMany, lexer_.Line()).detail = CapDetail(cap);
  }

  Finding& AddFinding(std::int32_t array, ForeignProblem problem, std::int32_t line) {
    TextFinding& f = facts_->findings.emplace_back();
    f.array = array;
    f.finding.problem = problem;
    f.finding.line = line;
    return f.finding;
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
    AddFinding(currentArray_, ForeignProblem::NotANumber, line).count = count;
  }

  void NoteBadString(const Token& token) {
    if (facts_->findings.size() >= kMaxFacts) return;
    if (!facts_->findings.empty() && facts_->findings.back().finding.line == token.line &&
        facts_->findings.back().finding.problem == ForeignProblem::BadString) {
      ++facts_->findings.back().finding.count;
      return;
    }
    // A literal that opens an array is read before the array exists: it gets the next index.
    const bool opening = place_ == Place::InitStart || (place_ == Place::Struct && currentArray_ < 0);
    const auto array = opening ? static_cast<std::int32_t>(facts_->arrays.size()) : currentArray_;
    AddFinding(array, ForeignProblem::BadString, token.line).detail = "Zeichenkette";
  }

  Lexer lexer_;
  Lexer valueLexer_;  // for the values of #define and the conditions of #if
  CFacts* facts_ = nullptr;
  Place place_ = Place::Other;
  std::uint64_t stored_ = 0;         // bytes the facts hold, with the string being read
  std::uint64_t storedBefore_ = 0;   // bytes of the arrays already ended
  std::uint64_t stringsBytes_ = 0;   // bytes of all arrays of strings
  bool tooLarge_ = false;

  std::vector<Token> decl_;  // the declaration's tokens before its `=`
  bool declOverlong_ = false;
  std::size_t nameAt_ = 0;
  std::size_t bracketAt_ = 0;
  bool pointer_ = false;

  std::vector<Member> members_;
  std::vector<Token> memberTokens_;
  bool pendingMembers_ = false;

  std::int32_t currentArray_ = -1;
  std::int32_t notANumber_ = -1;  // the finding of the current array's elements that are no number
  std::vector<Token> elements_;   // the value being read
  bool elementOverlong_ = false;
  bool stringOpen_ = false;
  int blockDepth_ = 0;
  bool openBlock_ = false;

  std::vector<Level> levels_;
  std::string designator_;
  bool designated_ = false;
  bool expectName_ = false;
  bool itemDone_ = false;
  int parenDepth_ = 0;

  std::vector<Token> valueTokens_;  // a directive's value
  bool valueOverlong_ = false;      // tokens beyond kMaxValueTokens were left out

  NameMap defineNames_;                  // the slot of each define in force
  std::vector<std::size_t> freeDefines_; // slots an #undef emptied
  std::vector<std::uint8_t> defineKept_; // per slot: a picture's own, never given way
  std::size_t keptDefines_ = 0;
  std::size_t defineHand_ = 0;           // the next slot that may give way
  std::vector<std::size_t> recentDefines_ = std::vector<std::size_t>(kMaxFacts);  // the newest slots defined,
  std::size_t recentCount_ = 0;                                                   // a ring, since the last array
  std::array<std::int32_t, kCaps> capFindings_{};  // the finding of each cap, -1 none
  std::string_view defining_;                      // the name whose value is worked out
  std::vector<std::uint8_t> conditions_;  // the #if levels met while reading, innermost last
  std::size_t skipping_ = 0;              // 0: reading; else 1 + the levels opened in the branch left out
  NameMap arrayNames_;                    // the first array of each name, for sizeof
  std::size_t commentBytes_ = 0;
};

// ---- Facts ------------------------------------------------------------------------------

const CValue* CStruct::Field(std::string_view path) const {
  const auto found = std::find_if(fields.begin(), fields.end(), [&](const CField& f) { return f.path == path; });
  return found == fields.end() ? nullptr : &found->value;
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

namespace {
// The first of the facts with that name; nullptr when there is none.
template <typename Fact>
const Fact* Named(const std::vector<Fact>& facts, std::string_view name) {
  const auto found = std::find_if(facts.begin(), facts.end(), [&](const Fact& f) { return f.name == name; });
  return found == facts.end() ? nullptr : &*found;
}
}  // namespace

const CArray* CFacts::Array(std::string_view name) const { return Named(arrays, name); }
const CDefine* CFacts::Define(std::string_view name) const { return Named(defines, name); }
const CScalar* CFacts::Scalar(std::string_view name) const { return Named(scalars, name); }
const CStruct* CFacts::Struct(std::string_view name) const { return Named(structs, name); }

std::int32_t CFacts::ArrayIndex(std::string_view name) const {
  const CArray* array = Array(name);
  return array == nullptr ? -1 : static_cast<std::int32_t>(array - arrays.data());
}

// ---- Entries ----------------------------------------------------------------------------

CTextReader::CTextReader() : parser_(std::make_unique<CTextParser>()) {}
CTextReader::~CTextReader() = default;

bool CTextReader::Read(std::span<const std::byte> bytes, CFacts& facts, std::string& error) {
  error.clear();
  // A byte 26 ends the text, as it ends a file for the native reader.
  // (memchr looks through many bytes a step; an empty span may hold a null pointer, which it
  // must not be given.)
  const char* const text = reinterpret_cast<const char*>(bytes.data());
  const void* const stop = bytes.empty() ? nullptr : std::memchr(text, kCtrlZ, bytes.size());
  const std::size_t size = stop == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(stop) - text);
  return parser_->Read(std::string_view(text, size), facts, error);
}

bool CTextReader::Read(ByteSource& bytes, CFacts& facts, std::string& error) {
  text_.clear();
  for (std::span<const unsigned char> window = bytes.NextWindow(); !window.empty(); window = bytes.NextWindow()) {
    text_.insert(text_.end(), window.begin(), window.end());
  }
  if (!Read(std::as_bytes(std::span<const unsigned char>(text_)), facts, error)) return false;
  if (bytes.Error() != 0) {
    error = "Datei kann nicht gelesen werden (" + ErrorReason(bytes.Error()) + ")";
    return false;
  }
  return true;
}

bool ReadCText(ByteSource& bytes, CFacts& facts, std::string& error) {
  CTextReader reader;
  return reader.Read(bytes, facts, error);
}

bool ReadCTextFile(CTextReader& reader, const std::string& path, CFacts& facts, std::string& error) {
  facts.Clear();
  const std::string cannotOpen = "Datei kann nicht geöffnet werden: " + path + " (";
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
    error = cannotOpen + ErrorReason(errno) + ")";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = cannotOpen + (S_ISDIR(info.st_mode) ? ErrorReason(EISDIR) : std::string("keine gewöhnliche Datei")) + ")";
    return false;
  }
  DescriptorBytes bytes(file.get());
  if (reader.Read(bytes, facts, error)) return true;
  if (bytes.Error() != 0) error = "Datei kann nicht gelesen werden: " + path + " (" + ErrorReason(bytes.Error()) + ")";
  return false;
}

bool ReadCTextBytes(CTextReader& reader, std::span<const std::byte> bytes, CFacts& facts, std::string& error) {
  return reader.Read(bytes, facts, error);
}

}  // namespace bq::foreign
