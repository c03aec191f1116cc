#include "FuzzImages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "foreign/EmbeddedImage.h"
#include "foreign/ReadForeign.h"

namespace bq::fuzz {

namespace {

using foreign::FileKind;

// Pictures of more pixels take time in proportion to their size and find nothing a smaller
// one would not; the limit itself is the unit tests' (a file stating 65535 x 65535).
constexpr std::uint64_t kMostFuzzPixels = 1u << 20;

// The signatures put before bytes that have none, chosen by the first byte.
constexpr std::array<std::pair<FileKind, std::string_view>, 4> kSignatures{{
    {FileKind::Png, {"\x89PNG\r\n\x1A\n", 8}},
    {FileKind::Jpeg, {"\xFF\xD8", 2}},
    {FileKind::Gif, {"GIF89a", 6}},
    {FileKind::Bmp, {"BM", 2}},
}};

// One decoder and one reader for the process, as one window or command keeps them.
foreign::ImageFileDecoder& Decoder() {
  static const auto decoder = std::make_unique<foreign::ImageFileDecoder>();
  return *decoder;
}

foreign::ForeignReader& Reader() {
  static const auto reader = std::make_unique<foreign::ForeignReader>();
  return *reader;
}

// The file the input stands for, in one buffer for the process.
std::span<const std::uint8_t> FileOf(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> file;
  file.assign(data, data + size);
  if (foreign::FileKindOf(file) != FileKind::None || size == 0) return file;
  const std::string_view signature = kSignatures[data[0] % kSignatures.size()].second;
  file.erase(file.begin());
  file.insert(file.begin(), signature.begin(), signature.end());
  return file;
}

std::string ArrayText(std::span<const std::uint8_t> bytes) {
  std::string text = "const unsigned char logo[] = {";
  char item[8];
  for (const std::uint8_t b : bytes) {
    std::snprintf(item, sizeof item, "%u,", static_cast<unsigned>(b));
    text += item;
  }
  return text + "};\n";
}

// A decoded picture keeps its bounds: a pixel and a stored value each, no alpha where it
// says none, the stored value the colour (with its alpha where the picture has any).
std::string CheckDecoded(const foreign::DecodedPicture& p) {
  const std::size_t count = std::size_t{p.width} * p.height;
  if (p.width == 0 || p.height == 0) return "a picture without pixels drawn";
  if (p.argb.size() != count || p.stored.size() != count) return "pixel count";
  const bool alpha = std::any_of(p.argb.begin(), p.argb.end(), [](std::uint32_t c) { return c >> 24 != 0xFF; });
  if (alpha != p.hasAlpha) return "alpha said otherwise than the pixels have it";
  const std::uint32_t mask = p.hasAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    if (p.stored[i] != (p.argb[i] & mask)) return "stored value other than the colour";
  }
  return {};
}

}  // namespace

std::string RunImageInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file = FileOf(data, size);
  const FileKind kind = foreign::FileKindOf(file);
  if (kind == FileKind::None || kind == FileKind::Svg) return {};
  foreign::Description stated;
  stated.arrayName = "logo";
  if (!foreign::DescribeImageFile(file, stated)) return "a file's signature not described";
  if (stated.refusal.empty() && std::uint64_t{stated.width} * stated.height > kMostFuzzPixels) return {};
  static foreign::DecodedPicture picture;
  static std::vector<foreign::Finding> findings;
  findings.clear();
  const std::string refusal = Decoder().Decode(kind, file, picture, findings, 1);
  const std::string name(foreign::FileKindName(kind));
  if (refusal.empty()) {
    if (std::string broken = CheckDecoded(picture); !broken.empty()) return name + ": " + broken;
    // What info says of the file is what is drawn.
    if (!stated.refusal.empty()) return name + ": drawn although its header was refused: " + stated.refusal;
    if (stated.width != picture.width || stated.height != picture.height) return name + ": drawn at another size than stated";
  } else if (picture.width != 0 || picture.height != 0) {
    return name + ": refused with a size";
  }
  // The same file as a C array: read as the decoder reads it.
  const std::string text = ArrayText(file);
  const foreign::ForeignResult& r = Reader().Read(std::as_bytes(std::span<const char>(text.data(), text.size())), {});
  if (r.pictures.empty() || r.pictures[r.chosen].description.layout != foreign::Layout::ImageFile) {
    return name + ": array not read as a file";
  }
  if (r.error != (stated.refusal.empty() ? refusal : stated.refusal)) return name + ": the array refused otherwise: " + r.error;
  if (refusal.empty() && (r.picture.argb != picture.argb || r.findings.size() != findings.size())) {
    return name + ": the array read to other pixels or findings";
  }
  return {};
}

}  // namespace bq::fuzz
