// lcd-image-converter: `const tImage name = { image_data_name, width, height, block bits };`
// and a header comment that names the preset, the data block size, the bits per pixel,
// whether the data is run-length coded, the scan directions and whether the picture was
// inverted. The pixels are a bit stream, most significant bit first, cut into blocks of 8,
// 16 or 32 bits (the array's elements); each row fills whole blocks. The byte order of a
// block is not written anywhere: the elements are taken as the numbers they are.
//
// A pixel's bits come from the preset: monochrome 1 (1 = white), grey N (the level's top N
// bits), colour as the preset's name says ("Color R4G5B4": red in the top 4 of 13 bits).
// Inverted means the picture's colours were inverted before the conversion.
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
  bool splitToRows = true;
  std::string scanMain = "top_to_bottom";
  std::string scanLine = "forward";
  std::string channels;  // a colour preset's, as its bits per pixel have them ("r5g6b5")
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

// The number an entry begins with; 0 where it begins with none or one beyond 32 bits. Its
// leading zeros count for nothing, however many.
std::uint32_t NumberAtStart(std::string_view text) {
  while (text.starts_with('0')) text.remove_prefix(1);
  const std::optional<std::uint64_t> n = LeadingNumber(text);
  return n && *n <= UINT32_MAX ? static_cast<std::uint32_t>(*n) : 0;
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
    // Lines a template may leave out: their defaults.
    h.splitToRows = !Entry(c.text, "split to rows").starts_with("no");
    if (const std::string_view main = Entry(c.text, "main scan direction"); !main.empty()) h.scanMain = main;
    if (const std::string_view line = Entry(c.text, "line scan direction"); !line.empty()) h.scanLine = line;
    return h;
  }
  return std::nullopt;
}

// The channels a colour preset's name gives ("Color R4G5B4", "Color A8R8G8B8") as the
// format's name part "r4g5b4", "a8r8g8b8", and the bits they add up to; empty when the
// name gives none.
struct Channels {
  std::string name;
  std::uint32_t bits = 0;
};
Channels NamedChannels(std::string_view preset) {
  for (std::size_t at = 0; at < preset.size(); ++at) {
    Channels c;
    std::size_t k = at;
    for (const char letter : {'A', 'R', 'G', 'B'}) {
      const bool given = k + 1 < preset.size() && preset[k] == letter && preset[k + 1] >= '1' && preset[k + 1] <= '8';
      if (!given && letter == 'A') continue;
      if (!given) break;
      c.name += static_cast<char>(letter - 'A' + 'a');
      c.name += preset[k + 1];
      c.bits += static_cast<std::uint32_t>(preset[k + 1] - '0');
      k += 2;
    }
    if (c.name.size() >= 6 && c.name[c.name.size() - 2] == 'b') return c;
  }
  return {};
}

// The channels of the colour preset that usually has so many bits per pixel; empty for a
// count no usual preset has.
std::string UsualChannels(std::uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return "r3g3b2";
    case 12: return "r4g4b4";
    case 16: return "r5g6b5";
    case 24: return "r8g8b8";
    case 32: return "a8r8g8b8";
    default: return {};
  }
}

// The blocks a picture of so many bits per pixel fills: whole blocks per row, or the rows
// run together.
std::uint64_t BlocksNeeded(const Header& h, std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height,
                           std::uint32_t blockBits) {
  const std::uint64_t bits = std::uint64_t{width} * bitsPerPixel;
  if (!h.splitToRows) return (bits * height + blockBits - 1) / blockBits;
  return (bits + blockBits - 1) / blockBits * height;
}

// A colour preset's channels. A preset renamed or changed after it was named disagrees
// with its own bits per pixel line; the data was written by the bits, so the channels are
// the usual ones of that count, or the name's where only they fill the array's blocks.
void SettleChannels(Header& h, const CArray& array, std::uint32_t width, std::uint32_t height, std::uint32_t blockBits) {
  const Channels named = NamedChannels(h.preset);
  if (named.bits == h.bitsPerPixel || blockBits == 0) {
    h.channels = named.name;
    return;
  }
  const std::uint64_t blocks = array.bytes.size() / array.elementBytes;
  // Run-length data has no length of its own to compare; a count beyond 32 bits or a
  // picture beyond 2^32 pixels is no preset's.
  const bool comparable = !h.runLength && std::uint64_t{width} * height <= UINT32_MAX;
  const auto fills = [&](std::uint32_t bits) {
    return comparable && bits <= 32 && BlocksNeeded(h, bits, width, height, blockBits) == blocks;
  };
  if (!named.name.empty() && fills(named.bits) && !fills(h.bitsPerPixel)) {
    h.channels = named.name;
    h.bitsPerPixel = named.bits;
    return;
  }
  h.channels = UsualChannels(h.bitsPerPixel);
}

