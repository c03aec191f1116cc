#include "WriteLvgl.h"

#include <lz4.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "CText.h"
#include "Quantize.h"

namespace bq::foreign {

enum class LvglKind : std::uint8_t {
  Rgb565,
  Rgb565Swapped,
  Rgb888,
  Xrgb8888,
  Argb8888,
  L8,
  Al88,
  Alpha,
  Indexed,
  Rgb565A8,
  Argb8565
};

struct LvglV9Writer::Format {
  std::string_view name;   // LVGL's name, as LV_COLOR_FORMAT_ takes it
  std::string_view table;  // the pixel format table's name for the same bytes, "" for none
  LvglKind kind;
  std::uint32_t bits;  // bits per pixel of the rows
  bool alpha;          // keeps transparency
};

namespace {

using Kind = LvglKind;
using Format = LvglV9Writer::Format;

constexpr std::array<Format, 17> kFormats{{
    {"RGB565", "rgb565le", Kind::Rgb565, 16, false},
    {"RGB565_SWAPPED", "rgb565be", Kind::Rgb565Swapped, 16, false},
    {"RGB888", "bgr24", Kind::Rgb888, 24, false},
    {"XRGB8888", "bgr0", Kind::Xrgb8888, 32, false},
    {"ARGB8888", "bgra", Kind::Argb8888, 32, true},
    {"L8", "gray", Kind::L8, 8, false},
    {"AL88", "ya8", Kind::Al88, 16, true},
    {"A1", "lvgl-a1", Kind::Alpha, 1, true},
    {"A2", "lvgl-a2", Kind::Alpha, 2, true},
    {"A4", "lvgl-a4", Kind::Alpha, 4, true},
    {"A8", "lvgl-a8", Kind::Alpha, 8, true},
    {"I1", "lvgl-i1", Kind::Indexed, 1, true},
    {"I2", "lvgl-i2", Kind::Indexed, 2, true},
    {"I4", "lvgl-i4", Kind::Indexed, 4, true},
    {"I8", "lvgl-i8", Kind::Indexed, 8, true},
    {"RGB565A8", "", Kind::Rgb565A8, 16, true},
    {"ARGB8565", "lvgl-argb8565", Kind::Argb8565, 24, true},
}};

constexpr std::array<std::string_view, kFormats.size()> kNames = [] {
  std::array<std::string_view, kFormats.size()> names{};
  for (std::size_t i = 0; i < kFormats.size(); ++i) names[i] = kFormats[i].name;
  return names;
}();

const Format* FindFormat(std::string_view name) {
  for (const Format& f : kFormats) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

constexpr std::uint32_t kMethodRle = 1;
constexpr std::uint32_t kMethodLz4 = 2;
// An index-table entry that LVGL's converter writes for palette places no colour takes.
constexpr std::uint32_t kUnusedEntry = 0x00FFFFFFu;

constexpr std::uint32_t ChannelOf(std::uint32_t argb, int shift) { return argb >> shift & 0xFFu; }

// The converter's colour over the background: (c * a + b * (255 - a)) >> 8 per channel.
std::uint32_t Blend(std::uint32_t argb, std::uint32_t background) {
  const std::uint32_t a = argb >> 24;
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    out |= ((ChannelOf(argb, shift) * a + ChannelOf(background, shift) * (255 - a)) >> 8) << shift;
  }
  return out;
}

std::uint32_t Rgb565(std::uint32_t argb) {
  return (ChannelOf(argb, 16) >> 3) << 11 | (ChannelOf(argb, 8) >> 2) << 5 | ChannelOf(argb, 0) >> 3;
}

// The colour the reader shows for an RGB565 word: each channel shifted back.
std::uint32_t Shown565(std::uint32_t word, std::uint32_t alpha) {
  return alpha << 24 | ((word >> 11) << 3) << 16 | ((word >> 5 & 0x3Fu) << 2) << 8 | (word & 0x1Fu) << 3;
}

double SrgbToLinear(double x) { return x < 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double y) { return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055; }

const std::array<double, 256>& LinearLevels() {
  static const std::array<double, 256> levels = [] {
    std::array<double, 256> l{};
    for (std::size_t v = 0; v < l.size(); ++v) l[v] = SrgbToLinear(static_cast<double>(v) / 255.0);
    return l;
  }();
  return levels;
}


void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Equal pixels from data[at] on, at most 127.
std::size_t RepeatCount(std::span<const std::uint8_t> data, std::size_t at, std::size_t blk) {
  std::size_t count = 0;
  for (std::size_t i = at; i + blk <= data.size() && count < 127; i += blk, ++count) {
    if (!std::equal(data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + blk),
                    data.begin() + static_cast<std::ptrdiff_t>(at))) {
      break;
    }
  }
  return count;
}

// The converter's count of literal pixels from data[at] on: up to a pixel that repeats
// more than `threshold` times, at most 127; repeats shorter than that are taken in.
std::size_t LiteralCount(std::span<const std::uint8_t> data, std::size_t at, std::size_t blk, std::size_t threshold) {
  std::size_t before = at;  // the pixel the ones after it are held against
  std::size_t literal = 0, repeats = 0;
  for (std::size_t i = at;;) {
    const bool same =
        std::equal(data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + blk),
                   data.begin() + static_cast<std::ptrdiff_t>(before));
    if (same) {
      if (++repeats > threshold) break;
    } else {
      before = i;
      literal += 1 + repeats;
      repeats = 0;
      if (literal >= 127) return 127;
    }
    i += blk;
    // At the end the run too short for a code of its own joins the literal stretch, which
    // still holds at most 127 pixels: a count beyond it would set the control byte's run bit.
    if (i >= data.size()) return std::min<std::size_t>(literal + repeats, 127);
  }
  return literal;
}

