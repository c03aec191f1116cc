#include "PixelFormats.h"

#include <algorithm>
#include <array>

namespace bq::foreign {

namespace {

constexpr bool kLittle = false;
constexpr bool kBig = true;

constexpr PixelFormat Rgb(std::string_view name, std::uint8_t bits, bool bigEndian, Channel r, Channel g, Channel b,
                          Channel a = {}) {
  PixelFormat f;
  f.name = name;
  f.bitsPerPixel = bits;
  f.blockBytes = static_cast<std::uint8_t>(bits / 8);
  f.bigEndian = bigEndian;
  f.red = r;
  f.green = g;
  f.blue = b;
  f.alpha = a;
  return f;
}

// A format of one level per pixel (gray, mono, indexes, alpha), packed into bytes.
constexpr PixelFormat Level(std::string_view name, PixelKind kind, std::uint8_t bits, bool msbFirst = true,
                            bool inverted = false) {
  PixelFormat f;
  f.name = name;
  f.kind = kind;
  f.bitsPerPixel = bits;
  f.blockBytes = 1;
  f.msbFirst = msbFirst;
  f.inverted = inverted;
  f.red = Channel{0, bits};
  return f;
}

constexpr PixelFormat WithAlpha(PixelFormat f, std::uint8_t bits, bool bigEndian, Channel alpha) {
  f.bitsPerPixel = bits;
  f.blockBytes = static_cast<std::uint8_t>(bits / 8);
  f.bigEndian = bigEndian;
  f.alpha = alpha;
  return f;
}

constexpr Channel kR565{11, 5}, kG565{5, 6}, kB565{0, 5};

// `--pixels` takes the first kRawCount rows; the others are the layouts' own formats.
constexpr std::size_t kRawCount = 22;
constexpr std::array kTable{
    Rgb("rgb565le", 16, kLittle, kR565, kG565, kB565),
    Rgb("rgb565be", 16, kBig, kR565, kG565, kB565),
    Rgb("bgr565le", 16, kLittle, kB565, kG565, kR565),
    Rgb("bgr565be", 16, kBig, kB565, kG565, kR565),
    Rgb("rgb24", 24, kBig, {16, 8}, {8, 8}, {0, 8}),
    Rgb("bgr24", 24, kBig, {0, 8}, {8, 8}, {16, 8}),
    Rgb("rgba", 32, kBig, {24, 8}, {16, 8}, {8, 8}, {0, 8}),
    Rgb("bgra", 32, kBig, {8, 8}, {16, 8}, {24, 8}, {0, 8}),
    Rgb("argb", 32, kBig, {16, 8}, {8, 8}, {0, 8}, {24, 8}),
    Rgb("abgr", 32, kBig, {0, 8}, {8, 8}, {16, 8}, {24, 8}),
    Rgb("rgb0", 32, kBig, {24, 8}, {16, 8}, {8, 8}),
    Rgb("bgr0", 32, kBig, {8, 8}, {16, 8}, {24, 8}),
    Rgb("0rgb", 32, kBig, {16, 8}, {8, 8}, {0, 8}),
    Rgb("0bgr", 32, kBig, {0, 8}, {8, 8}, {16, 8}),
    Level("gray", PixelKind::Gray, 8),
    Level("monob", PixelKind::Gray, 1),
    Level("monow", PixelKind::Gray, 1, true, true),
    Rgb("rgb8", 8, kLittle, {5, 3}, {2, 3}, {0, 2}),
    Rgb("bgr8", 8, kLittle, {0, 3}, {3, 3}, {6, 2}),
    Level("monob-lsb", PixelKind::Gray, 1, false),
    Level("monow-lsb", PixelKind::Gray, 1, false, true),
    Level("mono-pages", PixelKind::Pages, 1),
    // The layouts' own formats.
    Level("lvgl-i1", PixelKind::Indexed, 1),
    Level("lvgl-i2", PixelKind::Indexed, 2),
    Level("lvgl-i4", PixelKind::Indexed, 4),
    Level("lvgl-i8", PixelKind::Indexed, 8),
    Level("lvgl-a1", PixelKind::AlphaOnly, 1),
    Level("lvgl-a2", PixelKind::AlphaOnly, 2),
    Level("lvgl-a4", PixelKind::AlphaOnly, 4),
    Level("lvgl-a8", PixelKind::AlphaOnly, 8),
    WithAlpha(Level("ya8", PixelKind::Gray, 8), 16, kLittle, {8, 8}),
    Rgb("lvgl-argb8565", 24, kLittle, kR565, kG565, kB565, {16, 8}),
    Level("gray4", PixelKind::Gray, 4),
    Level("gray2", PixelKind::Gray, 2),
    Level("pal8", PixelKind::Indexed, 8),
    // 16-bit grey levels, the most significant byte first (PNM's maxval 65535).
    WithAlpha(Level("gray16be", PixelKind::Gray, 16), 16, kBig, {}),
};
static_assert(kTable[kRawCount - 1].name == "mono-pages");

constexpr std::uint32_t Mask(std::uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// A block's value; bytes beyond the end read as 0.
std::uint32_t ReadBlock(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint32_t count, bool bigEndian) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t index = at + i;
    const std::uint32_t byte = index < bytes.size() ? bytes[static_cast<std::size_t>(index)] : 0u;
    if (bigEndian) {
      value = value << 8 | byte;
    } else {
      value |= byte << (8 * i);
    }
  }
  return value;
}

std::uint32_t Extract(std::uint32_t value, Channel c) { return value >> c.shift & Mask(c.bits); }

struct Colourer {
  const PixelFormat& f;
  std::span<const std::uint32_t> palette;

