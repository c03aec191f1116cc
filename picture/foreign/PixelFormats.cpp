#include "PixelFormats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace bq::foreign {

namespace {

constexpr bool kLittle = false;
constexpr bool kBig = true;
constexpr bool kMachine = std::endian::native == std::endian::big;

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

constexpr PixelFormat Premultiplied(PixelFormat f) {
  f.premultiplied = true;
  return f;
}

// A format whose values are 32-bit words in the machine's order, each one pixel.
constexpr PixelFormat InWords(PixelFormat f) {
  f.blockBytes = 4;
  f.bigEndian = kMachine;
  return f;
}

constexpr Channel kR565{11, 5}, kG565{5, 6}, kB565{0, 5};

// The colour sets of e-paper panels whose controllers take 2 or 4 bits a pixel, the first
// pixel of a byte in its highest bits, each value naming one colour of the set.
//
// Four colours at 2 bits: black 0, white 1, yellow 2, red 3, as the panel makers' examples
// define them (gooddisplayshare/ESP32epdx, "examples/4-Colors (BWRY)/2.9/GDEY029F51/EPD.h";
// waveshareteam/e-Paper, RaspberryPi_JetsonNano/c/lib/e-Paper/EPD_2in13g.h) and colour them
// when they reduce a picture to the set (waveshareteam/e-Paper,
// RaspberryPi_JetsonNano/python/lib/waveshare_epd/epd2in13g.py, getbuffer's palette).
constexpr std::array<std::uint32_t, 4> kBlackWhiteYellowRed{0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 0xFFFF0000};
// Three colours at 2 bits: the same values with the yellow one unused, which shows black
// as a value beyond a set does.
constexpr std::array<std::uint32_t, 4> kBlackWhiteRed{0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFF0000};
// Seven colours at 4 bits: black 0, white 1, green 2, blue 3, red 4, yellow 5, orange 6
// (waveshareteam/e-Paper, RaspberryPi_JetsonNano/c/lib/e-Paper/EPD_7in3f.h for the values,
// RaspberryPi_JetsonNano/python/lib/waveshare_epd/epd7in3f.py, getbuffer's palette, for the
// colours). The controller's "clean" 7 and the values above are no colour of the set.
constexpr std::array<std::uint32_t, 7> kSevenColours{0xFF000000, 0xFFFFFFFF, 0xFF00FF00, 0xFF0000FF,
                                                     0xFFFF0000, 0xFFFFFF00, 0xFFFF8000};

template <std::size_t kCount>
constexpr PixelFormat Panel(std::string_view name, std::uint8_t bits, const std::array<std::uint32_t, kCount>& set) {
  PixelFormat f = Level(name, PixelKind::Panel, bits);
  f.colours = set.data();
  f.colourCount = static_cast<std::uint8_t>(kCount);
  return f;
}

// `--pixels` takes the first kRawCount rows; the others are the layouts' own formats.
constexpr std::size_t kRawCount = 29;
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
    // Grey of 2 and 4 bits a pixel, the first pixel of a byte in its highest or its lowest bits.
    Level("gray2", PixelKind::Gray, 2),
    Level("gray2-lsb", PixelKind::Gray, 2, false),
    Level("gray4", PixelKind::Gray, 4),
    Level("gray4-lsb", PixelKind::Gray, 4, false),
    Panel("epd-bwr", 2, kBlackWhiteRed),
    Panel("epd-bwry", 2, kBlackWhiteYellowRed),
    Panel("epd-7color", 4, kSevenColours),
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
    // LVGL 9's formats with alpha: 16 bits little-endian, 8 bits, and 32 bits (B, G, R, A) whose
    // colours are stored multiplied by the alpha.
    Rgb("lvgl-argb1555", 16, kLittle, {10, 5}, {5, 5}, {0, 5}, {15, 1}),
    Rgb("lvgl-argb4444", 16, kLittle, {8, 4}, {4, 4}, {0, 4}, {12, 4}),
    Rgb("lvgl-argb2222", 8, kLittle, {4, 2}, {2, 2}, {0, 2}, {6, 2}),
    Premultiplied(Rgb("lvgl-argb8888-premultiplied", 32, kBig, {8, 8}, {16, 8}, {24, 8}, {0, 8})),
    Level("pal8", PixelKind::Indexed, 8),
    // 16-bit grey levels, the most significant byte first (PNM's maxval 65535).
    WithAlpha(Level("gray16be", PixelKind::Gray, 16), 16, kBig, {}),
    // The values of layouts whose pixels are their own code, as their readers write them:
    // one 32-bit word a pixel in the machine's own byte order. The numbers of the colour
    // lines an XPM's characters name; the colours of GIMP's C header characters.
    InWords(Level("xpm-lines", PixelKind::Indexed, 32)),
    InWords(Rgb("gimp-header-words", 24, kBig, {16, 8}, {8, 8}, {0, 8})),
};
static_assert(kTable[kRawCount - 1].name == "epd-7color");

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
      case PixelKind::Panel:
        return value < f.colourCount ? f.colours[value] : 0xFF000000u;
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
    const std::uint32_t alpha = Alpha(value);
    if (f.premultiplied) {
      return alpha << 24 | Unpremultiplied(ColourOf(value, f.red), alpha) << 16 |
             Unpremultiplied(ColourOf(value, f.green), alpha) << 8 | Unpremultiplied(ColourOf(value, f.blue), alpha);
    }
    return alpha << 24 | ColourOf(value, f.red) << 16 | ColourOf(value, f.green) << 8 | ColourOf(value, f.blue);
  }

  // A channel stored multiplied by the alpha, divided back (rounded, at most 255); a
  // transparent pixel shows black.
  static std::uint32_t Unpremultiplied(std::uint32_t level, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    return std::min<std::uint32_t>(255, (level * 255 + alpha / 2) / alpha);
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

// ---- Whole rows of one format -------------------------------------------------------
//
// A row that lies within the bytes is read by a loop made for its format: the colours of
// formats of up to 8 bits looked up in a table of their 256 values, those of wider blocks
// moved channel by channel into place with masks and shifts. Every other row, and every
// format neither fits, is read a pixel at a time as the table describes it.

// Where one term of a colour comes from and goes to: (value & mask) << left >> right.
struct Move {
  std::uint32_t mask = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
};

// A colour made of a fixed part and up to four moved channels.
struct MovedColour {
  std::uint32_t fixed = 0;
  std::array<Move, 4> moves{};
  std::size_t count = 0;
};

// The move of a channel widened to the 8 bits at `position`, when widening is a shift: 5
// and 6 bits shifted left, 8 and more cut to their highest 8. False for other widths.
bool AddMove(Channel c, std::uint32_t blockBits, std::uint32_t position, MovedColour& colour) {
  if (c.bits == 0) return true;  // widened to 0: nothing to add
  if (std::uint32_t{c.shift} + c.bits > blockBits || colour.count == colour.moves.size()) return false;
  std::uint32_t from = 0;  // the lowest bit taken
  std::uint32_t to = 0;    // where it goes
  if (c.bits >= 8) {
    from = c.shift + c.bits - 8u;
    to = position;
  } else if (c.bits == 5 || c.bits == 6) {
    from = c.shift;
    to = position + 8u - c.bits;
  } else {
    return false;
  }
  Move& m = colour.moves[colour.count++];
  m.mask = Mask(std::min<std::uint32_t>(c.bits, 8)) << from;
  m.left = to > from ? to - from : 0;
  m.right = from > to ? from - to : 0;
  return true;
}

// The format's colours as moves, for blocks of 2 to 4 bytes; false where they are not.
bool MovesOf(const PixelFormat& f, MovedColour& colour) {
  if (f.blockBytes < 2 || f.blockBytes > 4 || f.PixelsPerBlock() != 1 || f.inverted || f.premultiplied) return false;
  const std::uint32_t bits = 8u * f.blockBytes;
  const bool alpha = f.alpha.bits != 0;
  switch (f.kind) {
    case PixelKind::Rgb:
      colour.fixed = alpha ? 0 : 0xFF000000u;
      return AddMove(f.red, bits, 16, colour) && AddMove(f.green, bits, 8, colour) &&
             AddMove(f.blue, bits, 0, colour) && AddMove(f.alpha, bits, 24, colour);
    case PixelKind::Gray:
      colour.fixed = alpha ? 0 : 0xFF000000u;
      return AddMove(f.red, bits, 16, colour) && AddMove(f.red, bits, 8, colour) && AddMove(f.red, bits, 0, colour) &&
             AddMove(f.alpha, bits, 24, colour);
    case PixelKind::AlphaOnly:
      return AddMove(f.red, bits, 24, colour);
    case PixelKind::Indexed:
    case PixelKind::Pages:
    case PixelKind::Panel:
      break;
  }
  return false;
}

// The value of a block of kBytes bytes at p.
template <std::uint32_t kBytes, bool kBigEndian>
std::uint32_t BlockAt(const std::uint8_t* p) {
  std::uint32_t value = 0;
  if constexpr (kBigEndian) {
    for (std::uint32_t k = 0; k < kBytes; ++k) value = value << 8 | p[k];
  } else {
    for (std::uint32_t k = kBytes; k-- > 0;) value = value << 8 | p[k];
  }
  return value;
}

// One row of blocks of 2 to 4 bytes, each pixel's colour moved together from its channels.
// The compiler turns the loop into vector code: the moves are the same for every pixel.
template <std::uint32_t kBytes, bool kBigEndian>
void MovedRow(const std::uint8_t* p, std::uint32_t width, std::uint32_t pixelMask, const MovedColour& colour,
              std::uint32_t* stored, std::uint32_t* argb) {
  const std::uint32_t fixed = colour.fixed;
  const Move m0 = colour.moves[0], m1 = colour.moves[1], m2 = colour.moves[2], m3 = colour.moves[3];
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t value = BlockAt<kBytes, kBigEndian>(p + std::size_t{x} * kBytes) & pixelMask;
    stored[x] = value;
    argb[x] = fixed | (value & m0.mask) << m0.left >> m0.right | (value & m1.mask) << m1.left >> m1.right |
              (value & m2.mask) << m2.left >> m2.right | (value & m3.mask) << m3.left >> m3.right;
  }
}

