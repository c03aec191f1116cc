#include "SizeClues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <unordered_map>

#include "LayoutSupport.h"

namespace bq::foreign {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The largest side a clue may give: beyond it no picture is drawn anyway.
constexpr std::uint32_t kMaxSide = 65535;

bool Plausible(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

std::optional<CluedSize> Clue(SizeClue from, std::uint64_t width, std::uint64_t height) {
  if (!Plausible(width, height)) return std::nullopt;
  return CluedSize{from, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// A decimal number written without a leading zero (a leading zero is octal or a hex
// literal's "0x"), at most 5 digits; its end in `end`.
std::optional<std::uint32_t> DecimalAt(std::string_view text, std::size_t at, std::size_t& end) {
  if (at >= text.size() || !IsDigit(text[at]) || text[at] == '0') return std::nullopt;
  end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end - at > 5) return std::nullopt;
  std::uint32_t value = 0;
  std::from_chars(text.data() + at, text.data() + end, value);
  return value;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// "128x64", "240 x 135", "60X60", "32*32", "128×64" at `at`; its end in `end`.
std::optional<CluedSize> TimesAt(std::string_view text, std::size_t at, SizeClue from, std::size_t& end) {
  std::size_t after = 0;
  const auto width = DecimalAt(text, at, after);
  if (!width) return std::nullopt;
  std::size_t sign = SkipBlanks(text, after);
  if (text.substr(sign).starts_with("\xC3\x97")) {
    sign += 2;
  } else if (sign < text.size() && (text[sign] == 'x' || text[sign] == 'X' || text[sign] == '*')) {
    sign += 1;
  } else {
    return std::nullopt;
  }
  const auto height = DecimalAt(text, SkipBlanks(text, sign), end);
  if (!height || (end < text.size() && (IsDigit(text[end]) || text[end] == '.'))) return std::nullopt;
  return Clue(from, *width, *height);
}

// Every "W x H" of the text. In a comment a size stands apart from words and hex literals
// ("0X80" is no size); in a name it may follow letters ("logo128x64").
void SizesWritten(std::string_view text, SizeClue from, bool afterLetters, std::vector<CluedSize>& clues) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!IsDigit(text[at])) continue;
    if (at > 0) {
      const char before = text[at - 1];
      const bool apart = afterLetters ? !IsDigit(before) : !IsNameChar(before) && before != '.';
      if (!apart) {
        while (at + 1 < text.size() && IsDigit(text[at + 1])) ++at;
        continue;
      }
    }
    std::size_t end = at;
    if (const auto size = TimesAt(text, at, from, end)) {
      clues.push_back(*size);
      at = end;
    }
  }
}

// The number after a word in "width: 128", "Width = 128", "height 64" (any case).
std::optional<std::uint32_t> NumberAfterWord(std::string_view lower, std::string_view word) {
  for (std::size_t at = lower.find(word); at != std::string_view::npos; at = lower.find(word, at + 1)) {
    if (at > 0 && IsNameChar(lower[at - 1])) continue;
    std::size_t i = SkipBlanks(lower, at + word.size());
    if (i < lower.size() && (lower[i] == ':' || lower[i] == '=')) i = SkipBlanks(lower, i + 1);
    std::size_t end = 0;
    if (const auto n = DecimalAt(lower, i, end); n && (end == lower.size() || !IsNameChar(lower[end]))) return n;
  }
  return std::nullopt;
}

void SizesInComment(std::string_view text, std::vector<CluedSize>& clues) {
  const std::string lower = Lower(text);
  const auto width = NumberAfterWord(lower, "width");
  const auto height = NumberAfterWord(lower, "height");
  if (width && height) {
    if (const auto clue = Clue(SizeClue::Comment, *width, *height)) clues.push_back(*clue);
  }
  SizesWritten(text, SizeClue::Comment, false, clues);
}

// ---- Names of defines and constants --------------------------------------------------

// The numbers of the file's defines and constants by their compact names. Two names that
// compact alike to different numbers say nothing.
class CompactNumbers {
 public:
  explicit CompactNumbers(const CFacts& facts) {
    for (const CDefine& d : facts.defines) Add(d.name, d.value);
    for (const CScalar& s : facts.scalars) Add(s.name, s.value);
  }

  std::optional<std::uint32_t> Find(const std::string& compact) const {
    const auto found = numbers_.find(compact);
    if (found == numbers_.end()) return std::nullopt;
    return found->second;
  }

