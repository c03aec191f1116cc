#include "SourceText.h"

#include <array>

namespace bq {

std::uint16_t ParseItem(std::string_view item) {
  ItemNumber n;
  for (char c : item) n.Feed(c);
  return n.Value();
}

namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five unassigned bytes give U+FFFD.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

int Utf8SequenceLength(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return 0;
  }
  return length;
}

namespace {

// The UTF-8 text of the first maxChars characters, or false when bytes is not UTF-8.
bool TakeUtf8(std::string_view bytes, bool cut, std::size_t maxChars, std::string& out) {
  std::size_t pos = 0, chars = 0;
  while (pos < bytes.size() && chars < maxChars) {
    const int length = Utf8SequenceLength(bytes.substr(pos));
    if (length == 0) return false;
    if (length < 0) {
      if (!cut) return false;
      break;  // a character broken only by the end of the quoted bytes
    }
    pos += static_cast<std::size_t>(length);
    ++chars;
  }
  // Bytes past the characters taken must still be UTF-8 for the line to count as UTF-8.
  for (std::size_t rest = pos; rest < bytes.size();) {
    const int length = Utf8SequenceLength(bytes.substr(rest));
    if (length == 0 || (length < 0 && !cut)) return false;
    if (length < 0) break;
    rest += static_cast<std::size_t>(length);
  }
  out.assign(bytes.substr(0, pos));
  return true;
}

}  // namespace

std::string DecodeQuotedLine(std::string_view bytes, bool cut, std::size_t maxChars) {
  std::string out;
  if (TakeUtf8(bytes, cut, maxChars, out)) return out;
  out.clear();
  const std::size_t n = bytes.size() < maxChars ? bytes.size() : maxChars;
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    AppendUtf8(out, (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80u] : char32_t{b});
  }
  return out;
}

}  // namespace bq