// Channels that are already where $AARRGGBB holds them (rgb24, 0rgb, argb): every move
// keeps its bits in place, so the colour is the value under their masks.
bool InPlace(const MovedColour& colour) {
  return std::all_of(colour.moves.begin(), colour.moves.begin() + static_cast<std::ptrdiff_t>(colour.count),
                     [](const Move& m) { return m.left == 0 && m.right == 0; });
}

template <std::uint32_t kBytes, bool kBigEndian>
void InPlaceRow(const std::uint8_t* p, std::uint32_t width, std::uint32_t pixelMask, const MovedColour& colour,
                std::uint32_t* stored, std::uint32_t* argb) {
  std::uint32_t kept = 0;
  for (std::size_t k = 0; k < colour.count; ++k) kept |= colour.moves[k].mask;
  const std::uint32_t fixed = colour.fixed;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t value = BlockAt<kBytes, kBigEndian>(p + std::size_t{x} * kBytes) & pixelMask;
    stored[x] = value;
    argb[x] = fixed | (value & kept);
  }
}

using MovedRowFunction = void (*)(const std::uint8_t*, std::uint32_t, std::uint32_t, const MovedColour&,
                                  std::uint32_t*, std::uint32_t*);

template <std::uint32_t kBytes>
MovedRowFunction MovedRowOf(const PixelFormat& f, bool inPlace) {
  if (inPlace) return f.bigEndian ? InPlaceRow<kBytes, true> : InPlaceRow<kBytes, false>;
  return f.bigEndian ? MovedRow<kBytes, true> : MovedRow<kBytes, false>;
}

