#include "PictureArrays.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bq::foreign {

namespace {

// Words of a name that mark a table of values rather than pixels.
constexpr std::array<std::string_view, 20> kTableWords{
    "lut",    "gamma",  "sin",   "sine",  "cos",   "cosine",  "tan",     "table",   "tbl",    "crc",
    "offset", "offsets", "width", "widths", "cmap", "palette", "colormap", "colourmap", "kerning", "index"};

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a word of the name (split at underscores, digits and a small letter before a
// capital: "gammaTable", "sin_lut8") is one of kTableWords.
bool NameSaysTable(std::string_view name) {
  std::string word;
  const auto ends = [&word] {
    const bool table = std::find(kTableWords.begin(), kTableWords.end(), word) != kTableWords.end();
    word.clear();
    return table;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool split = c == '_' || IsDigit(c) || (IsUpper(c) && i > 0 && IsLower(name[i - 1]));
    if (split && ends()) return true;
    if (IsUpper(c)) {
      word.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (IsLower(c)) {
      word.push_back(c);
    }
  }
  return ends();
}

// The element at `index`, its bytes little-endian as the array holds them.
std::uint64_t Element(const CArray& a, std::size_t index) {
  std::uint64_t value = 0;
  for (std::size_t b = a.elementBytes; b-- > 0;) value = value << 8u | a.bytes[index * a.elementBytes + b];
  return value;
}

constexpr std::size_t kTableValues = 16;

// Values that never fall and take at least kTableValues different ones.
bool ClimbingValues(const CArray& a) {
  if (a.elementBytes == 0 || a.elementBytes > 8) return false;
  const std::size_t count = a.bytes.size() / a.elementBytes;
  if (count < kTableValues) return false;
  std::size_t different = 1;
  for (std::size_t i = 1; i < count; ++i) {
    const std::uint64_t before = Element(a, i - 1);
    const std::uint64_t value = Element(a, i);
    if (value < before) return false;
    different += value != before ? 1u : 0u;
  }
  return different >= kTableValues;
}

}  // namespace

bool LookupTable(const CArray& array) { return NameSaysTable(array.name) || ClimbingValues(array); }

bool HoldsNoPicture(const CArray& array, bool anyClaimed) {
  if (array.bytes.empty() || array.ofStrings) return true;
  if (array.fromString) return anyClaimed;
  return LookupTable(array);
}

}  // namespace bq::foreign