  std::uint32_t operator()(std::uint32_t value) const {
    switch (f.kind) {
      case PixelKind::Indexed:
        return value < palette.size() ? palette[value] : 0xFF000000u;
      case PixelKind::AlphaOnly:
        return LevelOf(value) << 24;
      case PixelKind::Gray:
      case PixelKind::Pages: {
        const std::uint32_t level = LevelOf(value);
        return Alpha(value) << 24 | level << 16 | level << 8 | level;
      }
      case PixelKind::Rgb:
        break;
    }
    return Alpha(value) << 24 | ColourOf(value, f.red) << 16 | ColourOf(value, f.green) << 8 | ColourOf(value, f.blue);
  }

  std::uint32_t ColourOf(std::uint32_t value, Channel c) const {
    std::uint32_t level = Extract(value, c);
    if (f.inverted) level = Mask(c.bits) - level;
    return Widen(level, c.bits);
  }

  std::uint32_t LevelOf(std::uint32_t value) const {
    std::uint32_t level = Extract(value, f.red);
    if (f.inverted) level = Mask(f.red.bits) - level;
    return Widen(level, f.red.bits);
  }
  std::uint32_t Alpha(std::uint32_t value) const {
    return f.alpha.bits == 0 ? 0xFFu : Widen(Extract(value, f.alpha), f.alpha.bits);
  }
};

void DecodePages(std::span<const std::uint8_t> bytes, const PixelFormat& f, const Description& d, DecodedPicture& out) {
  const Colourer colour{f, d.palette};
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    const std::uint64_t pageStart = std::uint64_t{y / 8} * d.width;
    for (std::uint32_t x = 0; x < d.width; ++x, ++i) {
      const std::uint32_t value = ReadBlock(bytes, pageStart + x, 1, false) >> (y % 8) & 1u;
      out.stored[i] = value;
      out.argb[i] = colour(value);
    }
  }
}

void DecodeBlocks(std::span<const std::uint8_t> bytes, const PixelFormat& f, const Description& d, DecodedPicture& out) {
  const Colourer colour{f, d.palette};
  const std::uint64_t rowBytes = RowBytes(f, d.width, d.stride, d.rowAlignBytes);
  const std::uint32_t perBlock = f.PixelsPerBlock();
  const std::uint32_t blockBits = 8u * f.blockBytes;
  const std::uint32_t pixelMask = Mask(f.bitsPerPixel);
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    std::uint64_t at = y * rowBytes;
    // A row of whole-byte pixels that lies within the bytes is read without a check per byte.
    if (perBlock == 1 && at + std::uint64_t{d.width} * f.blockBytes <= bytes.size()) {
      const std::uint8_t* p = bytes.data() + at;
      for (std::uint32_t x = 0; x < d.width; ++x, ++i, p += f.blockBytes) {
        std::uint32_t value = 0;
        if (f.bigEndian) {
          for (std::uint32_t k = 0; k < f.blockBytes; ++k) value = value << 8 | p[k];
        } else {
          for (std::uint32_t k = f.blockBytes; k-- > 0;) value = value << 8 | p[k];
        }
        value &= pixelMask;
        out.stored[i] = value;
        out.argb[i] = colour(value);
      }
      continue;
    }
    for (std::uint32_t x = 0; x < d.width; at += f.blockBytes) {
      const std::uint32_t block = ReadBlock(bytes, at, f.blockBytes, f.bigEndian);
      for (std::uint32_t k = 0; k < perBlock && x < d.width; ++k, ++x, ++i) {
        const std::uint32_t shift = f.msbFirst ? blockBits - (k + 1) * f.bitsPerPixel : k * f.bitsPerPixel;
        const std::uint32_t value = perBlock == 1 ? block & pixelMask : block >> shift & pixelMask;
        out.stored[i] = value;
        out.argb[i] = colour(value);
      }
    }
  }
}

