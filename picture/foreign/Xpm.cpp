// XPM: an array of strings. The first holds "width height colours chars_per_pixel"; then
// one string per colour ("o c red", "# c #RRGGBB", ". c None"), then one per row, each
// pixel named by chars_per_pixel characters.
#include <algorithm>
#include <array>
#include <charconv>

#include "ForeignTexts.h"
#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

// The most strings the C reader keeps of one array: more colour lines than these no XPM
// it reads can hold.
constexpr std::uint64_t kMostColourLines = std::uint64_t{1} << 20;
constexpr std::uint32_t kTransparent = 0x00000000;
constexpr std::uint32_t kUnknownColour = 0xFF000000;  // shown black; the finding names it

struct Header {
  std::uint32_t width = 0, height = 0, colours = 0, charsPerPixel = 0;
  bool extensions = false;  // "XPMEXT": extension strings follow the rows
};

std::optional<Header> ReadHeader(const CArray& array) {
  if (!array.ofStrings || array.strings.empty()) return std::nullopt;
  const std::string& text = array.strings[0];
  std::array<std::uint32_t, 4> values{};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (std::uint32_t& v : values) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || next == p) return std::nullopt;
    p = next;
  }
  Header h{values[0], values[1], values[2], values[3]};
  if (h.colours == 0 || h.charsPerPixel == 0) return std::nullopt;
  h.extensions = std::string_view(p, static_cast<std::size_t>(end - p)).find("XPMEXT") != std::string_view::npos;
  return h;
}

// The colour lines the array holds of those the header counts.
std::uint64_t MissingColourLines(const CArray& array, const Header& h) {
  return h.colours - std::min<std::uint64_t>(h.colours, array.strings.size() - 1);
}

// The common X11 colour names, by their names in lower case without blanks.
struct NamedColour {
  std::string_view name;
  std::uint32_t rgb;
};
constexpr std::array<NamedColour, 26> kColourNames{{
    {"black", 0x000000},     {"white", 0xFFFFFF},     {"red", 0xFF0000},       {"green", 0x00FF00},
    {"blue", 0x0000FF},      {"yellow", 0xFFFF00},    {"cyan", 0x00FFFF},      {"magenta", 0xFF00FF},
    {"gray", 0xBEBEBE},      {"grey", 0xBEBEBE},      {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},
    {"darkgray", 0xA9A9A9},  {"darkgrey", 0xA9A9A9},  {"orange", 0xFFA500},    {"purple", 0xA020F0},
    {"brown", 0xA52A2A},     {"pink", 0xFFC0CB},      {"navy", 0x000080},      {"maroon", 0xB03060},
    {"gold", 0xFFD700},      {"violet", 0xEE82EE},    {"darkgreen", 0x006400}, {"darkred", 0x8B0000},
    {"darkblue", 0x00008B},  {"lightblue", 0xADD8E6},
}};

// "#RGB", "#RRGGBB", "#RRRRGGGGBBBB" (the high bits of each channel), a name, "None".
std::optional<std::uint32_t> ParseColour(std::string_view text) {
  const std::string key = Lower(WithoutBlanks(text));
  if (key == "none") return kTransparent;
  if (!key.empty() && key[0] == '#') {
    const std::string_view hex = std::string_view(key).substr(1);
    if (hex.empty() || hex.size() % 3 != 0 || hex.size() > 12) return std::nullopt;
    const std::size_t digits = hex.size() / 3;
    std::uint32_t argb = 0xFF000000;
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint32_t channel = 0;
      const std::string_view part = hex.substr(c * digits, digits);
      const auto [next, ec] = std::from_chars(part.data(), part.data() + part.size(), channel, 16);
      if (ec != std::errc() || next != part.data() + part.size()) return std::nullopt;
      // Widen one digit, keep the top byte of longer ones.
      const std::uint32_t byte = digits == 1 ? channel * 17 : channel >> (4 * (digits - 2));
      argb |= (byte & 0xFF) << (16 - 8 * c);
    }
    return argb;
  }
  if (key.size() > 4 && (key.starts_with("gray") || key.starts_with("grey"))) {
    std::uint32_t percent = 0;
    const auto [next, ec] = std::from_chars(key.data() + 4, key.data() + key.size(), percent);
    if (ec == std::errc() && next == key.data() + key.size() && percent <= 100) {
      const std::uint32_t level = (percent * 255 + 50) / 100;
      return 0xFF000000u | level << 16 | level << 8 | level;
    }
  }
  for (const NamedColour& n : kColourNames) {
    if (n.name == key) return 0xFF000000u | n.rgb;
  }
  return std::nullopt;
}

bool IsContextKey(std::string_view word) { return word == "c" || word == "g" || word == "g4" || word == "m" || word == "s"; }

// The colour text of a colour line after its characters: the words after "c", else after
// "g", "g4" or "m" (a colour name may hold blanks: "light blue"). A line that gives only a
// symbolic name ("s None", "s background", or a key without a colour before it: "c s
// None") leaves the colour to the program that shows it: here it is transparent, and its
// text is "None". A key word always starts the next key, never a colour name.
std::string ColourText(std::string_view rest) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::size_t p = 0;
  while (p < rest.size()) {
    while (p < rest.size() && (rest[p] == ' ' || rest[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t') ++e;
    if (e == p) break;
    const std::string_view word = rest.substr(p, e - p);
    if (IsContextKey(word)) {
      keys.emplace_back(std::string(word), "");
    } else if (!keys.empty()) {
      if (!keys.back().second.empty()) keys.back().second += ' ';
      keys.back().second += word;
    }
    p = e;
  }
  for (const char* wanted : {"c", "g", "g4", "m"}) {
    for (const auto& [key, value] : keys) {
      if (key == wanted && !value.empty()) return value;
    }
  }
  const bool symbolic = std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.first == "s" && !k.second.empty(); });
  return symbolic ? "None" : "";
}

