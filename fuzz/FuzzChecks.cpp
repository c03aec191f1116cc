/*
 * Checks what must hold after a picture is read and after its pixels are listed, returning empty
 * or the first fault found. CheckRead demands a successful read of at least four lines, then
 * checks the panel text, the header and the pixel bytes. CheckList checks each list entry against
 * the state and, when given, against the drawn pixels. Several checks demand that palette entries,
 * pixel bytes and list entries left from an earlier picture are cleared.
 */
#include "FuzzChecks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Convert.h"

namespace bq::fuzz {
namespace {

// The number of UTF-8 characters of text, or -1 when it is no valid UTF-8.
long Utf8Length(std::string_view text) {
  // The lead byte fixes the length and the payload bits, and each continuation byte adds six bits.
  // C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, one character. E0 80 80 gives 0, below 0x800, so it is
  // overlong. ED A0 80 gives 0xD800, a surrogate.
  long chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::uint32_t cp = b;
    if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07u;
    } else if (b >= 0xE0) {
      length = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0x80) {
      return -1;
    }
    if (b > 0xF4 || i + length > text.size()) return -1;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0u) != 0x80u) return -1;
      cp = cp << 6 | (c & 0x3Fu);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += length;
  }
  return chars;
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The compare covers at most the zero array's size.
bool AllZero(const std::uint8_t* bytes, std::size_t count) {
  static const std::array<std::uint8_t, kPixelBytesCapacity> zeros{};
  return count == 0 || std::memcmp(bytes, zeros.data(), std::min(count, zeros.size())) == 0;
}

// Where the bytes past the stored data must be checked for zeros: up to the furthest any
// read of this process stored to, where an earlier picture's bytes can be, and a stretch
// beyond for a write just past the stored data. Scanning all 2 MB after every read would
// cost more than the read of a fuzz input itself.
std::size_t ZeroCheckEnd(const PictureState& s) {
  // furthest only grows, across all inputs of the process. After a read storing 5000 bytes, a
  // later read storing 1000 is checked up to 5000 + 65536 = 70536.
  constexpr std::size_t kBeyond = 64 * 1024;
  static std::size_t furthest = 0;
  furthest = std::max<std::size_t>(furthest, s.PixelBytesUsed);
  return std::min(furthest + kBeyond, kPixelBytesCapacity);
}

std::string CheckText(const PictureState& s, const ReadOutcome& r) {
  if (Utf8Length(r.Text) < 0) return "the panel text is no valid UTF-8";
  if (r.Status == ReadStatus::PaletteEndMissing) {
    const std::string start = "es fehlt Palettenende: Zeile " + std::to_string(r.Lines) + " lautet :";
    if (!StartsWith(r.Text, start)) return "end-of-palette message malformed: " + r.Text;
    // The quoted line is limited in UTF-8 characters, not bytes.
    if (Utf8Length(std::string_view(r.Text).substr(start.size())) > 255) return "quoted line longer than 255 characters";
    return {};
  }
  const std::string expected = "gelesene Zeilen: " + std::to_string(r.Lines) + " Palette: " +
                               std::to_string(s.PalCount) + " Einträge";
  if (r.Text != expected) return "final text is '" + r.Text + "', expected '" + expected + "'";
  return {};
}

std::string CheckHeader(const PictureState& s) {
  const CodeParameters code = CodeParametersOf(s.Format);
  if (s.CodeBits != code.CodeBits || s.CodeMask != code.CodeMask) return "code width or mask not from the format";
  if (s.Format != 0 && s.ColorCount != code.ColorCount) return "ColorCount is not the format's low byte";
  if (s.Format == 0 && (s.ColorCount != s.PalCount || s.PalCount > 255)) return "plain colours collected wrongly";
  // Entries from PalCount, capped at kPaletteSize, to the end must be default, so no part of an
  // earlier, larger palette survives.
  const std::size_t used = std::min<std::size_t>(s.PalCount, kPaletteSize);
  for (std::size_t i = used; i < kPaletteSize; ++i) {
    if (s.Palette[i] != ColorEntry{}) return "palette entry " + std::to_string(i) + " beyond the palette is set";
  }
  return {};
}