// Pixels in one stream of bits, most significant first; each row starts at its own byte.
// A pixel of up to 32 bits lies within the five bytes from the one its first bit is in.
void DecodeBitStream(std::span<const std::uint8_t> bytes, const PixelFormat& f, const Description& d,
                     DecodedPicture& out) {
  const Colourer colour{f, d.palette};
  const std::uint64_t rowBytes = RowBytes(f, d.width, d.stride, d.rowAlignBytes);
  const std::uint32_t bits = f.bitsPerPixel;
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    std::uint64_t bit = y * rowBytes * 8;
    for (std::uint32_t x = 0; x < d.width; ++x, ++i, bit += bits) {
      std::uint64_t window = 0;
      for (std::uint64_t k = 0; k < 5; ++k) {
        const std::uint64_t at = bit / 8 + k;
        window = window << 8 | (at < bytes.size() ? bytes[static_cast<std::size_t>(at)] : 0u);
      }
      const auto value = static_cast<std::uint32_t>(window >> (40 - bit % 8 - bits) & Mask(bits));
      out.stored[i] = value;
      out.argb[i] = colour(value);
    }
  }
}

// One alpha byte per pixel after the colour plane; rows as wide as the picture, or the
// stride scaled down to one byte per pixel.
void ApplyAlphaPlane(std::span<const std::uint8_t> bytes, const PixelFormat& f, const Description& d,
                     DecodedPicture& out) {
  const std::uint64_t colourBytes = RowBytes(f, d.width, d.stride, d.rowAlignBytes) * d.height;
  const std::uint64_t rowBytes = AlphaRowBytes(f, d);
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    for (std::uint32_t x = 0; x < d.width; ++x, ++i) {
      const std::uint32_t a = ReadBlock(bytes, colourBytes + y * rowBytes + x, 1, false);
      out.stored[i] |= a << f.bitsPerPixel;
      out.argb[i] = (out.argb[i] & 0x00FFFFFFu) | a << 24;
    }
  }
}

}  // namespace

std::uint64_t AlphaRowBytes(const PixelFormat& f, const Description& d) {
  const std::uint32_t pixelBytes = std::max<std::uint32_t>(1, f.bitsPerPixel / 8u);
  return d.stride != 0 ? d.stride / pixelBytes : d.width;
}

std::uint32_t PixelFormat::PixelsPerBlock() const {
  return std::max<std::uint32_t>(1, 8u * blockBytes / std::max<std::uint32_t>(1, bitsPerPixel));
}

std::uint32_t PixelFormat::StoredDigits() const { return std::max<std::uint32_t>(1, (bitsPerPixel + 3u) / 4u); }

std::span<const PixelFormat> PixelFormats() { return kTable; }

std::span<const PixelFormat> RawPixelFormats() { return std::span(kTable).first(kRawCount); }

std::optional<PixelFormat> FindPixelFormat(std::string_view name) {
  for (const PixelFormat& f : kTable) {
    if (f.name == name) return f;
  }
  return LcdPixelFormat(name);
}

std::optional<PixelFormat> LcdPixelFormat(std::string_view name) {
  std::string_view rest = name;
  if (!rest.starts_with("lcd-")) return std::nullopt;
  rest.remove_prefix(4);
  const bool inverted = rest.ends_with("-inv");
  if (inverted) rest.remove_suffix(4);
  // A letter and the bits of its channel, 1 to 8; 0 when the name does not go on so.
  const auto bitsOf = [&rest](char letter) -> std::uint8_t {
    if (rest.size() < 2 || rest[0] != letter || rest[1] < '1' || rest[1] > '8') return 0;
    const auto bits = static_cast<std::uint8_t>(rest[1] - '0');
    rest.remove_prefix(2);
    return bits;
  };
  if (rest.starts_with("gray")) {
    rest.remove_prefix(3);  // "yN": the level's bits after the 'y'
    const std::uint8_t bits = bitsOf('y');
    if (bits == 0 || !rest.empty()) return std::nullopt;
    return Level(name, PixelKind::Gray, bits, true, inverted);
  }
  const std::uint8_t a = bitsOf('a');
  const std::uint8_t r = bitsOf('r');
  const std::uint8_t g = bitsOf('g');
  const std::uint8_t b = bitsOf('b');
  if (r == 0 || g == 0 || b == 0 || !rest.empty()) return std::nullopt;
  const auto bits = static_cast<std::uint8_t>(a + r + g + b);
  PixelFormat f = Rgb(name, bits, kBig, Channel{static_cast<std::uint8_t>(g + b), r}, Channel{b, g}, Channel{0, b},
                      Channel{static_cast<std::uint8_t>(r + g + b), a});
  f.blockBytes = f.BitStream() || bits < 8 ? 1 : static_cast<std::uint8_t>(bits / 8);
  f.inverted = inverted;
  return f;
}