 private:
  void Add(const std::string& name, const CValue& value) {
    const std::optional<std::uint32_t> number = StatedNumber(&value);
    const auto [at, added] = numbers_.emplace(CompactName(name), number);
    if (!added && at->second != number) at->second = std::nullopt;
  }
  std::unordered_map<std::string, std::optional<std::uint32_t>> numbers_;
};

std::string Joined(std::string_view first, std::string_view second) {
  std::string joined(first);
  joined.append(second);
  return joined;
}

struct SideWords {
  std::string_view width, height;
};
constexpr std::array<SideWords, 3> kSideWords{{{"width", "height"}, {"w", "h"}, {"wid", "hgt"}}};

void SizesByName(const CFacts& facts, const CArray& array, std::vector<CluedSize>& clues) {
  const CompactNumbers numbers(facts);
  const std::string stems[] = {ArrayStem(array.name), CompactName(array.name)};
  for (const std::string& stem : stems) {
    for (const SideWords& words : kSideWords) {
      const auto width = numbers.Find(Joined(stem, words.width));
      const auto height = numbers.Find(Joined(stem, words.height));
      if (width && height) {
        if (const auto clue = Clue(SizeClue::Define, *width, *height)) clues.push_back(*clue);
      }
    }
    // WIDTH_LOGO, HEIGHT_LOGO
    const auto width = numbers.Find(Joined("width", stem));
    const auto height = numbers.Find(Joined("height", stem));
    if (width && height) {
      if (const auto clue = Clue(SizeClue::Define, *width, *height)) clues.push_back(*clue);
    }
  }
}

// ---- The [] as written ----------------------------------------------------------------

enum class Side { None, Width, Height };

// Whether a name says it is a width or a height: its compact form ends in "width" or
// "height" (LOGO_WIDTH, ballHeight), or its last word is W or H (LOGO_W, W).
Side SideOfName(std::string_view name) {
  const std::string compact = CompactName(name);
  if (compact.ends_with("width")) return Side::Width;
  if (compact.ends_with("height")) return Side::Height;
  const char last = compact.empty() ? '\0' : compact.back();
  if (last != 'w' && last != 'h') return Side::None;
  // The W or H must be a word of its own: the whole name, after '_', or a capital after a
  // lower-case letter.
  const std::size_t n = name.size();
  const bool word = n == 1 || name[n - 2] == '_' || (IsUpper(name[n - 1]) && IsLower(name[n - 2]));
  if (!word) return Side::None;
  return last == 'w' ? Side::Width : Side::Height;
}

// `[DRAGON_WIDTH * DRAGON_HEIGHT]`, `[W * H / 8]`, `[(W + 7) / 8 * H]`, `[H][W / 8]`: the
// dimensions name one width and one height and no other name.
void SizeOfDimensions(const CFacts& facts, const CArray& array, std::vector<CluedSize>& clues) {
  std::optional<std::uint32_t> width, height;
  std::string widthName, heightName;
  for (const std::string& text : array.dimensionTexts) {
    for (std::size_t at = 0; at < text.size();) {
      if (!IsLetter(text[at]) && text[at] != '_') {
        // A number's letters (0x1F, 8u) are no name.
        if (IsDigit(text[at])) {
          while (at < text.size() && IsNameChar(text[at])) ++at;
        } else {
          ++at;
        }
        continue;
      }
      std::size_t end = at;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      const std::string name = text.substr(at, end - at);
      at = end;
      const Side side = SideOfName(name);
      std::optional<std::uint32_t> value = StatedNumber(facts, name);
      if (side == Side::None || !value) return;
      std::string& known = side == Side::Width ? widthName : heightName;
      std::optional<std::uint32_t>& number = side == Side::Width ? width : height;
      if (!known.empty() && known != name) return;
      known = name;
      number = value;
    }
  }
  if (width && height) {
    if (const auto clue = Clue(SizeClue::Dimension, *width, *height)) clues.push_back(*clue);
  }
}

// ---- Struct initialisers -----------------------------------------------------------

// Whether a field's value is the array: `img`, `&img`, `(const uint8_t *) img`.
bool NamesArray(std::string_view text, std::string_view name) {
  if (text == name) return true;
  if (!text.ends_with(name)) return false;
  const std::string_view before = text.substr(0, text.size() - name.size());
  return before == "& " || (before.starts_with("(") && before.ends_with(") "));
}

std::string_view Parent(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : path.substr(0, dot);
}

std::string_view Leaf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

const CValue* Sibling(const CStruct& s, std::string_view parent, std::string_view leaf) {
  for (const CField& f : s.fields) {
    if (Parent(f.path) == parent && Leaf(f.path) == leaf) return &f.value;
  }
  return nullptr;
}

// Beside the array: fields named width and height (w, h), else the two numbers given by
// position right after it, else the two right before it.
void SizeInStruct(const CStruct& s, const CField& field, std::vector<CluedSize>& clues) {
  const std::string_view parent = Parent(field.path);
  std::optional<std::uint32_t> width, height;
  for (const CField& f : s.fields) {
    if (Parent(f.path) != parent) continue;
    const std::string leaf = CompactName(Leaf(f.path));
    if (leaf == "width" || leaf == "w") width = StatedNumber(&f.value);
    if (leaf == "height" || leaf == "h") height = StatedNumber(&f.value);
  }
  if (width && height) {
    if (const auto clue = Clue(SizeClue::Struct, *width, *height)) clues.push_back(*clue);
    return;
  }
  const std::string_view leaf = Leaf(field.path);
  std::uint32_t position = 0;
  if (leaf.size() < 2 || leaf[0] != '#' ||
      std::from_chars(leaf.data() + 1, leaf.data() + leaf.size(), position).ec != std::errc()) {
    return;
  }
  const auto numberAt = [&](std::int64_t at) -> std::optional<std::uint32_t> {
    if (at < 0) return std::nullopt;
    std::string place = "#";
    place += std::to_string(at);
    return StatedNumber(Sibling(s, parent, place));
  };
  for (const std::int64_t first : {std::int64_t{position} + 1, std::int64_t{position} - 2}) {
    width = numberAt(first);
    height = numberAt(first + 1);
    if (width && height) {
      if (const auto clue = Clue(SizeClue::Struct, *width, *height)) clues.push_back(*clue);
      return;
    }
  }
}

void SizesInStructs(const CFacts& facts, const CArray& array, std::vector<CluedSize>& clues) {
  for (const CStruct& s : facts.structs) {
    for (const CField& f : s.fields) {
      if (NamesArray(f.value.text, array.name)) SizeInStruct(s, f, clues);
    }
  }
}

// ---- Image2Lcd's header --------------------------------------------------------------

// Image2Lcd writes before the pixels: the scan mode, the bits per pixel, then the width and
// the height as 16-bit numbers (8 bytes for colours, with two more of its own: 6 below 16
// bits). It writes them as the array's first bytes, or as a comment in their place:
// `{ /* 0X00,0X01,0X80,0X00,0X40,0X00, */`. Of the scan mode, bit 4 puts the high byte of a
// word first, and bit 0 scans the picture by columns: its stored rows are then its height
// long, so the data reads as the picture turned, height x width. Bit 7 does not change the
// stored order; a mode with any other bit is not read.
constexpr std::array<std::uint32_t, 7> kHeaderBits{1, 2, 4, 8, 16, 24, 32};
constexpr std::uint8_t kScanByColumns = 0x01;
constexpr std::uint8_t kScanHighFirst = 0x10;
constexpr std::uint8_t kScanKnown = 0x80 | kScanHighFirst | kScanByColumns;

std::optional<CluedSize> ReadHeader(std::span<const std::uint8_t> header) {
  if (header.size() != 6 && header.size() != 8) return std::nullopt;
  const std::uint8_t scan = header[0];
  const std::uint32_t bits = header[1];
  if ((scan & ~kScanKnown) != 0 || std::find(kHeaderBits.begin(), kHeaderBits.end(), bits) == kHeaderBits.end()) {
    return std::nullopt;
  }
  if ((bits >= 16) != (header.size() == 8)) return std::nullopt;
  const bool highFirst = (scan & kScanHighFirst) != 0;
  const auto word = [&](std::size_t at) {
    return highFirst ? std::uint32_t{header[at]} << 8 | header[at + 1] : std::uint32_t{header[at + 1]} << 8 | header[at];
  };
  const bool byColumns = (scan & kScanByColumns) != 0;
  auto clue = Clue(SizeClue::Header, byColumns ? word(4) : word(2), byColumns ? word(2) : word(4));
  if (clue) clue->bitsPerPixel = bits;
  return clue;
}

// "0X00,0X01,0X80,0X00,0X40,0X00," as bytes; nothing where the text is anything else.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = SkipBlanks(text, 0);
  while (at < text.size()) {
    if (text.size() - at < 3 || text[at] != '0' || (text[at + 1] != 'x' && text[at + 1] != 'X')) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at + 2, text.data() + text.size(), value, 16);
    if (ec != std::errc() || value > 0xFF || end - (text.data() + at) > 4 || bytes.size() == 8) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
    at = SkipBlanks(text, static_cast<std::size_t>(end - text.data()));
    if (at < text.size() && text[at] == ',') at = SkipBlanks(text, at + 1);
  }
  return bytes;
}

