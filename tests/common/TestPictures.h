#pragma once
// Pictures as C source that several test suites read, and what a read stored.
#include <cstdint>
#include <string>
#include <vector>

#include "PictureState.h"

namespace bq::test {

// A plain picture's header followed by the given pixel data lines.
inline std::string PlainFile(int width, int height, const std::string& data) {
  return "const unsigned short pic[] = { 0,\n0,\n" + std::to_string(width) + ",\n" + std::to_string(height) +
         ",\n" + data;
}

// The paletted 3 x 2 example: twelve lines, three palette colours, 4-bit codes.
inline std::string PalettedExample(const std::string& endLine = "// Palettenende") {
  return "const unsigned short pic[] = { 0x0402,\n"
         "0x0000,\n3,\n2,\n// Palette\n3,\n0x001F,\n0x07E0,\n0xF800,\n" +
         endLine + "\n0x1021, 0x0003,\n};\n";
}

// The pixel data words a read stored, low byte first.
inline std::vector<std::uint16_t> StoredWords(const PictureState& s) {
  std::vector<std::uint16_t> words;
  for (std::uint32_t i = 0; i + 1 < s.PixelBytesUsed; i += 2) {
    words.push_back(static_cast<std::uint16_t>(s.PixelBytes[i] | s.PixelBytes[i + 1] << 8));
  }
  return words;
}

}  // namespace bq::test