// The colour lines' keys (their first charsPerPixel characters), sorted for the lookup;
// of lines with the same key the first counts.
using Keys = std::vector<std::pair<std::string_view, std::uint32_t>>;

void SortedKeys(const CArray& array, const Header& h, Keys& keys) {
  keys.clear();
  keys.reserve(h.colours);
  for (std::uint32_t c = 0; c < h.colours; ++c) {
    const std::string& line = array.strings[1 + c];
    if (line.size() >= h.charsPerPixel) keys.emplace_back(std::string_view(line).substr(0, h.charsPerPixel), c);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// A second colour line of a key already given is a finding: its colour is never shown.
void FindDuplicateKeys(const CArray& array, const Header& h, Description& d) {
  Keys keys;
  SortedKeys(array, h, keys);
  std::uint64_t duplicates = 0;
  std::string_view first;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].first != keys[i - 1].first) continue;
    if (duplicates++ == 0) first = keys[i].first;
  }
  if (duplicates == 0) return;
  AddFinding(d, ForeignProblem::UnknownFormat, array.line, "Farbzeile \"" + std::string(first) + "\" doppelt");
  d.findings.back().count = duplicates;
}

// Pixels beyond the picture in `characters` characters: a part of a pixel counts whole.
std::uint64_t PixelsIn(std::uint64_t characters, std::uint64_t charsPerPixel) {
  return characters / charsPerPixel + (characters % charsPerPixel != 0 ? 1 : 0);
}

}  // namespace

void RecogniseXpm(const CFacts& facts, std::vector<Description>& pictures) {
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const CArray& array = facts.arrays[i];
    const auto header = ReadHeader(array);
    if (!header) continue;
    Description d = Describe(Layout::Xpm, facts, static_cast<std::int32_t>(i), header->width, header->height);
    d.pixels = "xpm";
    d.statedFormat = "XPM";
    d.dataOffset = 1 + std::uint64_t{header->colours};
    const std::uint64_t missing = MissingColourLines(array, *header);
    // A table cut short is a header without its data, no picture; a count beyond what any
    // array holds states an XPM that cannot be read, which is said rather than left to
    // the native reader.
    if (missing > 0 && header->colours <= kMostColourLines) continue;
    if (missing > 0) {
      // Without all its colour lines no row can be found: nothing is decoded.
      d.refusal = "XPM-Farbtabelle unvollständig: es fehlen " + std::to_string(missing) + " von " +
                  std::to_string(header->colours) + " Farbzeilen";
      pictures.push_back(std::move(d));
      continue;
    }
    d.palette.assign(header->colours, kUnknownColour);
    for (std::uint32_t c = 0; c < header->colours; ++c) {
      const std::string& line = array.strings[1 + c];
      const std::string_view rest = std::string_view(line).substr(std::min<std::size_t>(line.size(), header->charsPerPixel));
      const std::string text = ColourText(rest);
      if (const auto colour = ParseColour(text)) {
        d.palette[c] = *colour;
      } else if (d.findings.size() < 16) {
        const std::string_view key = std::string_view(line).substr(0, std::min<std::size_t>(line.size(), header->charsPerPixel));
        AddFinding(d, ForeignProblem::UnknownFormat, array.line,
                   text.empty() ? CharactersWithoutColourText(key) : "Farbe " + text);
      }
    }
    FindDuplicateKeys(array, *header, d);
    pictures.push_back(std::move(d));
  }
}

XpmPixels XpmIndexes(const CArray& array, const Description& description, std::vector<std::uint32_t>& indexes) {
  XpmPixels found;
  // A refused size is never expanded: nothing is allocated for it.
  if (!description.refusal.empty()) {
    indexes.clear();
    return found;
  }
  const std::uint64_t pixels = std::uint64_t{description.width} * description.height;
  indexes.assign(pixels, kXpmNoColour);
  const auto header = ReadHeader(array);
  if (!header || MissingColourLines(array, *header) > 0) {
    found.missing = pixels;
    return found;
  }
  const std::uint64_t cpp = header->charsPerPixel;
  Keys keys;
  SortedKeys(array, *header, keys);
  for (std::uint32_t y = 0; y < description.height; ++y) {
    const std::uint64_t row = description.dataOffset + y;
    const std::string_view text = row < array.strings.size() ? std::string_view(array.strings[row]) : std::string_view();
    const std::uint64_t whole = std::min<std::uint64_t>(description.width, text.size() / cpp);
    found.missing += description.width - whole;
    found.extra += PixelsIn(text.size() - std::min<std::uint64_t>(text.size(), description.width * cpp), cpp);
    for (std::uint32_t x = 0; x < whole; ++x) {
      const std::string_view key = text.substr(x * cpp, cpp);
      const auto at = std::lower_bound(keys.begin(), keys.end(), key, [](const auto& e, std::string_view k) { return e.first < k; });
      if (at != keys.end() && at->first == key) {
        indexes[std::uint64_t{y} * description.width + x] = at->second;
      } else if (found.unnamed++ == 0) {
        found.firstUnnamed = std::string(key);
      }
    }
  }
  // Strings after the last row are rows beyond the picture, up to the extensions.
  for (std::uint64_t row = description.dataOffset + description.height; row < array.strings.size(); ++row) {
    if (header->extensions && array.strings[row].starts_with("XPMEXT")) break;
    found.extra += PixelsIn(array.strings[row].size(), cpp);
  }
  return found;
}

}  // namespace bq::foreign
