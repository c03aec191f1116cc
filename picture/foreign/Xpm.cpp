// XPM: an array of strings. The first holds "width height colours chars_per_pixel"; then
// one string per colour ("o c red", "# c #RRGGBB", ". c None"), then one per row, each
// pixel named by chars_per_pixel characters.
#include <algorithm>
#include <array>
#include <charconv>

#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

constexpr std::uint32_t kMaxCharsPerPixel = 8;
constexpr std::uint32_t kTransparent = 0x00000000;
constexpr std::uint32_t kUnknownColour = 0xFF000000;  // shown black; the finding names it

struct Header {
  std::uint32_t width = 0, height = 0, colours = 0, charsPerPixel = 0;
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
  const Header h{values[0], values[1], values[2], values[3]};
  if (h.colours == 0 || h.charsPerPixel == 0 || h.charsPerPixel > kMaxCharsPerPixel) return std::nullopt;
  if (array.strings.size() - 1 < h.colours) return std::nullopt;  // the colour table is incomplete
  return h;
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
// "g", "g4" or "m" (a colour name may hold blanks: "light blue").
std::string ColourText(std::string_view rest) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::size_t p = 0;
  while (p < rest.size()) {
    while (p < rest.size() && (rest[p] == ' ' || rest[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t') ++e;
    if (e == p) break;
    const std::string_view word = rest.substr(p, e - p);
    if (IsContextKey(word) && (keys.empty() || !keys.back().second.empty())) {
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
  return "";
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
    d.palette.assign(header->colours, kUnknownColour);
    for (std::uint32_t c = 0; c < header->colours; ++c) {
      const std::string& line = array.strings[1 + c];
      const std::string_view rest = std::string_view(line).substr(std::min<std::size_t>(line.size(), header->charsPerPixel));
      const std::string text = ColourText(rest);
      if (const auto colour = ParseColour(text)) {
        d.palette[c] = *colour;
      } else if (d.findings.size() < 16) {
        AddFinding(d, ForeignProblem::UnknownFormat, array.line, "Farbe " + (text.empty() ? line : text));
      }
    }
    pictures.push_back(std::move(d));
  }
}

std::uint64_t XpmIndexes(const CArray& array, const Description& description, std::vector<std::uint32_t>& indexes) {
  // A refused size is never expanded: nothing is allocated for it.
  if (!description.refusal.empty()) {
    indexes.clear();
    return 0;
  }
  const std::uint64_t pixels = std::uint64_t{description.width} * description.height;
  indexes.assign(pixels, kXpmNoColour);
  const auto header = ReadHeader(array);
  if (!header) return pixels;
  const std::size_t cpp = header->charsPerPixel;
  // The colour lines' keys, sorted for the lookup; a later line of the same key is ignored.
  std::vector<std::pair<std::string_view, std::uint32_t>> keys;
  keys.reserve(header->colours);
  for (std::uint32_t c = 0; c < header->colours; ++c) {
    const std::string& line = array.strings[1 + c];
    if (line.size() >= cpp) keys.emplace_back(std::string_view(line).substr(0, cpp), c);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::uint64_t missing = 0;
  for (std::uint32_t y = 0; y < description.height; ++y) {
    const std::uint64_t row = description.dataOffset + y;
    const std::string_view text = row < array.strings.size() ? std::string_view(array.strings[row]) : std::string_view();
    for (std::uint32_t x = 0; x < description.width; ++x) {
      const std::uint64_t at = std::uint64_t{x} * cpp;
      if (at + cpp > text.size()) {
        missing += description.width - x;
        break;
      }
      const std::string_view key = text.substr(at, cpp);
      const auto found = std::lower_bound(keys.begin(), keys.end(), key, [](const auto& e, std::string_view k) { return e.first < k; });
      if (found != keys.end() && found->first == key) indexes[std::uint64_t{y} * description.width + x] = found->second;
    }
  }
  return missing;
}

}  // namespace bq::foreign
