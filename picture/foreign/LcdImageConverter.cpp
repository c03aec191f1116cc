// lcd-image-converter: `const tImage name = { image_data_name, width, height, block bits };`
// and a header comment that names the preset, the data block size and the bits per pixel.
// The pixels are a bit stream, most significant bit first, cut into blocks of 8, 16 or 32
// bits (the array's elements); each row fills whole blocks. The byte order of a block is
// not written anywhere: the elements are taken as the numbers they are.
#include <charconv>

#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

struct Header {
  std::string preset;
  std::string conversion;
  std::uint32_t blockBits = 0;
  std::uint32_t bitsPerPixel = 0;
  bool runLength = false;
  bool inverse = false;
};

// The value after "key:" on the comment's line holding it, blanks and a leading '*' cut.
std::string_view Entry(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + key.size());
  rest = rest.substr(0, rest.find('\n'));
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
  return rest;
}

std::uint32_t NumberAtStart(std::string_view text) {
  std::uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::optional<Header> ReadHeader(const CFacts& facts) {
  for (const CComment& c : facts.comments) {
    if (c.array >= 0 || c.text.find("bits per pixel") == std::string::npos ||
        c.text.find("data block size") == std::string::npos) {
      continue;
    }
    Header h;
    h.preset = Entry(c.text, "preset name");
    h.conversion = Entry(c.text, "conversion type");
    h.blockBits = NumberAtStart(Entry(c.text, "data block size"));
    h.bitsPerPixel = NumberAtStart(Entry(c.text, "bits per pixel"));
    h.runLength = Entry(c.text, "RLE compression enabled").starts_with("yes");
    h.inverse = Entry(c.text, "inverse").starts_with("yes");
    return h;
  }
  return std::nullopt;
}

// The format of the bit stream; empty when the preset is not one this reader knows.
std::string_view StreamPixels(const Header& h) {
  const bool monochrome = h.conversion.starts_with("Monochrome");
  const bool grey = h.conversion.starts_with("Grayscale");
  if (monochrome && h.bitsPerPixel == 1) return h.inverse ? "monow" : "monob";
  if (grey && h.bitsPerPixel == 8) return "gray";
  if (grey && h.bitsPerPixel == 4) return "gray4";
  if (h.conversion.starts_with("Color") && h.preset.find("R5G6B5") != std::string::npos && h.bitsPerPixel == 16) return "rgb565be";
  if (h.conversion.starts_with("Color") && h.preset.find("A8R8G8B8") != std::string::npos && h.bitsPerPixel == 32) return "argb";
  if (h.conversion.starts_with("Color") && h.preset.find("R8G8B8") != std::string::npos && h.bitsPerPixel == 24) return "rgb24";
  return {};
}

// A pixel that fills its block is the block's number itself: the names of those numbers
// as a little-endian device stores them.
std::string_view WholeBlockPixels(std::string_view stream) {
  if (stream == "rgb565be") return "rgb565le";
  if (stream == "argb") return "bgra";
  return stream;  // 8-bit pixels in 8-bit blocks
}

}  // namespace

void RecogniseLcdImageConverter(const CFacts& facts, std::vector<Description>& pictures) {
  const auto header = ReadHeader(facts);
  if (!header) return;
  for (const CStruct& s : facts.structs) {
    const CValue* data = s.Field("#0");
    const auto width = StatedNumber(s.Field("#1"));
    const auto height = StatedNumber(s.Field("#2"));
    const auto blockBits = StatedNumber(s.Field("#3"));
    if (data == nullptr || !width || !height || !blockBits) continue;
    const std::int32_t index = facts.ArrayIndex(data->text);
    if (index < 0) continue;
    const CArray& array = facts.arrays[static_cast<std::size_t>(index)];
    if (array.ofStrings || array.fromString || array.elementBytes * 8 != *blockBits) continue;
    Description d = Describe(Layout::LcdImageConverter, facts, index, *width, *height);
    d.statedFormat = header->preset;
    d.rowAlignBytes = array.elementBytes;
    const std::string_view stream = StreamPixels(*header);
    if (header->runLength || stream.empty()) {
      AddFinding(d, ForeignProblem::UnknownFormat, s.line,
                 header->runLength ? header->preset + " mit RLE" : header->preset + ", " + std::to_string(header->bitsPerPixel) + " Bit je Pixel");
    } else if (header->bitsPerPixel == *blockBits || *blockBits == 8) {
      d.pixels = *blockBits == 8 ? stream : WholeBlockPixels(stream);
    } else {
      d.pixels = stream;
      d.blockBytes = array.elementBytes;
    }
    if (header->blockBits != 0 && header->blockBits != *blockBits) {
      AddFinding(d, ForeignProblem::SizeMismatch, s.line,
                 "Blöcke von " + std::to_string(*blockBits) + " statt " + std::to_string(header->blockBits) + " Bit");
    }
    if (array.declaredCount >= 0) d.statedDataSize = array.declaredCount * array.elementBytes;
    pictures.push_back(std::move(d));
  }
}

}  // namespace bq::foreign