// The format of the bit stream; empty when the preset is not one this reader knows. The
// table's own names where it has the format, else the layout's ("lcd-r4g5b4").
std::string StreamPixels(const Header& h) {
  const std::string inverted = h.inverse ? "-inv" : "";
  if (h.conversion.starts_with("Monochrome") && h.bitsPerPixel == 1) return h.inverse ? "monow" : "monob";
  if (h.conversion.starts_with("Grayscale") && h.bitsPerPixel >= 1 && h.bitsPerPixel <= 8) {
    if (!h.inverse && h.bitsPerPixel == 8) return "gray";
    if (!h.inverse && h.bitsPerPixel == 4) return "gray4";
    if (!h.inverse && h.bitsPerPixel == 2) return "gray2";
    if (!h.inverse && h.bitsPerPixel == 1) return "monob";
    return "lcd-gray" + std::to_string(h.bitsPerPixel) + inverted;
  }
  if (!h.conversion.starts_with("Color")) return {};
  const std::string& channels = h.channels;
  if (channels.empty()) return {};
  if (!h.inverse && channels == "r5g6b5") return "rgb565be";
  if (!h.inverse && channels == "r8g8b8") return "rgb24";
  if (!h.inverse && channels == "a8r8g8b8") return "argb";
  return "lcd-" + channels + inverted;
}

// The bits of a block the preset fills, from the lowest up: the monochrome presets fill 8,
// the grey ones 16, the colour ones all 32. A larger block keeps its high bits empty.
std::uint32_t FilledBits(const Header& h) {
  if (h.conversion.starts_with("Monochrome")) return 8;
  if (h.conversion.starts_with("Grayscale")) return 16;
  return 32;
}

// What the reader cannot follow: rows scanned other than top to bottom and left to right,
// blocks the preset fills only in part, or rows run together where they do not end on a
// block's end. Empty when none.
std::string Unread(const Header& h, std::uint32_t width, std::uint32_t blockBits) {
  if (h.scanMain != "top_to_bottom" || h.scanLine != "forward") return "Abtastung " + h.scanMain + ", " + h.scanLine;
  if (blockBits > FilledBits(h)) {
    return "nur " + std::to_string(FilledBits(h)) + " von " + std::to_string(blockBits) + " Bit je Block belegt";
  }
  if (!h.splitToRows && blockBits != 0 && std::uint64_t{width} * h.bitsPerPixel % blockBits != 0) {
    return "Zeilen ohne Auffüllung auf ganze Blöcke";
  }
  return {};
}

// A pixel that fills its block is the block's number itself: the names of those numbers
// as a little-endian device stores them; empty where the table has none.
std::string_view WholeBlockPixels(std::string_view stream) {
  if (stream == "rgb565be") return "rgb565le";
  if (stream == "argb") return "bgra";
  return {};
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
    Header h = *header;
    if (h.conversion.starts_with("Color")) SettleChannels(h, array, *width, *height, *blockBits);
    Description d = Describe(Layout::LcdImageConverter, facts, index, *width, *height);
    d.statedFormat = h.preset;
    d.rowAlignBytes = array.elementBytes;
    const std::string stream = StreamPixels(h);
    // The blocks as the tool was set: a disagreeing array is a finding of its own (below).
    const std::string unread = Unread(h, *width, h.blockBits != 0 ? h.blockBits : *blockBits);
    if (stream.empty()) {
      AddFinding(d, ForeignProblem::UnknownFormat, s.line,
                 h.preset + ", " + std::to_string(h.bitsPerPixel) + " Bit je Pixel");
    } else if (!unread.empty()) {
      AddFinding(d, ForeignProblem::UnknownFormat, s.line, h.preset + ", " + unread);
    } else if (*blockBits == 8) {
      d.pixels = stream;
    } else if (h.bitsPerPixel == *blockBits && !WholeBlockPixels(stream).empty()) {
      d.pixels = WholeBlockPixels(stream);
    } else {
      d.pixels = stream;
      d.blockBytes = array.elementBytes;
    }
    if (h.runLength) d.compression = Compression::LcdRle;
    // "Big-endian" swaps the bytes of each block, and the text does not say it.
    if (*blockBits > 8 && !d.pixels.empty()) d.openOrder = OpenOrder::Bytes;
    if (h.blockBits != 0 && h.blockBits != *blockBits) {
      AddFinding(d, ForeignProblem::SizeMismatch, s.line,
                 "Blöcke von " + std::to_string(*blockBits) + " statt " + std::to_string(h.blockBits) + " Bit");
    }
    if (array.declaredCount >= 0) d.statedDataSize = array.declaredCount * array.elementBytes;
    pictures.push_back(std::move(d));
  }
}

}  // namespace bq::foreign