void SizeInHeader(const CFacts& facts, std::int32_t arrayIndex, const CArray& array, std::vector<CluedSize>& clues) {
  const std::span<const std::uint8_t> bytes = array.bytes;
  for (const CComment& c : facts.comments) {
    if (c.array != arrayIndex || c.offset != 0) continue;
    const auto header = HexBytes(c.text);
    if (!header) continue;
    auto clue = ReadHeader(*header);
    if (!clue) continue;
    // The header may stand in the data too, after its comment.
    if (BytesStartWith(bytes, std::string(header->begin(), header->end()))) clue->dataOffset = header->size();
    clues.push_back(*clue);
    return;
  }
  // No comment: the data begins with a header, when the rest is exactly its picture (the
  // reading checks that).
  for (const std::size_t length : {std::size_t{6}, std::size_t{8}}) {
    if (bytes.size() <= length) continue;
    if (auto clue = ReadHeader(bytes.first(length))) {
      clue->dataOffset = length;
      clues.push_back(*clue);
    }
  }
}

// ---- Comments and the name ------------------------------------------------------------

// Comments that speak of the array: on the line of its name, at the start of its data, or
// before it outside any array, after the previous array and at most kCommentLines above
// (a generator's header block, the #if lines between); the nearest first.
constexpr std::int64_t kCommentLines = 30;