MovedRowFunction MovedRowFor(const PixelFormat& f, const MovedColour& colour) {
  switch (f.blockBytes) {
    case 2: return MovedRowOf<2>(f, InPlace(colour));
    case 3: return MovedRowOf<3>(f, InPlace(colour));
    case 4: return MovedRowOf<4>(f, InPlace(colour));
    default: return nullptr;
  }
}

// One row of a format of up to 8 bits a pixel, in blocks of one byte: each value's colour
// from the table.
void LookedUpRow(const std::uint8_t* p, std::uint32_t width, const PixelFormat& f,
                 const std::array<std::uint32_t, 256>& colours, std::uint32_t* stored, std::uint32_t* argb) {
  if (f.bitsPerPixel == 8) {
    for (std::uint32_t x = 0; x < width; ++x) {
      stored[x] = p[x];
      argb[x] = colours[p[x]];
    }
    return;
  }
  const std::uint32_t bits = f.bitsPerPixel;
  const std::uint32_t perByte = 8u / bits;
  const std::uint32_t mask = Mask(bits);
  for (std::uint32_t x = 0; x < width; ++p) {
    const std::uint32_t byte = *p;
    for (std::uint32_t k = 0; k < perByte && x < width; ++k, ++x) {
      const std::uint32_t value = byte >> (f.msbFirst ? 8u - (k + 1) * bits : k * bits) & mask;
      stored[x] = value;
      argb[x] = colours[value];
    }
  }
}

