/*
 * Maps the C type names that arrays are declared with to element widths in bytes, and sorts single
 * words of a declaration into storage qualifiers and integer type keywords; ElementBytesOf first
 * tries exact typedef names, then reads the type as blank-separated keywords.
 */
#include "CTypes.h"

#include <algorithm>
#include <array>

namespace bq::foreign {

std::uint32_t ElementBytesOf(std::string_view type) {
  struct Named {
    std::string_view name;
    std::uint32_t bytes;
  };
  // Whole-string matches only: "const uint8_t" finds no entry here, and in the keyword pass
  // "const" counts as another word, so it gives 0.
  static constexpr std::array<Named, 34> kTypedefs{{
      {"uint8_t", 1}, {"int8_t", 1}, {"guint8", 1}, {"gint8", 1}, {"guchar", 1}, {"gchar", 1},
      {"uchar", 1}, {"byte", 1}, {"BYTE", 1}, {"u8", 1}, {"uint8", 1}, {"lv_uint8_t", 1},
      {"uint16_t", 2}, {"int16_t", 2}, {"guint16", 2}, {"gint16", 2}, {"word", 2}, {"WORD", 2},
      {"u16", 2}, {"uint16", 2}, {"ushort", 2},
      {"uint32_t", 4}, {"int32_t", 4}, {"guint32", 4}, {"gint32", 4}, {"guint", 4}, {"gint", 4},
      {"DWORD", 4}, {"u32", 4}, {"uint32", 4}, {"uint", 4},
      {"uint64_t", 8}, {"int64_t", 8}, {"u64", 8},
  }};
  for (const Named& n : kTypedefs) {
    if (type == n.name) return n.bytes;
  }
  // Combinations of the keywords: "unsigned char", "short int", "unsigned long long".
  unsigned longs = 0;
  bool isChar = false, isShort = false, isInt = false, isSigned = false, other = false;
  std::size_t pos = 0;
  while (pos < type.size()) {
    // find gives npos after the last word, which min caps to the size; a double blank yields an
    // empty word that is skipped.
    const std::size_t next = std::min(type.find(' ', pos), type.size());
    const std::string_view word = type.substr(pos, next - pos);
    pos = next + 1;
    if (word.empty()) continue;
    if (word == "char") isChar = true;
    else if (word == "short") isShort = true;
    else if (word == "int") isInt = true;
    else if (word == "long") ++longs;
    else if (word == "unsigned" || word == "signed") isSigned = true;
    else other = true;
  }
  // Char wins over short, short over long: "unsigned char" is 1, "short int" 2, "unsigned long
  // long" 8 (two longs), "long int" or a bare "unsigned" 4; an empty type gives 0.
  if (other) return 0;
  if (isChar) return 1;
  if (isShort) return 2;
  if (longs >= 2) return 8;
  if (longs == 1 || isInt || isSigned) return 4;
  return 0;
}

bool IsQualifier(std::string_view w) {
  return w == "const" || w == "static" || w == "volatile" || w == "extern" || w == "register" ||
         w == "PROGMEM" || w == "inline" || w == "constexpr" || w == "__attribute__" || w == "typedef";
}

bool IsTypeKeyword(std::string_view w) {
  return w == "unsigned" || w == "signed" || w == "char" || w == "short" || w == "int" || w == "long";
}

}  // namespace bq::foreign
