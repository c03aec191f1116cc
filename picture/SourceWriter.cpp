#include "SourceWriter.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>

namespace bq {

namespace {

constexpr int kWordsPerLine = 8;

void CheckSize(std::uint16_t width, std::uint16_t height, std::size_t pixels) {
  if (std::size_t{width} * height != pixels) {
    throw std::invalid_argument("pixel count does not match width x height");
  }
}

void CheckCoding(int codeBits, int colorCount) {
  if (codeBits < 1 || codeBits > 8) throw std::invalid_argument("code bits must be 1 to 8");
  if (colorCount < 0 || colorCount >= (1 << codeBits)) {
    throw std::invalid_argument("colour count must be below 2^code bits");
  }
}

bool WriteHeader(std::FILE* out, std::uint16_t format, std::uint16_t keyColor,
                 std::uint16_t width, std::uint16_t height) {
  return std::fprintf(out,
                      "// %u x %u pixels, written by bq_make_examples\n"
                      "const unsigned short bild[] = { 0x%04X,  // format\n"
                      "0x%04X,  // key colour\n"
                      "%u,  // width\n"
                      "%u,  // height\n",
                      unsigned{width}, unsigned{height}, unsigned{format}, unsigned{keyColor},
                      unsigned{width}, unsigned{height}) > 0;
}

// Pixel data words, kWordsPerLine a line, each followed by a comma, then the closing brace.
bool WriteWords(std::FILE* out, std::span<const std::uint16_t> words) {
  char line[kWordsPerLine * 8 + 2];
  for (std::size_t start = 0; start < words.size(); start += kWordsPerLine) {
    const std::size_t end = std::min(words.size(), start + kWordsPerLine);
    std::size_t len = 0;
    for (std::size_t i = start; i < end; ++i) {
      const int n = std::snprintf(line + len, sizeof line - len, i + 1 < end ? "0x%04X, " : "0x%04X,",
                                  unsigned{words[i]});
      len += static_cast<std::size_t>(n);
    }
    line[len++] = '\n';
    if (std::fwrite(line, 1, len, out) != len) return false;
  }
  return std::fputs("};\n", out) >= 0;
}

bool WritePaletteSection(std::FILE* out, std::span<const std::uint16_t> palette) {
  if (std::fprintf(out, "// Palette\n%zu,\n", palette.size()) < 0) return false;
  for (const std::uint16_t entry : palette) {
    if (std::fprintf(out, "0x%04X,\n", unsigned{entry}) < 0) return false;
  }
  return std::fputs("// Palettenende\n", out) >= 0;
}

template <typename Picture, typename Writer>
bool WriteToFile(const std::string& path, const Picture& picture, Writer write) {
  // The guard closes the file also when the picture is refused with an exception.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (file == nullptr) return false;
  const bool written = write(file.get(), picture);
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed;
}

}  // namespace

std::uint16_t CodedFormat(int codeBits, int colorCount) {
  CheckCoding(codeBits, colorCount);
  return static_cast<std::uint16_t>(codeBits << 8 | colorCount);
}

std::vector<std::uint8_t> EncodeIndexes(std::span<const std::uint8_t> indexes, int codeBits,
                                        int colorCount) {
  CheckCoding(codeBits, colorCount);
  for (const std::uint8_t index : indexes) {
    if (index > colorCount) throw std::invalid_argument("index above the colour count");
  }
  // A run code k gives k - colorCount + 1 pixels; the largest code gives the longest run.
  const std::size_t longestRun = static_cast<std::size_t>((1 << codeBits) - colorCount);
  std::vector<std::uint8_t> codes;
  std::size_t i = 0;
  int lastIndex = 0;
  if (colorCount == 0 && !indexes.empty()) i = 1;  // the first pixel costs no code there
  while (i < indexes.size()) {
    const std::uint8_t index = indexes[i];
    if (index == lastIndex && longestRun >= 2) {
      std::size_t same = 1;
      while (same < longestRun && i + same < indexes.size() && indexes[i + same] == index) ++same;
      if (same >= 2) {
        codes.push_back(static_cast<std::uint8_t>(static_cast<std::size_t>(colorCount) + same - 1));
        i += same;
        continue;
      }
    }
    codes.push_back(index);
    lastIndex = index;
    ++i;
  }
  return codes;
}

std::vector<std::uint16_t> PackCodes(std::span<const std::uint8_t> codes, int codeBits) {
  if (codeBits < 1 || codeBits > 8) throw std::invalid_argument("code bits must be 1 to 8");
  const std::uint32_t mask = (1u << codeBits) - 1u;
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const std::uint8_t code : codes) {
    bits |= (code & mask) << bitCount;
    bitCount += codeBits;
    while (bitCount >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(bits & 0xFFu));
      bits >>= 8;
      bitCount -= 8;
    }
  }
  if (bitCount > 0) bytes.push_back(static_cast<std::uint8_t>(bits & 0xFFu));
  if (bytes.size() % 2 != 0) bytes.push_back(0);

  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t w = 0; w < words.size(); ++w) {
    words[w] = static_cast<std::uint16_t>(bytes[2 * w] | bytes[2 * w + 1] << 8);
  }
  return words;
}

bool WritePlainSource(std::FILE* out, const PlainPicture& picture) {
  CheckSize(picture.Width, picture.Height, picture.Pixels.size());
  return WriteHeader(out, 0, picture.KeyColor, picture.Width, picture.Height) &&
         WriteWords(out, picture.Pixels);
}

bool WriteCodedSource(std::FILE* out, const CodedPicture& picture) {
  CheckSize(picture.Width, picture.Height, picture.Indexes.size());
  if (picture.Palette.size() > 0xFFFF) throw std::invalid_argument("palette too long");
  const std::uint16_t format = CodedFormat(picture.CodeBits, picture.ColorCount);
  const std::vector<std::uint16_t> words =
      PackCodes(EncodeIndexes(picture.Indexes, picture.CodeBits, picture.ColorCount),
                picture.CodeBits);
  return WriteHeader(out, format, picture.KeyColor, picture.Width, picture.Height) &&
         WritePaletteSection(out, picture.Palette) && WriteWords(out, words);
}

bool WritePlainFile(const std::string& path, const PlainPicture& picture) {
  return WriteToFile(path, picture, WritePlainSource);
}

bool WriteCodedFile(const std::string& path, const CodedPicture& picture) {
  return WriteToFile(path, picture, WriteCodedSource);
}

}  // namespace bq
