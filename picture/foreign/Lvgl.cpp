// LVGL's image descriptors: v8's lv_img_dsc_t (`.header.cf = LV_IMG_CF_...`) and v9's
// lv_image_dsc_t (`.header = { .cf = LV_COLOR_FORMAT_..., .stride = ... }`, or 9.0's dotted
// fields). The descriptor names the data array, the colour format and the size.
#include <algorithm>
#include <array>
#include <span>

#include "EmbeddedImage.h"
#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

// What a colour format stores.
struct Format {
  std::string_view word;       // the format's word after the prefix, without underscores
  std::string_view pixels;     // the pixel format's name
  std::uint32_t bits = 0;      // bits per pixel of the colour rows
  std::uint32_t paletteBits = 0;  // indexed: the index width, 2^bits palette entries before the pixels
  bool alphaPlane = false;
};

// The descriptor of one picture, as both versions state it.
struct Descriptor {
  const CStruct* s = nullptr;
  std::string format;         // the colour format as written
  std::uint32_t width = 0, height = 0;
  std::int32_t array = -1;
};

// The descriptor of `s` when it names an array of the file and states a size; the format
// word is the text after `prefix`.
std::optional<Descriptor> ReadDescriptor(const CFacts& facts, const CStruct& s, std::string_view prefix) {
  const CValue* cf = s.Field("header.cf");
  const CValue* data = s.Field("data");
  const auto w = StatedNumber(s.Field("header.w"));
  const auto h = StatedNumber(s.Field("header.h"));
  if (cf == nullptr || data == nullptr || !w || !h || !StartsWith(cf->text, prefix)) return std::nullopt;
  Descriptor d;
  d.s = &s;
  d.format = cf->text;
  d.width = *w;
  d.height = *h;
  // `.data = logo_map` or `.data = (const uint8_t *) logo_map`: the last word names the array.
  const std::size_t blank = data->text.find_last_of(" )");
  const std::string_view name = blank == std::string::npos ? std::string_view(data->text) : std::string_view(data->text).substr(blank + 1);
  d.array = facts.ArrayIndex(name);
  if (d.array < 0) return std::nullopt;
  return d;
}

const Format* FindFormat(std::span<const Format> formats, std::string_view text, std::string_view prefix) {
  std::string word;
  for (char c : text.substr(prefix.size())) {
    if (c != '_') word.push_back(c);
  }
  for (const Format& f : formats) {
    if (f.word == word) return &f;
  }
  return nullptr;
}

}  // namespace

void DecodeLvglPalette(std::span<const std::uint8_t> bytes, std::size_t entries, std::vector<std::uint32_t>& palette) {
  static const PixelFormat kEntry = *FindPixelFormat("bgra");
  DecodeColours(bytes, kEntry, entries, palette);
}