// Text gathered in blocks and handed on when a block is full.
class Blocks {
 public:
  explicit Blocks(const std::function<void(std::string_view)>& out) : out_(out) { text_.reserve(kBlock + 256); }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() { Flush(); }
  Blocks& operator<<(std::string_view part) {
    text_.append(part);
    if (text_.size() >= kBlock) Flush();
    return *this;
  }
  Blocks& operator<<(std::uint64_t number) { return *this << std::string_view(std::to_string(number)); }
  // The converter's lines of bytes: a line of `perLine` bytes "0xhh," after four blanks,
  // each line begun with a line break, a line break at the end. Written a line at a time
  // straight into the block.
  void Bytes(std::span<const std::uint8_t> bytes, std::size_t perLine) {
    static constexpr char kDigits[] = "0123456789abcdef";
    perLine = std::max<std::size_t>(perLine, 1);
    for (std::size_t at = 0; at < bytes.size(); at += perLine) {
      const std::size_t count = std::min(perLine, bytes.size() - at);
      const std::size_t before = text_.size();
      text_.resize(before + 5 + 5 * count);
      char* out = text_.data() + before;
      std::memcpy(out, "\n    ", 5);
      out += 5;
      for (const std::uint8_t b : bytes.subspan(at, count)) {
        out[0] = '0';
        out[1] = 'x';
        out[2] = kDigits[b >> 4];
        out[3] = kDigits[b & 0xFu];
        out[4] = ',';
        out += 5;
      }
      if (text_.size() >= kBlock) Flush();
    }
    *this << "\n";
  }
  void Flush() {
    if (!text_.empty()) out_(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  const std::function<void(std::string_view)>& out_;
  std::string text_;
};

std::string Upper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

std::span<const std::string_view> LvglV9FormatNames() { return kNames; }

std::optional<std::string_view> LvglV9FormatFor(std::string_view given) {
  if (given == "pal8") given = "lvgl-i8";
  for (const Format& f : kFormats) {
    if (f.name == given || (!f.table.empty() && f.table == given)) return f.name;
  }
  return std::nullopt;
}

std::uint32_t LvglGrey(std::uint32_t argb, bool exactGreys) {
  const std::array<double, 256>& linear = LinearLevels();
  const double luma =
      0.2126 * linear[ChannelOf(argb, 16)] + 0.7152 * linear[ChannelOf(argb, 8)] + 0.0722 * linear[ChannelOf(argb, 0)];
  // The arithmetic's last bits put some greys just below their level; a millionth of a
  // level lifts them back, and any colour that close below a level is that level but for them.
  const double level = LinearToSrgb(luma) * 255 + (exactGreys ? 1e-6 : 0.0);
  return static_cast<std::uint32_t>(std::clamp(level, 0.0, 255.0));
}

void LvglRleCompress(std::span<const std::uint8_t> data, std::uint32_t pixelBytes, std::vector<std::uint8_t>& out) {
  constexpr std::size_t kThreshold = 16;  // runs shorter than this go into literals
  const std::size_t blk = std::max<std::uint32_t>(1, pixelBytes);
  std::size_t at = 0;
  while (at + blk <= data.size()) {
    const std::size_t repeats = RepeatCount(data, at, blk);
    if (repeats < kThreshold) {
      const std::size_t literal = LiteralCount(data, at, blk, kThreshold);
      out.push_back(static_cast<std::uint8_t>(0x80u | literal));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + literal * blk));
      at += literal * blk;
    } else {
      out.push_back(static_cast<std::uint8_t>(repeats));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + blk));
      at += repeats * blk;
    }
  }
}