// One row of indexes in words of 4 bytes (a layout's own code): each one's palette entry,
// black beyond the palette.
template <bool kBigEndian>
void IndexedWordRow(const std::uint8_t* p, std::uint32_t width, std::span<const std::uint32_t> palette,
                    std::uint32_t* stored, std::uint32_t* argb) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t value = BlockAt<4, kBigEndian>(p + std::size_t{x} * 4);
    stored[x] = value;
    argb[x] = value < palette.size() ? palette[value] : 0xFF000000u;
  }
}

// How the rows of a format are read whole, chosen once per picture.
class RowReader {
 public:
  RowReader(const PixelFormat& f, const Colourer& colour) : f_(f), palette_(colour.palette) {
    if (f.blockBytes == 1 && (f.bitsPerPixel == 1 || f.bitsPerPixel == 2 || f.bitsPerPixel == 4 || f.bitsPerPixel == 8)) {
      for (std::uint32_t value = 0; value <= Mask(f.bitsPerPixel); ++value) colours_[value] = colour(value);
      way_ = Way::LookedUp;
    } else if (f.kind == PixelKind::Indexed && f.blockBytes == 4 && f.bitsPerPixel == 32) {
      way_ = Way::IndexedWords;
    } else if (MovesOf(f, moves_)) {
      moved_ = MovedRowFor(f, moves_);
      way_ = moved_ != nullptr ? Way::Moved : Way::None;
    }
  }

  // The bytes a row of `width` pixels reads.
  std::uint64_t BytesRead(std::uint32_t width) const {
    const std::uint64_t perBlock = f_.PixelsPerBlock();
    return (std::uint64_t{width} + perBlock - 1) / perBlock * f_.blockBytes;
  }

  // False where this format has no whole-row loop.
  bool Read(const std::uint8_t* p, std::uint32_t width, std::uint32_t* stored, std::uint32_t* argb) const {
    switch (way_) {
      case Way::LookedUp: LookedUpRow(p, width, f_, colours_, stored, argb); return true;
      case Way::IndexedWords:
        (f_.bigEndian ? IndexedWordRow<true> : IndexedWordRow<false>)(p, width, palette_, stored, argb);
        return true;
      case Way::Moved: moved_(p, width, Mask(f_.bitsPerPixel), moves_, stored, argb); return true;
      case Way::None: break;
    }
    return false;
  }

 private:
  enum class Way : std::uint8_t { None, LookedUp, IndexedWords, Moved };
  const PixelFormat& f_;
  std::span<const std::uint32_t> palette_;
  Way way_ = Way::None;
  std::array<std::uint32_t, 256> colours_{};
  MovedColour moves_;
  MovedRowFunction moved_ = nullptr;
};

// A row a pixel at a time; bytes beyond the end read as 0.
void PixelByPixelRow(std::span<const std::uint8_t> bytes, std::uint64_t at, const PixelFormat& f, std::uint32_t width,
                     const Colourer& colour, std::uint32_t* stored, std::uint32_t* argb) {
  const std::uint32_t perBlock = f.PixelsPerBlock();
  const std::uint32_t blockBits = 8u * f.blockBytes;
  const std::uint32_t pixelMask = Mask(f.bitsPerPixel);
  for (std::uint32_t x = 0; x < width; at += f.blockBytes) {
    const std::uint32_t block = ReadBlock(bytes, at, f.blockBytes, f.bigEndian);
    for (std::uint32_t k = 0; k < perBlock && x < width; ++k, ++x) {
      const std::uint32_t shift = f.msbFirst ? blockBits - (k + 1) * f.bitsPerPixel : k * f.bitsPerPixel;
      const std::uint32_t value = perBlock == 1 ? block & pixelMask : block >> shift & pixelMask;
      stored[x] = value;
      argb[x] = colour(value);
    }
  }
}