namespace {

// The palette of an indexed picture: 2^bits entries of B, G, R, A at the start of the data.
// Entries the array lacks are black and transparent.
void ReadPalette(const CArray& array, std::uint32_t bits, Description& d) {
  const std::size_t entries = std::size_t{1} << bits;
  DecodeLvglPalette(array.bytes, entries, d.palette);
  d.palette.resize(entries, 0);
  d.dataOffset = 4 * entries;
}

// ---- v9 ----

constexpr std::array<Format, 20> kV9Formats{{
    {"L8", "gray", 8, 0, false},          {"I1", "lvgl-i1", 1, 1, false},       {"I2", "lvgl-i2", 2, 2, false},
    {"I4", "lvgl-i4", 4, 4, false},       {"I8", "lvgl-i8", 8, 8, false},       {"A1", "lvgl-a1", 1, 0, false},
    {"A2", "lvgl-a2", 2, 0, false},       {"A4", "lvgl-a4", 4, 0, false},       {"A8", "lvgl-a8", 8, 0, false},
    {"AL88", "ya8", 16, 0, false},        {"RGB565", "rgb565le", 16, 0, false}, {"RGB565SWAPPED", "rgb565be", 16, 0, false},
    {"RGB565A8", "rgb565le", 16, 0, true}, {"ARGB8565", "lvgl-argb8565", 24, 0, false}, {"RGB888", "bgr24", 24, 0, false},
    {"ARGB8888", "bgra", 32, 0, false},   {"XRGB8888", "bgr0", 32, 0, false},
    // The names of 9.0's first releases for the same formats.
    {"NATIVE", "rgb565le", 16, 0, false}, {"NATIVEWITHALPHA", "lvgl-argb8565", 24, 0, false},
    {"RGB565ASWAPPED", "rgb565be", 16, 0, false},
}};

constexpr std::string_view kV9Prefix = "LV_COLOR_FORMAT_";

// The raw formats: the data is a whole picture file (PNG, JPEG, ...) that a decoder reads.
constexpr std::array<std::string_view, 2> kV9RawFormats{"RAW", "RAW_ALPHA"};
constexpr std::array<std::string_view, 3> kV8RawFormats{"CF_RAW", "CF_RAW_ALPHA", "CF_RAW_CHROMA_KEYED"};

// A raw format described as the file its data holds; true when the stated format is a raw
// one (a file of no kind known here is then an unknown format).
template <std::size_t N>
bool RawFile(Description& d, const CArray& array, const std::array<std::string_view, N>& rawFormats, std::int32_t line) {
  if (std::find(rawFormats.begin(), rawFormats.end(), d.statedFormat) == rawFormats.end()) return false;
  const std::string stated = d.statedFormat;
  if (!DescribeImageFile(array.bytes, d)) AddFinding(d, ForeignProblem::UnknownFormat, line, stated);
  return true;
}
constexpr std::uint32_t kV9CompressedFlag = 0x08;  // LV_IMAGE_FLAGS_COMPRESSED

bool Compressed(const CValue* flags) {
  if (flags == nullptr) return false;
  if (flags->known) return (flags->number & kV9CompressedFlag) != 0;
  return flags->text.find("COMPRESSED") != std::string::npos;
}

void DescribeV9(const CFacts& facts, const Descriptor& desc, std::vector<Description>& pictures) {
  Description d = Describe(Layout::LvglV9, facts, desc.array, desc.width, desc.height);
  const CArray& array = facts.arrays[static_cast<std::size_t>(desc.array)];
  d.statedFormat = desc.format.substr(kV9Prefix.size());
  if (RawFile(d, array, kV9RawFormats, desc.s->line)) {
    pictures.push_back(std::move(d));
    return;
  }
  const Format* format = FindFormat(kV9Formats, desc.format, kV9Prefix);
  if (format == nullptr) {
    AddFinding(d, ForeignProblem::UnknownFormat, desc.s->line, std::string(d.statedFormat));
    pictures.push_back(std::move(d));
    return;
  }
  d.pixels = format->pixels;
  d.alphaPlane = format->alphaPlane;
  const std::uint64_t rowBytes = PackedRowBytes(desc.width, format->bits);
  const auto stride = StatedNumber(desc.s->Field("header.stride"));
  d.stride = stride.value_or(0) != 0 ? *stride : static_cast<std::uint32_t>(std::min<std::uint64_t>(rowBytes, 0xFFFFFFFFu));
  if (d.stride < rowBytes) {
    AddFinding(d, ForeignProblem::SizeMismatch, desc.s->line,
               "Zeilenabstand " + std::to_string(d.stride) + " statt mindestens " + std::to_string(rowBytes) + " Bytes");
  }
  std::uint64_t needed = std::uint64_t{d.stride} * desc.height;
  if (format->alphaPlane) needed += std::uint64_t{d.stride / 2} * desc.height;
  if (Compressed(desc.s->Field("header.flags"))) {
    // The data begins with its method: 1 run-length, 2 LZ4.
    std::uint32_t method = 0;
    for (std::size_t i = std::min<std::size_t>(array.bytes.size(), 4); i-- > 0;) method = method << 8 | array.bytes[i];
    if (method == 1) {
      d.compression = Compression::LvglRle;
    } else if (method == 2) {
      d.compression = Compression::LvglLz4;
    } else {
      AddFinding(d, ForeignProblem::UnknownFormat, desc.s->line, "Kompression " + std::to_string(method));
      d.pixels.clear();
    }
  } else if (format->paletteBits != 0) {
    ReadPalette(array, format->paletteBits, d);
    needed += d.dataOffset;
  }
  // `.data_size = sizeof(logo_map)` says nothing beyond the array; a number does.
  const CValue* dataSize = desc.s->Field("data_size");
  if (dataSize != nullptr && dataSize->known && !StartsWith(dataSize->text, "sizeof")) {
    d.statedDataSize = dataSize->number;
    if (d.compression == Compression::None && static_cast<std::uint64_t>(dataSize->number) != needed) {
      AddFinding(d, ForeignProblem::SizeMismatch, dataSize->line,
                 std::to_string(dataSize->number) + " statt " + std::to_string(needed) + " Bytes");
    }
  }
  pictures.push_back(std::move(d));
}

// ---- v8 ----

constexpr std::array<Format, 12> kV8Formats{{
    {"TRUECOLOR", "rgb565le", 16, 0, false},          {"TRUECOLORCHROMAKEYED", "rgb565le", 16, 0, false},
    {"TRUECOLORALPHA", "lvgl-argb8565", 24, 0, false}, {"INDEXED1BIT", "lvgl-i1", 1, 1, false},
    {"INDEXED2BIT", "lvgl-i2", 2, 2, false},           {"INDEXED4BIT", "lvgl-i4", 4, 4, false},
    {"INDEXED8BIT", "lvgl-i8", 8, 8, false},           {"ALPHA1BIT", "lvgl-a1", 1, 0, false},
    {"ALPHA2BIT", "lvgl-a2", 2, 0, false},             {"ALPHA4BIT", "lvgl-a4", 4, 0, false},
    {"ALPHA8BIT", "lvgl-a8", 8, 0, false},             {"RGB565A8", "rgb565le", 16, 0, true},
}};

constexpr std::string_view kV8Prefix = "LV_IMG_CF_";

// The #if block of the 16-bit colour depth without swapped bytes, which true-colour
// pictures keep beside the other depths.
const CArray::Block* SixteenBitBlock(const CArray& array) {
  for (const CArray::Block& b : array.blocks) {
    const std::string c = WithoutBlanks(b.condition);
    if (c.find("LV_COLOR_DEPTH==16") != std::string::npos && c.find("LV_COLOR_16_SWAP==0") != std::string::npos) return &b;
  }
  return nullptr;
}

void DescribeV8(const CFacts& facts, const Descriptor& desc, std::vector<Description>& pictures) {
  Description d = Describe(Layout::LvglV8, facts, desc.array, desc.width, desc.height);
  const CArray& array = facts.arrays[static_cast<std::size_t>(desc.array)];
  d.statedFormat = desc.format.substr(kV8Prefix.size() - 3);  // "CF_TRUE_COLOR"
  if (RawFile(d, array, kV8RawFormats, desc.s->line)) {
    pictures.push_back(std::move(d));
    return;
  }
  const Format* format = FindFormat(kV8Formats, desc.format, kV8Prefix);
  if (format == nullptr) {
    AddFinding(d, ForeignProblem::UnknownFormat, desc.s->line, d.statedFormat);
    pictures.push_back(std::move(d));
    return;
  }
  d.pixels = format->pixels;
  d.alphaPlane = format->alphaPlane;
  if (format->pixels == "png") {
    pictures.push_back(std::move(d));
    return;
  }
  std::uint64_t needed = PackedRowBytes(desc.width, format->bits) * desc.height;
  if (format->alphaPlane) needed += std::uint64_t{desc.width} * desc.height;
  if (format->paletteBits != 0) {
    ReadPalette(array, format->paletteBits, d);
    needed += d.dataOffset;
  }
  if (!array.blocks.empty() && format->bits >= 16) {
    const CArray::Block* block = SixteenBitBlock(array);
    if (block == nullptr) {
      AddFinding(d, ForeignProblem::UnknownFormat, desc.s->line, d.statedFormat + " ohne 16-Bit-Block");
      d.pixels.clear();
      pictures.push_back(std::move(d));
      return;
    }
    d.dataOffset = block->offset;
    d.dataBytes = static_cast<std::int64_t>(block->size);
  } else if (format->bits == 16 && !format->alphaPlane) {
    d.openOrder = OpenOrder::Bytes;  // 16-bit data without the block that settles LV_COLOR_16_SWAP
  }
  // `.data_size = 15 * LV_COLOR_SIZE / 8` states the pixel count; a number states the bytes.
  const CValue* dataSize = desc.s->Field("data_size");
  if (dataSize != nullptr && dataSize->known) {
    d.statedDataSize = dataSize->number;
    if (static_cast<std::uint64_t>(dataSize->number) != needed) {
      AddFinding(d, ForeignProblem::SizeMismatch, dataSize->line,
                 std::to_string(dataSize->number) + " statt " + std::to_string(needed) + " Bytes");
    }
  } else if (dataSize != nullptr) {
    const auto pixels = LeadingNumber(dataSize->text);
    if (pixels && *pixels != std::uint64_t{desc.width} * desc.height) {
      AddFinding(d, ForeignProblem::SizeMismatch, dataSize->line,
                 std::to_string(*pixels) + " statt " + std::to_string(std::uint64_t{desc.width} * desc.height) + " Pixel");
    }
    if (pixels) d.statedDataSize = static_cast<std::int64_t>(needed);
  }
  pictures.push_back(std::move(d));
}

}  // namespace

void RecogniseLvglV9(const CFacts& facts, std::vector<Description>& pictures) {
  for (const CStruct& s : facts.structs) {
    if (const auto desc = ReadDescriptor(facts, s, kV9Prefix)) DescribeV9(facts, *desc, pictures);
  }
}

void RecogniseLvglV8(const CFacts& facts, std::vector<Description>& pictures) {
  for (const CStruct& s : facts.structs) {
    if (const auto desc = ReadDescriptor(facts, s, kV8Prefix)) DescribeV8(facts, *desc, pictures);
  }
}

}  // namespace bq::foreign