LvglV9Refusal LvglV9Writer::Prepare(const ArgbPixels& picture, const LvglV9Options& options,
                                    std::uint64_t& transparent) {
  options_ = options;
  format_ = FindFormat(options.format);
  if (format_ == nullptr) format_ = &kFormats.front();
  options_.format = format_->name;
  width_ = picture.width;
  height_ = picture.height;
  raw_.clear();
  compressed_.clear();
  shown_.clear();
  transparent = static_cast<std::uint64_t>(std::count_if(picture.argb.begin(), picture.argb.end(),
                                                         [](std::uint32_t p) { return p >> 24 < 0x80; }));
  const std::uint64_t rowBytes = (std::uint64_t{width_} * format_->bits + 7) / 8;
  const std::uint64_t align = std::max<std::uint32_t>(1, options.align);
  const std::uint64_t stride = (rowBytes + align - 1) / align * align;
  if (width_ > kLvglV9MostSide || height_ > kLvglV9MostSide || stride > kLvglV9MostSide) {
    return LvglV9Refusal::SideTooLarge;
  }
  stride_ = static_cast<std::uint32_t>(stride);
  const std::uint64_t paletteBytes = format_->kind == Kind::Indexed ? (std::uint64_t{4} << format_->bits) : 0;
  const std::uint64_t planeBytes = format_->kind == Kind::Rgb565A8 ? stride / 2 * height_ : 0;
  // Rows padded far beyond their pixels could ask for gigabytes; no reader takes an array
  // beyond kMaxElementBytes.
  if (paletteBytes + stride * height_ + planeBytes > kMaxElementBytes) return LvglV9Refusal::SideTooLarge;
  if (!format_->alpha && transparent != 0 && !options.background) return LvglV9Refusal::Transparent;
  if (options.background) {
    // Every pixel over the background, opaque: the converter's blend, opaque pixels as they are.
    prepared_.resize(picture.argb.size());
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
      const std::uint32_t p = picture.argb[i];
      prepared_[i] = p >> 24 == 0xFF ? p : Blend(p, *options.background);
    }
    return LayOut(ArgbPixels{width_, height_, prepared_});
  }
  return LayOut(picture);
}

// The formats of 5-6-5 colour cut each channel as the converter does; a dither asked for
// brings the colours to those levels first, so that the cut keeps them. Alpha stays as given.
ArgbPixels LvglV9Writer::DitheredColours(const ArgbPixels& picture) {
  const bool rgb565 = format_->kind == Kind::Rgb565 || format_->kind == Kind::Rgb565Swapped ||
                      format_->kind == Kind::Rgb565A8 || format_->kind == Kind::Argb8565;
  if (!rgb565 || options_.dither == Dither::None) return picture;
  dither565_.Write(picture, *FindPixelFormat("rgb565le"), options_.dither);
  const std::span<const std::uint32_t> levels = dither565_.Shown();
  dithered_.resize(picture.argb.size());
  for (std::size_t i = 0; i < dithered_.size(); ++i) {
    dithered_[i] = (picture.argb[i] & 0xFF000000u) | (levels[i] & 0x00FFFFFFu);
  }
  return ArgbPixels{picture.width, picture.height, dithered_};
}