void DecodeBlocks(std::span<const std::uint8_t> bytes, const PixelFormat& f, const Description& d, DecodedPicture& out,
                  bool wholeRows) {
  const Colourer colour{f, d.palette};
  const std::uint64_t rowBytes = RowBytes(f, d.width, d.stride, d.rowAlignBytes);
  std::optional<RowReader> rows;
  if (wholeRows) rows.emplace(f, colour);
  for (std::uint32_t y = 0; y < d.height; ++y) {
    const std::uint64_t at = y * rowBytes;
    const std::size_t i = std::size_t{y} * d.width;
    std::uint32_t* stored = out.stored.data() + i;
    std::uint32_t* argb = out.argb.data() + i;
    if (rows && at <= bytes.size() && rows->BytesRead(d.width) <= bytes.size() - at &&
        rows->Read(bytes.data() + at, d.width, stored, argb)) {
      continue;
    }
    PixelByPixelRow(bytes, at, f, d.width, colour, stored, argb);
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
      // The stored value holds the alpha above the colour where both fit 32 bits; a 32-bit
      // format given for such a layout keeps its colour value alone.
      if (f.bitsPerPixel <= 24) out.stored[i] |= a << f.bitsPerPixel;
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

std::uint32_t ColourOfValue(const PixelFormat& format, std::uint32_t value) {
  return Colourer{format, {}}(value & Mask(format.bitsPerPixel));
}

void DecodeColours(std::span<const std::uint8_t> bytes, const PixelFormat& format, std::size_t count,
                   std::vector<std::uint32_t>& colours) {
  const std::size_t blockBytes = std::max<std::size_t>(1, format.blockBytes);
  colours.resize(std::min(count, bytes.size() / blockBytes));
  const Colourer colour{format, {}};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint32_t value = ReadBlock(bytes, std::uint64_t{i} * blockBytes, format.blockBytes, format.bigEndian);
    colours[i] = colour(value & Mask(format.bitsPerPixel));
  }
}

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

PixelFormat MirroredBits(const PixelFormat& format) {
  if (format.PixelsPerBlock() == 1 || format.kind == PixelKind::Pages || format.BitStream()) return format;
  PixelFormat mirrored = format;
  mirrored.msbFirst = !mirrored.msbFirst;
  mirrored.name = {};
  for (const PixelFormat& f : kTable) {
    PixelFormat unnamed = f;
    unnamed.name = {};
    if (unnamed == mirrored) return f;
  }
  mirrored.name = format.name;
  return mirrored;
}

std::uint64_t RowBytes(const PixelFormat& format, std::uint32_t width, std::uint32_t stride,
                       std::uint32_t rowAlignBytes) {
  if (stride != 0) return stride;
  if (format.kind == PixelKind::Pages) return width;
  const std::uint64_t perBlock = format.PixelsPerBlock();
  const std::uint64_t blocks = (std::uint64_t{width} + perBlock - 1) / perBlock;
  const std::uint64_t align = std::max<std::uint32_t>(1, rowAlignBytes);
  const std::uint64_t bytes =
      format.BitStream() ? PackedRowBytes(width, format.bitsPerPixel) : blocks * format.blockBytes;
  return (bytes + align - 1) / align * align;
}

std::uint64_t PictureBytes(const PixelFormat& format, const Description& d) {
  if (format.kind == PixelKind::Pages) return std::uint64_t{d.width} * ((std::uint64_t{d.height} + 7) / 8);
  std::uint64_t bytes = RowBytes(format, d.width, d.stride, d.rowAlignBytes) * d.height;
  if (d.alphaPlane) bytes += AlphaRowBytes(format, d) * d.height;
  return bytes;
}

namespace {

void Decode(std::span<const std::uint8_t> bytes, const PixelFormat& format, const Description& d, DecodedPicture& out,
            bool wholeRows) {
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
    DecodeBlocks(bytes, format, d, out, wholeRows);
  }
  if (d.alphaPlane) ApplyAlphaPlane(bytes, format, d, out);
  // A palette's unused entries play no part: the picture has alpha where a pixel has.
  if (format.kind == PixelKind::Indexed) {
    out.hasAlpha = std::any_of(out.argb.begin(), out.argb.end(), [](std::uint32_t c) { return c >> 24 != 0xFFu; });
  }
}

}  // namespace

void DecodePixels(std::span<const std::uint8_t> bytes, const PixelFormat& format, const Description& d,
                  DecodedPicture& out) {
  Decode(bytes, format, d, out, true);
}

void DecodePixelsOneByOne(std::span<const std::uint8_t> bytes, const PixelFormat& format, const Description& d,
                          DecodedPicture& out) {
  Decode(bytes, format, d, out, false);
}

}  // namespace bq::foreign