namespace {

bool ByteAligned(Channel c) { return c.bits == 0 || (c.bits == 8 && c.shift % 8 == 0); }

// One form for rows that read alike: whole-byte channels of a little-endian block are
// the same as the mirrored positions in a big-endian one.
PixelFormat Canonical(PixelFormat f) {
  f.name = {};
  if (f.bigEndian || f.blockBytes < 2 || f.kind != PixelKind::Rgb ||
      !(ByteAligned(f.red) && ByteAligned(f.green) && ByteAligned(f.blue) && ByteAligned(f.alpha))) {
    return f;
  }
  const auto mirror = [&f](Channel& c) {
    if (c.bits != 0) c.shift = static_cast<std::uint8_t>(8 * (f.blockBytes - 1) - c.shift);
  };
  mirror(f.red);
  mirror(f.green);
  mirror(f.blue);
  mirror(f.alpha);
  f.bigEndian = true;
  return f;
}

}  // namespace

PixelFormat Twin(const PixelFormat& format, bool swapBytes, bool swapRedBlue) {
  PixelFormat twin = format;
  if (swapBytes && twin.blockBytes > 1) twin.bigEndian = !twin.bigEndian;
  if (swapRedBlue && twin.kind == PixelKind::Rgb) std::swap(twin.red, twin.blue);
  const PixelFormat canonical = Canonical(twin);
  if (canonical == Canonical(format)) return format;
  for (const PixelFormat& f : kTable) {
    if (Canonical(f) == canonical) return f;
  }
  return twin;
}

std::uint64_t RowBytes(const PixelFormat& format, std::uint32_t width, std::uint32_t stride,
                       std::uint32_t rowAlignBytes) {
  if (stride != 0) return stride;
  if (format.kind == PixelKind::Pages) return width;
  const std::uint64_t perBlock = format.PixelsPerBlock();
  const std::uint64_t blocks = (std::uint64_t{width} + perBlock - 1) / perBlock;
  const std::uint64_t align = std::max<std::uint32_t>(1, rowAlignBytes);
  const std::uint64_t bytes =
      format.BitStream() ? (std::uint64_t{width} * format.bitsPerPixel + 7) / 8 : blocks * format.blockBytes;
  return (bytes + align - 1) / align * align;
}

std::uint64_t PictureBytes(const PixelFormat& format, const Description& d) {
  if (format.kind == PixelKind::Pages) return std::uint64_t{d.width} * ((std::uint64_t{d.height} + 7) / 8);
  std::uint64_t bytes = RowBytes(format, d.width, d.stride, d.rowAlignBytes) * d.height;
  if (d.alphaPlane) bytes += AlphaRowBytes(format, d) * d.height;
  return bytes;
}

void DecodePixels(std::span<const std::uint8_t> bytes, const PixelFormat& format, const Description& d,
                  DecodedPicture& out) {
  const std::size_t count = std::size_t{d.width} * d.height;
  out.width = d.width;
  out.height = d.height;
  out.hasAlpha = format.HasAlpha() || d.alphaPlane;
  out.storedDigits = format.StoredDigits() + (d.alphaPlane ? 2u : 0u);
  out.argb.resize(count);
  out.stored.resize(count);
  if (format.kind == PixelKind::Pages) {
    DecodePages(bytes, format, d, out);
  } else if (format.BitStream()) {
    DecodeBitStream(bytes, format, d, out);
  } else {
    DecodeBlocks(bytes, format, d, out);
  }
  if (d.alphaPlane) ApplyAlphaPlane(bytes, format, d, out);
  // A palette's unused entries play no part: the picture has alpha where a pixel has.
  if (format.kind == PixelKind::Indexed) {
    out.hasAlpha = std::any_of(out.argb.begin(), out.argb.end(), [](std::uint32_t c) { return c >> 24 != 0xFFu; });
  }
}

}  // namespace bq::foreign
