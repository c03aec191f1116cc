/*
 * Turns a picture into C source text: a line with the array's declaration and format word, then
 * lines for key colour, width and height, for coded pictures a palette block, then the data words
 * and a closing brace. Plain pictures write their colour words as they are. Coded pictures first
 * run their indexes through a StretchCoder (EncodeIndexes) and pack the resulting codes into
 * 16-bit words (PackCodes). All text passes through a TextBlocks buffer that hands the caller's
 * TextOut blocks of about 64 KiB, and the string forms collect those blocks. Every check and the
 * whole encoding run before the first piece of text is built.
 */
#include "SourceWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "Stretch.h"

namespace bq {

namespace {

void CheckSize(std::uint16_t width, std::uint16_t height, std::size_t pixels) {
  // Widened before multiplying: 65535 x 65535 = 4,294,836,225 still fits a 32-bit size_t. A zero
  // width or height passes with an empty pixel list.
  if (std::size_t{width} * height != pixels) {
    throw std::invalid_argument("pixel count does not match width x height");
  }
}

void CheckCoding(int codeBits, int colorCount) {
  if (codeBits < 1 || codeBits > 8) throw std::invalid_argument("code bits must be 1 to 8");
  // colorCount is the largest index code, so with 4 code bits it may be 0 to 15; with 15 no code
  // is left over for runs.
  if (colorCount < 0 || colorCount >= (1 << codeBits)) {
    throw std::invalid_argument("colour count must be below 2^code bits");
  }
}

void CheckLayout(const SourceLayout& layout) {
  if (!IsCIdentifier(layout.Name)) throw std::invalid_argument("array name is no C identifier");
  if (layout.WordsPerLine < 1 || layout.WordsPerLine > kMaxWordsPerLine) {
    throw std::invalid_argument("words per line must be 1 to 32");
  }
}

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

bool IsKeyword(std::string_view name) {
  static constexpr std::array<std::string_view, 44> kKeywords = {
      "auto",     "break",    "case",     "char",       "const",     "continue",      "default",
      "do",       "double",   "else",     "enum",       "extern",    "float",         "for",
      "goto",     "if",       "inline",   "int",        "long",      "register",      "restrict",
      "return",   "short",    "signed",   "sizeof",     "static",    "struct",        "switch",
      "typedef",  "union",    "unsigned", "void",       "volatile",  "while",         "_Alignas",
      "_Alignof", "_Atomic",  "_Bool",    "_Complex",   "_Generic",  "_Imaginary",    "_Noreturn",
      "_Static_assert", "_Thread_local"};
  return std::find(kKeywords.begin(), kKeywords.end(), name) != kKeywords.end();
}

// Gathers the small pieces of a file's text into blocks, so that `out` is called once a
// block, not once a word.
class TextBlocks {
 public:
  // Room for a text of about `size` bytes, at most a block and a line: a small picture's
  // text takes no block's worth of memory.
  TextBlocks(const TextOut& out, std::size_t size) : out_(out) { block_.reserve(std::min(size, kBlockSize) + 512); }

  // Flushes only after appending, so a block can pass kBlockSize by the length of its last piece.
  TextBlocks& operator+=(std::string_view text) {
    block_.append(text);
    if (block_.size() >= kBlockSize) Flush();
    return *this;
  }