LvglV9Refusal LvglV9Writer::LayOut(const ArgbPixels& given) {
  const ArgbPixels picture = DitheredColours(given);
  const std::size_t count = std::size_t{width_} * height_;

  const std::size_t paletteBytes = format_->kind == Kind::Indexed ? (std::size_t{4} << format_->bits) : 0;
  const std::size_t planeStride = stride_ / 2;
  const bool alphaPlane = format_->kind == Kind::Rgb565A8;
  raw_.assign(paletteBytes + std::size_t{stride_} * height_ + (alphaPlane ? planeStride * height_ : 0), 0);
  shown_.resize(count);
  if (format_->kind == Kind::Indexed) {
    PackReduced(reduction_.ToPalette(picture, std::size_t{1} << format_->bits, options_.dither), format_->bits);
    return Compress();
  }
  // Alpha levels cut as the converter cuts them, unless a dither is asked for.
  if (format_->kind == Kind::Alpha && options_.dither != Dither::None) {
    PackReduced(reduction_.ToLevels(picture, format_->bits, LevelsOf::Alpha, options_.dither), format_->bits);
    return Compress();
  }
  // A format without alpha takes pixels of half opacity and more as opaque.
  const auto opaque = [](std::uint32_t argb) { return argb | 0xFF000000u; };
  const std::uint32_t bits = format_->bits;
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::uint8_t* row = raw_.data() + std::size_t{y} * stride_;
    const std::uint32_t* source = picture.argb.data() + std::size_t{y} * width_;
    std::uint32_t* shown = shown_.data() + std::size_t{y} * width_;
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::uint32_t argb = source[x];
      const std::uint32_t a = argb >> 24;
      switch (format_->kind) {
        case Kind::Rgb565:
        case Kind::Rgb565Swapped: {
          const std::uint32_t word = Rgb565(opaque(argb));
          const bool swapped = format_->kind == Kind::Rgb565Swapped;
          row[2 * x] = static_cast<std::uint8_t>(swapped ? word >> 8 : word);
          row[2 * x + 1] = static_cast<std::uint8_t>(swapped ? word : word >> 8);
          shown[x] = Shown565(word, 0xFF);
          break;
        }
        case Kind::Rgb888:
        case Kind::Xrgb8888:
        case Kind::Argb8888: {
          const std::uint32_t c = format_->kind == Kind::Argb8888 ? argb : opaque(argb);
          std::uint8_t* p = row + std::size_t{x} * (bits / 8);
          p[0] = static_cast<std::uint8_t>(c);
          p[1] = static_cast<std::uint8_t>(c >> 8);
          p[2] = static_cast<std::uint8_t>(c >> 16);
          if (bits == 32) p[3] = static_cast<std::uint8_t>(c >> 24);
          shown[x] = c;
          break;
        }
        case Kind::L8: {
          const std::uint32_t grey = LvglGrey(opaque(argb), true);
          row[x] = static_cast<std::uint8_t>(grey);
          shown[x] = 0xFF000000u | grey * 0x010101u;
          break;
        }
        case Kind::Al88: {
          const std::uint32_t grey = LvglGrey(argb, false);
          row[2 * x] = static_cast<std::uint8_t>(grey);
          row[2 * x + 1] = static_cast<std::uint8_t>(a);
          shown[x] = a << 24 | grey * 0x010101u;
          break;
        }
        case Kind::Alpha: {
          const std::uint32_t level = a >> (8 - bits);
          const std::uint64_t at = std::uint64_t{x} * bits;
          row[at / 8] |= static_cast<std::uint8_t>(level << (8 - bits - at % 8));
          shown[x] = Widen(level, bits) << 24;
          break;
        }
        case Kind::Rgb565A8: {
          const std::uint32_t word = Rgb565(argb);
          row[2 * x] = static_cast<std::uint8_t>(word);
          row[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
          raw_[std::size_t{stride_} * height_ + std::size_t{y} * planeStride + x] = static_cast<std::uint8_t>(a);
          shown[x] = Shown565(word, a);
          break;
        }
        case Kind::Argb8565: {
          const std::uint32_t word = Rgb565(argb);
          row[3 * x] = static_cast<std::uint8_t>(word);
          row[3 * x + 1] = static_cast<std::uint8_t>(word >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(a);
          shown[x] = Shown565(word, a);
          break;
        }
        case Kind::Indexed: break;
      }
    }
  }
  return Compress();
}

// The palette (indexed formats) and the packed indexes, the first pixel in the highest bits.
void LvglV9Writer::PackReduced(const Reduced& reduced, std::uint32_t bits) {
  const bool indexed = format_->kind == Kind::Indexed;
  const std::size_t paletteBytes = indexed ? std::size_t{4} << bits : 0;
  // The palette first, each entry B, G, R, A: the little-endian word of 0xAARRGGBB.
  for (std::size_t i = 0; indexed && i < std::size_t{1} << bits; ++i) {
    const std::uint32_t c = i < reduced.palette.size() ? reduced.palette[i] : kUnusedEntry;
    for (std::size_t b = 0; b < 4; ++b) raw_[4 * i + b] = static_cast<std::uint8_t>(c >> (8 * b));
  }
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::uint8_t* row = raw_.data() + paletteBytes + std::size_t{y} * stride_;
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::size_t i = std::size_t{y} * width_ + x;
      const std::uint32_t index = reduced.indexes[i];
      const std::uint64_t at = std::uint64_t{x} * bits;
      row[at / 8] |= static_cast<std::uint8_t>(index << (8 - bits - at % 8));
      shown_[i] = reduced.palette[index];
    }
  }
}