std::string CheckPixelBytes(const PictureState& s, const ReadOutcome& r) {
  // Data is stored in 2-byte words. This bound must come first, because the zero check below
  // subtracts PixelBytesUsed from ZeroCheckEnd.
  if (s.PixelBytesUsed > kPixelBytesCapacity || s.PixelBytesUsed % 2 != 0) {
    return "PixelBytesUsed out of range: " + std::to_string(s.PixelBytesUsed);
  }
  if (r.Status == ReadStatus::PaletteEndMissing && s.PixelBytesUsed != 0) return "pixel data kept after a missing Palettenende";
  // One word of slack is allowed: a 10 by 10 picture may store 101 words, which is 202 bytes.
  const std::uint64_t wordsAllowed = std::min<std::uint64_t>(PixelCount(s), kPixelByteLimit / 2) + 1;
  if (s.PixelBytesUsed / 2 > wordsAllowed) return "more pixel words stored than the picture takes";
  if (!AllZero(s.PixelBytes.data() + s.PixelBytesUsed, ZeroCheckEnd(s) - s.PixelBytesUsed)) {
    return "bytes of an earlier picture show beyond the stored data";
  }
  return {};
}

// The fault of one list entry, or nullptr; called for every pixel, so it builds no text.
const char* EntryFault(const PictureState& s, const PixelEntry& e, std::uint32_t k, const Rgb* drawn) {
  // Entries are in row order, so with PicWidth 5 entry 7 must be at X 2, Y 1.
  if (e.X != static_cast<std::int32_t>(k % s.PicWidth) || e.Y != static_cast<std::int32_t>(k / s.PicWidth)) {
    return "wrong position";
  }
  const bool paletted = s.Format != 0;
  const bool key = s.KeyColor != 0 && e.Color == s.KeyColor;
  const auto flags = static_cast<std::uint8_t>((paletted ? kFlagPaletted : 0) | (key ? kFlagKeyColor : 0));
  if (e.Flags != flags) return "wrong flags";
  if (!paletted && e.PalIndex != 0) return "plain pixel with a palette index";
  if (paletted && ColorTo16(s.Palette[e.PalIndex]) != e.Color) return "colour is not its palette entry's";
  if (drawn != nullptr && RgbTo16(drawn[k]) != e.Color) return "listed colour differs from the drawn one";
  return nullptr;
}

}  // namespace

bool IsUtf8(std::string_view text) { return Utf8Length(text) >= 0; }

std::string CheckRead(const PictureState& s, const ReadOutcome& r) {
  if (r.Status == ReadStatus::FileError) return "a read of bytes that are all there failed: " + r.Text;
  if (r.Lines < 4) return "fewer than four lines fetched";
  // All three checks run before any result is looked at, and the first non-empty one is returned.
  for (auto check : {CheckText(s, r), CheckHeader(s), CheckPixelBytes(s, r)}) {
    if (!check.empty()) return check;
  }
  return {};
}

std::string CheckList(const PictureState& s, const Rgb* drawn, std::int32_t n, std::uint32_t previousListed) {
  // One entry per pixel, up to kPixelListCapacity.
  const std::uint64_t expected = std::min<std::uint64_t>(PixelCount(s), kPixelListCapacity);
  if (n < 0 || static_cast<std::uint64_t>(n) != expected) return "listing count " + std::to_string(n);
  const auto count = static_cast<std::uint32_t>(n);
  if (s.PixelListUsed != count) return "PixelListUsed differs from the count";
  if (s.ReadPos > kPixelBytesCapacity) return "the stream read beyond PixelBytes";
  if (s.BitCount < 0 || s.BitCount > 15) return "BitCount out of range: " + std::to_string(s.BitCount);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (const char* fault = EntryFault(s, s.PixelList[k], k, drawn)) {
      return "list entry " + std::to_string(k) + ": " + fault;
    }
  }
  // Entries past this listing but within the earlier one, up to capacity, must be back to default.
  for (std::uint32_t k = count; k < previousListed && k < kPixelListCapacity; ++k) {
    if (s.PixelList[k] != PixelEntry{}) return "list entry " + std::to_string(k) + " of an earlier listing is left";
  }
  return {};
}

}  // namespace bq::fuzz
