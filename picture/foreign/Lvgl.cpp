// LVGL's image descriptors: v8's lv_img_dsc_t (`.header.cf = LV_IMG_CF_...`) and v9's
// lv_image_dsc_t (`.header = { .cf = LV_COLOR_FORMAT_..., .stride = ... }`, or 9.0's dotted
// fields). The descriptor names the data array, the colour format and the size.
#include <algorithm>
#include <array>
#include <span>

#include "EmbeddedImage.h"
#include "LayoutSupport.h"
#include "Layouts.h"
#include "LvglBlocks.h"
#include "PixelFormats.h"

namespace bq::foreign {

namespace {

// Which colour-depth block of a map holds a format: the one of its own depth, any (an
// index or alpha format reads alike at every depth), or, for the display's native colour,
// the deepest there is.
constexpr std::uint32_t kAnyDepth = 0;
constexpr std::uint32_t kNativeDepth = 1;

// What a colour format stores.
struct Format {
  std::string_view word;       // the format's word after the prefix, without underscores
  std::string_view pixels;     // the pixel format's name
  std::uint32_t bits = 0;      // bits per pixel of the colour rows
  std::uint32_t paletteBits = 0;  // indexed: the index width, 2^bits palette entries before the pixels
  bool alphaPlane = false;
  std::uint32_t depth = kAnyDepth;  // the LV_COLOR_DEPTH of its block, or one of the two above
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

// The bytes of the block the picture is read from, or of the whole array.
std::span<const std::uint8_t> BytesOf(const CArray& array, const CArray::Block* block) {
  const std::span<const std::uint8_t> all = array.bytes;
  if (block == nullptr || block->offset >= all.size()) return block == nullptr ? all : all.last(0);
  return all.subspan(static_cast<std::size_t>(block->offset),
                     static_cast<std::size_t>(std::min<std::uint64_t>(block->size, all.size() - block->offset)));
}

// The palette of an indexed picture: 2^bits entries of B, G, R, A at the start of its bytes
// (its block's, or the array's), the pixels after it. Entries the bytes lack are black and
// transparent. Returns the palette's bytes.
std::uint64_t ReadPalette(std::span<const std::uint8_t> bytes, std::uint32_t bits, Description& d) {
  const std::size_t entries = std::size_t{1} << bits;
  DecodeLvglPalette(bytes, entries, d.palette);
  d.palette.resize(entries, 0);
  d.dataOffset += 4 * entries;
  if (d.dataBytes >= 0) d.dataBytes = std::max<std::int64_t>(0, d.dataBytes - static_cast<std::int64_t>(4 * entries));
  return 4 * entries;
}

// Bits per pixel of the colour rows of a pixel format of the table.
std::uint32_t BitsOf(std::string_view pixels) {
  const std::optional<PixelFormat> f = FindPixelFormat(pixels);
  return f ? f->bitsPerPixel : 0;
}

// ---- Colour-depth blocks ----

// How a picture's format reads from its map: the pixel format, and the block that holds it.
struct Reading {
  std::string_view pixels;
  const CArray::Block* block = nullptr;  // nullptr: the whole array
  bool swapOpen = false;  // 16-bit colours in a block that does not settle LV_COLOR_16_SWAP
  std::string_view lacking;  // not empty: the block the map lacks ("32- oder 16-Bit-Block")
};

constexpr std::array<std::uint32_t, 2> kNativeDepths{32, 16};
constexpr std::array<std::uint32_t, 4> kAnyDepths{32, 16, 24, 8};

// The pixel format of 16-bit colours in a block of LV_COLOR_16_SWAP; "" where the table
// has none.
std::string_view SwappedPixels(std::string_view pixels) {
  if (pixels == "rgb565le") return "rgb565be";
  if (pixels == "rgb565be") return "rgb565le";
  return "";
}

// The pixel format the display's native colour takes at a block's depth; "" for none.
std::string_view NativePixels(const Format& f, const DepthBlock& b) {
  const bool alpha = f.bits == 24;  // LVGL 8's true colour with alpha, 9.0's native with alpha
  switch (b.depth) {
    case 32: return alpha ? "bgra" : "bgr0";
    case 24: return alpha ? "bgra" : "bgr24";
    case 16: return b.swapped ? SwappedPixels(f.pixels) : f.pixels;
    default: return "";
  }
}

// The block of the native colour: the deepest of 32 and 16 bits, of those whose rows fit a
// stated stride where one does.
std::optional<DepthBlock> NativeBlock(const Format& f, const CArray& array, std::uint32_t width, std::uint32_t stride) {
  if (stride != 0) {
    for (const std::uint32_t depth : kNativeDepths) {
      const std::uint32_t bits = depth == 16 ? f.bits : depth;
      if (PackedRowBytes(width, bits) > stride) continue;
      if (auto b = ChooseDepthBlock(array, std::span(&depth, 1))) return b;
    }
  }
  return ChooseDepthBlock(array, kNativeDepths);
}

std::string_view LackedBlock(std::uint32_t depth) {
  switch (depth) {
    case 8: return "8-Bit-Block";
    case 16: return "16-Bit-Block";
    case 24: return "24-Bit-Block";
    default: return "32-Bit-Block";
  }
}

// The block a map of several colour depths holds the picture in: the one of the format's
// own depth; for an index or alpha format the deepest; for the native colour the deepest of
// 32 and 16 bits, whose depth then decides the pixel format. A map without depth blocks is
// read whole.
Reading ReadingOf(const Format& f, const CArray& array, std::uint32_t width, std::uint32_t stride) {
  Reading r;
  r.pixels = f.pixels;
  if (!HasDepthBlocks(array)) return r;
  std::optional<DepthBlock> b;
  if (f.depth == kNativeDepth) {
    b = NativeBlock(f, array, width, stride);
    if (b) r.pixels = NativePixels(f, *b);
    if (!b || r.pixels.empty()) r.lacking = "32- oder 16-Bit-Block";
  } else if (f.depth == kAnyDepth) {
    b = ChooseDepthBlock(array, kAnyDepths);
  } else {
    b = ChooseDepthBlock(array, std::span(&f.depth, 1));
    if (b && b->swapped) r.pixels = SwappedPixels(f.pixels);
    if (!b || r.pixels.empty()) r.lacking = LackedBlock(f.depth);
  }
  if (!r.lacking.empty()) return r;
  if (b) {
    r.block = b->block;
    r.swapOpen = b->depth == 16 && !b->swapNamed;
  }
  return r;
}

// Applies a reading to the description; false (with its finding) when the map lacks the
// block the format needs.
bool ApplyReading(const Reading& reading, const CArray& array, std::int32_t line, Description& d) {
  if (!reading.lacking.empty()) {
    AddFinding(d, ForeignProblem::UnknownFormat, line, d.statedFormat + " ohne " + std::string(reading.lacking));
    d.pixels.clear();
    return false;
  }
  d.pixels = reading.pixels;
  if (reading.block != nullptr) {
    d.block = reading.block->condition;
    d.dataOffset = reading.block->offset;
    d.dataBytes = static_cast<std::int64_t>(BytesOf(array, reading.block).size());
  }
  return true;
}

// A data size stated as a number of bytes agrees with the picture's bytes, or, in a map of
// depth blocks, with the bytes of one of its blocks (written for one depth of them).
bool StatedSizeFits(std::uint64_t stated, std::uint64_t needed, const CArray& array) {
  if (stated == needed) return true;
  if (!HasDepthBlocks(array)) return false;
  return std::any_of(array.blocks.begin(), array.blocks.end(), [&](const CArray::Block& b) { return b.size == stated; });
}

// ---- v9 ----

constexpr std::array<Format, 24> kV9Formats{{
    {"L8", "gray", 8, 0, false, 8},       {"I1", "lvgl-i1", 1, 1, false},       {"I2", "lvgl-i2", 2, 2, false},
    {"I4", "lvgl-i4", 4, 4, false},       {"I8", "lvgl-i8", 8, 8, false},       {"A1", "lvgl-a1", 1, 0, false},
    {"A2", "lvgl-a2", 2, 0, false},       {"A4", "lvgl-a4", 4, 0, false},       {"A8", "lvgl-a8", 8, 0, false},
    {"AL88", "ya8", 16, 0, false, 8},     {"RGB565", "rgb565le", 16, 0, false, 16},
    {"RGB565SWAPPED", "rgb565be", 16, 0, false, 16},
    {"RGB565A8", "rgb565le", 16, 0, true, 16}, {"ARGB8565", "lvgl-argb8565", 24, 0, false, 16},
    {"RGB888", "bgr24", 24, 0, false, 24},  {"ARGB8888", "bgra", 32, 0, false, 32},
    {"XRGB8888", "bgr0", 32, 0, false, 32},
    {"ARGB8888PREMULTIPLIED", "lvgl-argb8888-premultiplied", 32, 0, false, 32},
    {"ARGB1555", "lvgl-argb1555", 16, 0, false}, {"ARGB4444", "lvgl-argb4444", 16, 0, false},
    {"ARGB2222", "lvgl-argb2222", 8, 0, false},
    // The names of 9.0's first releases for the same formats; the native ones as the
    // 16-bit depth has them, unless a depth block says otherwise.
    {"NATIVE", "rgb565le", 16, 0, false, kNativeDepth}, {"NATIVEWITHALPHA", "lvgl-argb8565", 24, 0, false, kNativeDepth},
    {"RGB565ASWAPPED", "rgb565be", 16, 0, false, 16},
}};

constexpr std::string_view kV9Prefix = "LV_COLOR_FORMAT_";

// LVGL 9's YUV formats, planar and packed: known by name, not read.
constexpr std::array<std::string_view, 8> kV9YuvFormats{"I420", "I422", "I444", "I400", "NV21", "NV12", "YUY2", "UYVY"};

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
constexpr std::uint32_t kV9PremultipliedFlag = 0x01;  // LV_IMAGE_FLAGS_PREMULTIPLIED
constexpr std::uint32_t kV9CompressedFlag = 0x08;     // LV_IMAGE_FLAGS_COMPRESSED

bool HasFlag(const CValue* flags, std::uint32_t flag, std::string_view word) {
  if (flags == nullptr) return false;
  if (flags->known) return (flags->number & flag) != 0;
  return flags->text.find(word) != std::string::npos;
}

bool Compressed(const CValue* flags) { return HasFlag(flags, kV9CompressedFlag, "COMPRESSED"); }
bool Premultiplied(const CValue* flags) { return HasFlag(flags, kV9PremultipliedFlag, "PREMULTIPLIED"); }

void DescribeV9(const CFacts& facts, const Descriptor& desc, std::vector<Description>& pictures) {
  Description d = Describe(Layout::LvglV9, facts, desc.array, desc.width, desc.height);
  const CArray& array = facts.arrays[static_cast<std::size_t>(desc.array)];
  d.statedFormat = desc.format.substr(kV9Prefix.size());
  if (RawFile(d, array, kV9RawFormats, desc.s->line)) {
    pictures.push_back(std::move(d));
    return;
  }
  const Format* format = FindFormat(kV9Formats, desc.format, kV9Prefix);
  if (std::find(kV9YuvFormats.begin(), kV9YuvFormats.end(), d.statedFormat) != kV9YuvFormats.end()) {
    // Known by name, not read: the refusal says so, no format is unknown.
    if (d.refusal.empty()) d.refusal = "YUV-Farbformat " + d.statedFormat + " wird hier nicht gelesen";
    pictures.push_back(std::move(d));
    return;
  }
  if (format == nullptr) {
    AddFinding(d, ForeignProblem::UnknownFormat, desc.s->line, std::string(d.statedFormat));
    pictures.push_back(std::move(d));
    return;
  }
  const CValue* flags = desc.s->Field("header.flags");
  const auto stride = StatedNumber(desc.s->Field("header.stride"));
  Reading reading = ReadingOf(*format, array, desc.width, stride.value_or(0));
  if (reading.pixels == "bgra" && Premultiplied(flags)) reading.pixels = "lvgl-argb8888-premultiplied";
  if (!ApplyReading(reading, array, desc.s->line, d)) {
    pictures.push_back(std::move(d));
    return;
  }
  d.alphaPlane = format->alphaPlane;
  const std::uint64_t rowBytes = PackedRowBytes(desc.width, BitsOf(d.pixels));
  d.stride = stride.value_or(0) != 0 ? *stride : static_cast<std::uint32_t>(std::min<std::uint64_t>(rowBytes, 0xFFFFFFFFu));
  if (d.stride < rowBytes) {
    AddFinding(d, ForeignProblem::SizeMismatch, desc.s->line,
               "Zeilenabstand " + std::to_string(d.stride) + " statt mindestens " + std::to_string(rowBytes) + " Bytes");
  }
  std::uint64_t needed = std::uint64_t{d.stride} * desc.height;
  if (format->alphaPlane) needed += std::uint64_t{d.stride / 2} * desc.height;
  const std::span<const std::uint8_t> bytes = BytesOf(array, reading.block);
  if (Compressed(flags)) {
    // The data begins with its method: 1 run-length, 2 LZ4.
    std::uint32_t method = 0;
    for (std::size_t i = std::min<std::size_t>(bytes.size(), 4); i-- > 0;) method = method << 8 | bytes[i];
    if (method == 1) {
      d.compression = Compression::LvglRle;
    } else if (method == 2) {
      d.compression = Compression::LvglLz4;
    } else {
      AddFinding(d, ForeignProblem::UnknownFormat, desc.s->line, "Kompression " + std::to_string(method));
      d.pixels.clear();
    }
  } else if (format->paletteBits != 0) {
    needed += ReadPalette(bytes, format->paletteBits, d);
  }
  // `.data_size = sizeof(logo_map)` says nothing beyond the array; a number does.
  const CValue* dataSize = desc.s->Field("data_size");
  if (dataSize != nullptr && dataSize->known && !StartsWith(dataSize->text, "sizeof")) {
    d.statedDataSize = dataSize->number;
    if (d.compression == Compression::None && !StatedSizeFits(static_cast<std::uint64_t>(dataSize->number), needed, array)) {
      AddFinding(d, ForeignProblem::SizeMismatch, dataSize->line,
                 std::to_string(dataSize->number) + " statt " + std::to_string(needed) + " Bytes");
    }
  }
  pictures.push_back(std::move(d));
}

// ---- v8 ----

constexpr std::array<Format, 12> kV8Formats{{
    {"TRUECOLOR", "rgb565le", 16, 0, false, kNativeDepth},
    {"TRUECOLORCHROMAKEYED", "rgb565le", 16, 0, false, kNativeDepth},
    {"TRUECOLORALPHA", "lvgl-argb8565", 24, 0, false, kNativeDepth},
    {"INDEXED1BIT", "lvgl-i1", 1, 1, false},            {"INDEXED2BIT", "lvgl-i2", 2, 2, false},
    {"INDEXED4BIT", "lvgl-i4", 4, 4, false},            {"INDEXED8BIT", "lvgl-i8", 8, 8, false},
    {"ALPHA1BIT", "lvgl-a1", 1, 0, false},              {"ALPHA2BIT", "lvgl-a2", 2, 0, false},
    {"ALPHA4BIT", "lvgl-a4", 4, 0, false},              {"ALPHA8BIT", "lvgl-a8", 8, 0, false},
    {"RGB565A8", "rgb565le", 16, 0, true, 16},
}};

constexpr std::string_view kV8Prefix = "LV_IMG_CF_";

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
  const Reading reading = ReadingOf(*format, array, desc.width, 0);
  if (!ApplyReading(reading, array, desc.s->line, d)) {
    pictures.push_back(std::move(d));
    return;
  }
  d.alphaPlane = format->alphaPlane;
  std::uint64_t needed = PackedRowBytes(desc.width, BitsOf(d.pixels)) * desc.height;
  if (format->alphaPlane) needed += std::uint64_t{desc.width} * desc.height;
  if (format->paletteBits != 0) needed += ReadPalette(BytesOf(array, reading.block), format->paletteBits, d);
  // 16-bit colours where no block settles LV_COLOR_16_SWAP: the byte order is left open.
  const bool sixteenBits = d.pixels == "rgb565le" && !format->alphaPlane;
  if (sixteenBits && (reading.block == nullptr || reading.swapOpen)) d.openOrder = OpenOrder::Bytes;
  // `.data_size = 15 * LV_COLOR_SIZE / 8` states the pixel count; a number states the bytes.
  const CValue* dataSize = desc.s->Field("data_size");
  if (dataSize != nullptr && dataSize->known) {
    d.statedDataSize = dataSize->number;
    if (!StatedSizeFits(static_cast<std::uint64_t>(dataSize->number), needed, array)) {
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