LvglV9Refusal LvglV9Writer::Compress() {
  if (options_.compression != Compression::LvglRle && options_.compression != Compression::LvglLz4) {
    return LvglV9Refusal::None;
  }
  const bool rle = options_.compression == Compression::LvglRle;
  compressed_.clear();
  Append32(compressed_, rle ? kMethodRle : kMethodLz4);
  Append32(compressed_, 0);  // the compressed length, once known
  Append32(compressed_, static_cast<std::uint32_t>(raw_.size()));
  if (rle) {
    // The run-length code works on whole pixels: the data padded with zero bytes.
    const std::uint32_t blk = (format_->bits + 7) / 8;
    const std::size_t padded = (raw_.size() + blk - 1) / blk * blk;
    const std::size_t rawSize = raw_.size();
    raw_.resize(padded, 0);
    LvglRleCompress(raw_, blk, compressed_);
    raw_.resize(rawSize);
  } else {
    // One block of a fresh stream, as the converter's LZ4 binding makes it: its matches
    // differ from those of LZ4_compress_default.
    lz4State_.resize((sizeof(LZ4_stream_t) + 7) / 8);
    LZ4_stream_t* stream = LZ4_initStream(lz4State_.data(), sizeof(LZ4_stream_t));
    const int bound = LZ4_compressBound(static_cast<int>(raw_.size()));
    compressed_.resize(12 + static_cast<std::size_t>(bound));
    const int made = LZ4_compress_fast_continue(stream, reinterpret_cast<const char*>(raw_.data()),
                                                reinterpret_cast<char*>(compressed_.data() + 12),
                                                static_cast<int>(raw_.size()), bound, 1);
    compressed_.resize(12 + static_cast<std::size_t>(std::max(made, 0)));
  }
  const auto length = static_cast<std::uint32_t>(compressed_.size() - 12);
  for (int i = 0; i < 4; ++i)
    compressed_[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
  // Data that does not compress grows a little, past what a reader takes for the largest.
  return compressed_.size() > kMaxElementBytes ? LvglV9Refusal::SideTooLarge : LvglV9Refusal::None;
}

void LvglV9Writer::WriteText(std::string_view name, const std::function<void(std::string_view)>& out) const {
  Blocks text(out);
  const std::string macro = "LV_ATTRIBUTE_" + Upper(name);
  text << "\n#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#elif defined(LV_LVGL_H_INCLUDE_SYSTEM)\n"
          "#include <lvgl.h>\n#elif defined(LV_BUILD_TEST)\n#include \"../lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n"
          "#endif\n\n#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n";
  text << "#ifndef " << macro << "\n#define " << macro << "\n#endif\n\n";
  text << "static const\nLV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST " << macro << "\n";
  text << "uint8_t " << name << "_map[] = {\n";
  if (!compressed_.empty()) {
    text.Bytes(compressed_, 16);
  } else {
    const std::size_t paletteBytes = format_->kind == Kind::Indexed ? (std::size_t{4} << format_->bits) : 0;
    if (paletteBytes != 0) text.Bytes(std::span<const std::uint8_t>(raw_).first(paletteBytes), 16);
    text.Bytes(std::span<const std::uint8_t>(raw_).subspan(paletteBytes), stride_);
  }
  text << "\n};\n\nconst lv_image_dsc_t " << name << " = {\n  .header = {\n    .magic = LV_IMAGE_HEADER_MAGIC,\n";
  text << "    .cf = LV_COLOR_FORMAT_" << format_->name << ",\n";
  text << "    .flags = " << (compressed_.empty() ? "0" : "0 | LV_IMAGE_FLAGS_COMPRESSED") << ",\n";
  text << "    .w = " << std::uint64_t{width_} << ",\n    .h = " << std::uint64_t{height_} << ",\n";
  text << "    .stride = " << std::uint64_t{stride_} << ",\n    .reserved_2 = 0,\n  },\n";
  text << "  .data_size = sizeof(" << name << "_map),\n  .data = " << name << "_map,\n  .reserved = NULL,\n};\n\n";
}

}  // namespace bq::foreign