void SizesInNearComments(const CFacts& facts, std::int32_t arrayIndex, const CArray& array,
                         std::vector<CluedSize>& clues) {
  struct Near {
    std::int64_t distance;
    CluedSize clue;
  };
  std::vector<Near> near;
  std::vector<CluedSize> found;
  const std::int64_t line = array.line;
  const std::int64_t previous = arrayIndex > 0 ? facts.arrays[static_cast<std::size_t>(arrayIndex) - 1].line : 0;
  for (const CComment& c : facts.comments) {
    const bool before = c.array == -1 && c.line <= line && c.line > previous && line - c.line <= kCommentLines;
    const bool atStart = c.array == arrayIndex && (c.offset == 0 || c.line == line);
    if (!before && !atStart) continue;
    found.clear();
    SizesInComment(c.text, found);
    for (const CluedSize& f : found) near.push_back({std::abs(line - c.line), f});
  }
  // Nearest first, in the file's order among equals.
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
  for (const Near& n : near) clues.push_back(n.clue);
}

// Whether one clue is the other's size again.
bool SameSize(const CluedSize& a, const CluedSize& b) {
  return a.width == b.width && a.height == b.height && a.dataOffset == b.dataOffset && a.bitsPerPixel == b.bitsPerPixel;
}

}  // namespace

std::string_view SizeClueName(SizeClue clue) {
  switch (clue) {
    case SizeClue::None: return "";
    case SizeClue::Define: return "define";
    case SizeClue::Dimension: return "dimension";
    case SizeClue::Comment: return "comment";
    case SizeClue::Name: return "name";
    case SizeClue::Struct: return "struct";
    case SizeClue::Header: return "header";
  }
  return "";
}

std::string_view SizeClueWords(SizeClue clue) {
  switch (clue) {
    case SizeClue::None: return "";
    case SizeClue::Define: return " im #define";
    case SizeClue::Dimension: return " in der Feldgröße";
    case SizeClue::Comment: return " im Kommentar";
    case SizeClue::Name: return " im Namen";
    case SizeClue::Struct: return " in der Struktur";
    case SizeClue::Header: return " im Bildkopf";
  }
  return "";
}