  // An empty block is skipped, so `out` never receives an empty piece. There is no flush on
  // destruction: each writer ends with Flush, and without that call the last block never reaches
  // `out`.
  void Flush() {
    if (block_.empty()) return;
    out_(block_);
    block_.clear();
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // A reference to the caller's function object: a TextBlocks lives only inside the Write function
  // that received `out`.
  const TextOut& out_;
  std::string block_;
};

// The two hexadecimal digits of every byte.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> pairs{};
  // High nibble first, e.g. byte 0xA7 gives {'A', '7'}.
  for (std::size_t byte = 0; byte < pairs.size(); ++byte) pairs[byte] = {kDigits[byte >> 4], kDigits[byte & 15]};
  return pairs;
}();

// "0xHHHH" at `at`; returns the position after it.
char* PutHex4(char* at, std::uint16_t value) {
  at[0] = '0';
  at[1] = 'x';
  // The value's high byte is written first, e.g. 0x1F3C becomes "0x1F3C"; exactly six characters
  // are written, with no terminator.
  std::memcpy(at + 2, kHexPairs[value >> 8].data(), 2);
  std::memcpy(at + 4, kHexPairs[value & 0xFFu].data(), 2);
  return at + 6;
}

std::string Hex4(std::uint16_t value) {
  char text[6];
  PutHex4(text, value);
  // The buffer holds no terminator, so the length is passed explicitly.
  return std::string(text, sizeof text);
}

void AppendHeader(TextBlocks& out, const SourceLayout& layout, std::uint16_t format,
                  std::string_view formatComment, std::uint16_t keyColor, std::uint16_t width,
                  std::uint16_t height) {
  // The comment line exists only when Origin is not empty; the four header words follow in every
  // case.
  if (!layout.Origin.empty()) {
    out += "// " + std::to_string(width) + " x " + std::to_string(height) + " Pixel, " + layout.Origin + "\n";
  }
  out += "const unsigned short " + layout.Name + "[] = {" + Hex4(format) + ", // Format: ";
  out += formatComment;
  out += "\n";
  out += Hex4(keyColor) + ", // Schlüsselfarbe\n";
  out += std::to_string(width) + ", // Breite\n";
  out += std::to_string(height) + ", // Höhe\n";
}

// "0xHHHH," and the character after it; returns the position after them.
char* PutWord(char* at, std::uint16_t value, char after) {
  // Always eight characters, which is what the line buffer in AppendWords is sized by.
  at = PutHex4(at, value);
  at[0] = ',';
  at[1] = after;
  return at + 2;
}

// Pixel data words, WordsPerLine a line, each followed by a comma, then the closing brace.
// No line ends in a blank: the reader would take a blank there as one more word.
void AppendWords(TextBlocks& out, std::span<const std::uint16_t> words, int wordsPerLine) {
  const auto perLine = static_cast<std::size_t>(wordsPerLine);
  // "0xHHHH, " a word, eight characters; the last of a line ends in ",\n" instead.
  std::array<char, kMaxWordsPerLine * 8> line{};
  // Example: 40 words at 16 a line give lines of 16, 16 and 8 words. With no words at all the loop
  // does not run and only the closing brace follows.
  for (std::size_t start = 0; start < words.size(); start += perLine) {
    const std::size_t end = std::min(words.size(), start + perLine);
    char* at = line.data();
    // Stops one word short so that the line's last word is written with '\n' instead of a blank.
    for (std::size_t i = start; i + 1 < end; ++i) at = PutWord(at, words[i], ' ');
    at = PutWord(at, words[end - 1], '\n');
    out += std::string_view(line.data(), static_cast<std::size_t>(at - line.data()));
  }
  out += "};\n";
}

void AppendPalette(TextBlocks& out, std::span<const std::uint16_t> palette) {
  // The entry count is a decimal number; WriteCodedSource keeps it at or below 0xFFFF.
  out += "// Palette\n" + std::to_string(palette.size()) + ", // Einträge\n";
  for (const std::uint16_t entry : palette) out += Hex4(entry) + ",\n";
  out += "// ";
  out += kPaletteEndMark;
  out += "\n";
}

// About how long the text is: eight characters a word and a palette entry, and the
// header's lines with their names.
std::size_t TextSize(const SourceLayout& layout, std::size_t words, std::size_t paletteEntries) {
  // Only sizes the reservation, so an estimate is enough. Example: 1000 words, 16 entries, the
  // name "bild" and no origin give 8 x 1016 + 256 + 4 = 8388.
  return 8 * (words + paletteEntries) + 256 + layout.Name.size() + layout.Origin.size();
}

std::string Collected(const std::function<void(const TextOut&)>& write) {
  std::string text;
  write([&text](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace

bool IsCIdentifier(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameLength && IsIdentifierStart(name[0]) &&
         std::all_of(name.begin(), name.end(), IsIdentifierChar) && !IsKeyword(name);
}

std::string MakeCIdentifier(std::string_view text) {
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes 0x80 to 0xBF are dropped and a lead byte becomes the "_", so "Bäume"
    // gives "B_ume".
    if (byte >= 0x80 && byte < 0xC0) continue;  // a UTF-8 letter becomes one "_", not several
    name += IsIdentifierChar(c) ? c : '_';
  }
  if (name.empty()) return "bild";
  // Example: "3d" gives "bild_3d".
  if (!IsIdentifierStart(name[0])) name = "bild_" + name;
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  if (IsKeyword(name)) name += '_';
  return name;
}

std::vector<std::uint8_t> EncodeIndexes(std::span<const std::uint8_t> indexes, int codeBits,
                                        int colorCount) {
  CheckCoding(codeBits, colorCount);
  std::uint8_t largest = 0;
  for (const std::uint8_t index : indexes) largest = std::max(largest, index);
  // An index equal to colorCount is allowed, since colorCount is the largest index code. The check
  // throws before any code is made.
  if (largest > colorCount) throw std::invalid_argument("index above the colour count");
  std::vector<std::uint8_t> codes;
  codes.reserve(indexes.size());  // at most one code a pixel; untouched room costs nothing
  // One coder for the whole index list, so the index in force and the first-pixel rule carry from
  // stretch to stretch and from row to row.
  StretchCoder coder(codeBits, colorCount);
  CodeIndexes(indexes, coder, [&codes](std::uint8_t code, std::size_t times) { codes.insert(codes.end(), times, code); });
  return codes;
}

std::vector<std::uint16_t> PackCodes(std::span<const std::uint8_t> codes, int codeBits) {
  if (codeBits < 1 || codeBits > 8) throw std::invalid_argument("code bits must be 1 to 8");
  const std::uint32_t mask = (1u << codeBits) - 1u;
  std::vector<std::uint16_t> words;
  // The number of words rounded up: 5 codes of 4 bits are 20 bits, and (20 + 15) / 16 gives 2
  // words.
  words.reserve((codes.size() * static_cast<std::size_t>(codeBits) + 15) / 16);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const std::uint8_t code : codes) {
    // At most 15 bits wait here, plus at most 8 new ones, so 32 bits never overflow. Example with
    // 3 bits and codes 5, 2, 7: 5 | 2 << 3 | 7 << 6 = 0x1D5 after 9 bits.
    bits |= (code & mask) << bitCount;
    bitCount += codeBits;
    if (bitCount >= 16) {
      words.push_back(static_cast<std::uint16_t>(bits & 0xFFFFu));
      bits >>= 16;
      bitCount -= 16;
    }
  }
  // The leftover bits go out with zero bits above them.
  if (bitCount > 0) words.push_back(static_cast<std::uint16_t>(bits & 0xFFFFu));
  return words;
}

void WritePlainSource(const PlainPicture& picture, const SourceLayout& layout, const TextOut& out) {
  CheckSize(picture.Width, picture.Height, picture.Pixels.size());
  CheckLayout(layout);
  TextBlocks text(out, TextSize(layout, picture.Pixels.size(), 0));
  // Format word 0 marks unencoded data, and no palette block follows.
  AppendHeader(text, layout, 0, "unkodiert, ein Farbwort je Pixel", picture.KeyColor, picture.Width,
               picture.Height);
  AppendWords(text, picture.Pixels, layout.WordsPerLine);
  text.Flush();
}

void WriteCodedSource(const CodedPicture& picture, const SourceLayout& layout, const TextOut& out) {
  CheckSize(picture.Width, picture.Height, picture.Indexes.size());
  CheckLayout(layout);
  if (picture.Palette.size() > 0xFFFF) throw std::invalid_argument("palette too long");
  CheckCoding(picture.CodeBits, picture.ColorCount);
  const std::uint16_t format = CodedFormat(picture.CodeBits, picture.ColorCount);
  // Encoding finishes before the TextBlocks exists, so an index above ColorCount throws before
  // `out` receives any text. The packed words are held whole while the text is streamed.
  const std::vector<std::uint16_t> words =
      PackCodes(EncodeIndexes(picture.Indexes, picture.CodeBits, picture.ColorCount),
                picture.CodeBits);
  const std::string formatComment = std::to_string(picture.CodeBits) + " Bit je Code, Indexcodes 0 bis " +
                                    std::to_string(picture.ColorCount);
  TextBlocks text(out, TextSize(layout, words.size(), picture.Palette.size()));
  // The order is header, palette, then data words.
  AppendHeader(text, layout, format, formatComment, picture.KeyColor, picture.Width, picture.Height);
  AppendPalette(text, picture.Palette);
  AppendWords(text, words, layout.WordsPerLine);
  text.Flush();
}

std::string PlainSource(const PlainPicture& picture, const SourceLayout& layout) {
  // The writer throws before its first piece is handed over, so an exception leaves no partial
  // string behind.
  return Collected([&](const TextOut& out) { WritePlainSource(picture, layout, out); });
}

std::string CodedSource(const CodedPicture& picture, const SourceLayout& layout) {
  return Collected([&](const TextOut& out) { WriteCodedSource(picture, layout, out); });
}

}  // namespace bq