std::string CompactName(std::string_view name) {
  std::string compact;
  for (const char c : name) {
    if (c != '_') compact.push_back(IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return compact;
}

std::string ArrayStem(std::string_view name) {
  const std::string whole = CompactName(name);
  std::string_view stem = name;
  for (const std::string_view prefix : {"gImage_", "epd_bitmap_"}) {
    if (Lower(stem).starts_with(Lower(prefix)) && stem.size() > prefix.size()) stem.remove_prefix(prefix.size());
  }
  // One trailing word that names no picture: after '_', or a capital after a lower-case
  // letter or digit (dragonBitmap, closeX).
  constexpr std::string_view kDataWords[] = {"data", "bits", "bitmap", "map", "bmp", "img", "image", "pixels", "arr", "array"};
  const std::string lower = Lower(stem);
  for (const std::string_view word : kDataWords) {
    if (lower.size() <= word.size() || !lower.ends_with(word)) continue;
    const std::size_t at = lower.size() - word.size();
    if (stem[at - 1] == '_') {
      stem = stem.substr(0, at - 1);
      break;
    }
    if (IsUpper(stem[at]) && (IsLower(stem[at - 1]) || IsDigit(stem[at - 1]))) {
      stem = stem.substr(0, at);
      break;
    }
  }
  if (stem.size() >= 3 && stem.back() == 'X' && IsLower(stem[stem.size() - 2])) stem.remove_suffix(1);
  const std::string compact = CompactName(stem);
  return compact.size() >= 2 ? compact : whole;
}

void FindSizeClues(const CFacts& facts, std::int32_t arrayIndex, std::vector<CluedSize>& clues) {
  clues.clear();
  if (arrayIndex < 0 || static_cast<std::size_t>(arrayIndex) >= facts.arrays.size()) return;
  const CArray& array = facts.arrays[static_cast<std::size_t>(arrayIndex)];
  SizeInHeader(facts, arrayIndex, array, clues);
  SizesInStructs(facts, array, clues);
  SizeOfDimensions(facts, array, clues);
  SizesByName(facts, array, clues);
  SizesInNearComments(facts, arrayIndex, array, clues);
  SizesWritten(array.name, SizeClue::Name, true, clues);
  // A size found again by a weaker clue adds nothing.
  std::vector<CluedSize> unique;
  for (const CluedSize& c : clues) {
    if (std::none_of(unique.begin(), unique.end(), [&](const CluedSize& u) { return SameSize(u, c); })) unique.push_back(c);
  }
  clues = std::move(unique);
}

std::vector<PixelFormat> FormatsThatFit(std::span<const PixelFormat> formats, const CluedSize& size,
                                        std::uint64_t bytes) {
  std::vector<PixelFormat> fitting;
  if (!SizeRefusal(size.width, size.height).empty()) return fitting;
  Description d;
  d.width = size.width;
  d.height = size.height;
  for (const PixelFormat& f : formats) {
    if (size.bitsPerPixel != 0 && f.bitsPerPixel != size.bitsPerPixel) continue;
    if (PictureBytes(f, d) == bytes) fitting.push_back(f);
  }
  return fitting;
}

namespace {

// The format among those that fit: the guess's choice among the colour formats by their
// smoothness, against each display format (below a byte, pages) by how much more alike
// neighbours are than unrelated pixels.
std::optional<PixelFormat> Smoothest(Guesser& guesser, std::span<const std::uint8_t> bytes,
                                     const std::vector<PixelFormat>& fitting, std::uint32_t width) {
  if (fitting.size() == 1) return fitting.front();
  std::vector<PixelFormat> colours;
  for (const PixelFormat& f : fitting) {
    if (f.bitsPerPixel >= 8 && f.kind != PixelKind::Pages) colours.push_back(f);
  }
  std::optional<GuessedReading> best;
  if (!colours.empty()) best = guesser.Guess(bytes, colours, width);
  for (const PixelFormat& f : fitting) {
    if (f.bitsPerPixel >= 8 && f.kind != PixelKind::Pages) continue;
    const PixelFormat one[] = {f};
    const auto reading = guesser.Guess(bytes, one, width);
    if (reading && (!best || reading->likeness < best->likeness)) best = reading;
  }
  if (!best) return std::nullopt;
  return best->format;
}

}  // namespace

bool TakeSizeClue(const CFacts& facts, const CArray& array, Guesser& guesser, Description& d,
                  std::span<const std::uint8_t>& data) {
  if (d.layout != Layout::Raw || d.width != 0) return false;
  std::vector<CluedSize> clues;
  FindSizeClues(facts, facts.ArrayIndex(array.name), clues);
  if (clues.empty()) return false;
  std::vector<PixelFormat> formats;
  if (d.pixels.empty()) {
    formats = GuessFormats(array.fromString ? 1u : array.elementBytes);
  } else if (const auto given = FindPixelFormat(d.pixels)) {
    formats.push_back(*given);
  }
  for (const CluedSize& clue : clues) {
    if (clue.dataOffset > data.size()) continue;
    const std::span<const std::uint8_t> pixels = data.subspan(static_cast<std::size_t>(clue.dataOffset));
    const std::vector<PixelFormat> fitting = FormatsThatFit(formats, clue, pixels.size());
    if (fitting.empty()) continue;
    const auto format = Smoothest(guesser, pixels, fitting, clue.width);
    if (!format) continue;
    if (d.pixels.empty()) {
      d.pixels = std::string(format->name);
      d.pixelsGuessed = true;
    }
    d.width = clue.width;
    d.height = clue.height;
    d.size = SizeSource::Stated;
    d.sizeFrom = clue.from;
    d.dataOffset += clue.dataOffset;
    data = pixels;
    return true;
  }
  return false;
}

}  // namespace bq::foreign
