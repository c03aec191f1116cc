/*
 * Turns an ARGB picture into the text of one of several C-array layouts, in two steps that must
 * come in order. Prepare applies the background, key or alpha rule into prepared_ and hands the
 * result to the layout's writer: PixelWriter for tft, image2cpp, xbm and raw, Lvgl8Writer or
 * LvglV9Writer, or its own palette building for XPM. WriteText then streams the file through Text
 * in 64 KiB blocks, and Shown gives the pixels as a reader would display them. All three read the
 * members set by the last Prepare, whose buffers are reused from picture to picture.
 */
#include "WriteLayouts.h"

#include <algorithm>
#include <array>

#include "TextBlocks.h"

namespace bq::foreign {

namespace {

// WritableLayouts hands out this array as it stands, so this order is the order the help lists.
constexpr std::array kWritable{Layout::Tft, Layout::Image2cpp, Layout::Xbm,   Layout::Xpm,
                               Layout::Raw, Layout::LvglV9,    Layout::LvglV8};

// The most colours XPM keeps when a dither is chosen: as many as a native palette holds.
constexpr std::size_t kXpmDitheredColours = 256;

// The characters that name an XPM colour: printable, and none that a C string would take
// as an escape ('\\', '"') or as the start of a trigraph ('?').
constexpr std::string_view kXpmKeys =
    "!#$%&'()*+,-./0123456789:;<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Values as numbers of `digits` hexadecimal digits, `perLine` to a line after `indent`,
// separated by ", ".
template <typename ValueAt>
void WriteValues(Text& text, std::size_t count, std::size_t perLine, std::string_view indent, int digits,
                 const ValueAt& valueAt) {
  // Every value but the last gets a comma, and a line ends after each perLine-th value and after
  // the last. With count 20 and perLine 16, values 0 and 16 start a line with the indent, the
  // others a space, and the newlines come after 15 and 19.
  for (std::size_t i = 0; i < count; ++i) {
    text << (i % perLine == 0 ? indent : std::string_view(" "));
    text.Hex(valueAt(i), digits);
    if (i + 1 < count) text << ",";
    if (i % perLine == perLine - 1 || i + 1 == count) text << "\n";
  }
}

// Each byte becomes two hex digits, so 0x0a rather than 0xa.
void WriteBytes(Text& text, std::span<const std::uint8_t> bytes, std::size_t perLine, std::string_view indent) {
  WriteValues(text, bytes.size(), perLine, indent, 2, [bytes](std::size_t i) { return bytes[i]; });
}

std::string PixelsText(std::uint32_t width, std::uint32_t height) { return SizeText(width, height) + " Pixel"; }

// The comment lines and constants written here are the ones RecogniseTft looks for, so the file
// reads back without options.
void WriteTft(Text& text, const WriteOptions& o, std::uint32_t width, std::uint32_t height,
              std::span<const std::uint8_t> bytes) {
  const std::string& n = o.name;
  text << "// bildquelle-cli encode --layout tft: " << n << ", " << PixelsText(width, height) << ", RGB565\n";
  // SizeInComment skips spaces after the colon and needs "WxH" followed by " pixels", so this line
  // must keep that shape.
  text << "// Dimensions    : " << std::uint64_t{width} << "x" << std::uint64_t{height} << " pixels\n";
  // The reader takes the values as they stand unless this line says their bytes are swapped.
  if (o.pixels == "rgb565be") text << "// Pixels        : rgb565be (bytes swapped)\n";
  // The reader lowercases names and tries name+"width" with no joint, so "logo" gives logoWidth,
  // found as "logowidth".
  text << "const uint16_t " << n << "Width = " << std::uint64_t{width} << ";\n";
  text << "const uint16_t " << n << "Height = " << std::uint64_t{height} << ";\n";
  // The reader takes the array only when its element count equals width x height and its elements
  // are 2 bytes, which unsigned short gives; bytes.size()/2 values follow.
  text << "const unsigned short " << n << "[" << std::uint64_t{width} * height << "] PROGMEM = {\n";
  // The values as a little-endian device holds them: rgb565be's swapped bytes make a
  // swapped value.
  WriteValues(text, bytes.size() / 2, 16, "  ", 4,
              [bytes](std::size_t i) { return static_cast<std::uint32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); });
  text << "};\n";
}

// The draw-mode comment follows o.pixels: mono-pages writes Vertical, monob-lsb writes LSB first,
// and anything else, monob included, writes plain Horizontal.
void WriteImage2cpp(Text& text, const WriteOptions& o, std::uint32_t width, std::uint32_t height,
                    std::span<const std::uint8_t> bytes) {
  text << "// '" << o.name << "', " << std::uint64_t{width} << "x" << std::uint64_t{height} << "px\n";
  // The draw mode, so that a square picture's rows are not taken for pages, nor pages for rows.
  text << (o.pixels == "mono-pages" ? "// Vertical - 1 bit per pixel\n"
           : o.pixels == "monob-lsb"  ? "// Horizontal - 1 bit per pixel, LSB first\n"
                                      : "// Horizontal - 1 bit per pixel\n");
  text << "const unsigned char " << o.name << " [] PROGMEM = {\n";
  WriteBytes(text, bytes, 16, "\t");
  text << "};\n";
}

// The _width and _height defines carry the size beside NAME_bits, twelve bytes to a line.
void WriteXbm(Text& text, const WriteOptions& o, std::uint32_t width, std::uint32_t height,
              std::span<const std::uint8_t> bytes) {
  text << "#define " << o.name << "_width " << std::uint64_t{width} << "\n";
  text << "#define " << o.name << "_height " << std::uint64_t{height} << "\n";
  text << "static unsigned char " << o.name << "_bits[] = {\n";
  WriteBytes(text, bytes, 12, "   ");
  text << "};\n";
}

// NAME_len counts bytes, not pixels, and NAME_pixels names the format, because raw bytes alone do
// not say how to read them.
void WriteRaw(Text& text, const WriteOptions& o, std::uint32_t width, std::uint32_t height,
              std::span<const std::uint8_t> bytes) {
  const std::string& n = o.name;
  text << "/* bildquelle-cli encode --layout raw: " << PixelsText(width, height) << ", " << o.pixels << " */\n";
  text << "unsigned char " << n << "[] = {\n";
  WriteBytes(text, bytes, 12, "  ");
  text << "};\n";
  text << "unsigned int " << n << "_len = " << std::uint64_t{bytes.size()} << ";\n";
  text << "unsigned int " << n << "_width = " << std::uint64_t{width} << ";\n";
  text << "unsigned int " << n << "_height = " << std::uint64_t{height} << ";\n";
  text << "const char " << n << "_pixels[] = \"" << o.pixels << "\";\n";
}

// The XPM key of colour `index`: charsPerPixel characters of kXpmKeys, a number in its base.
std::string XpmKey(std::uint32_t index, std::uint32_t charsPerPixel) {
  // Writes index in base 91, the length of kXpmKeys, with the most significant digit first. Index
  // 0 with one character gives "!", and index 92 with two gives "##" (92 % 91 = 1, then 1).
  std::string key(charsPerPixel, kXpmKeys[0]);
  for (std::uint32_t i = charsPerPixel; i-- > 0;) {
    key[i] = kXpmKeys[index % kXpmKeys.size()];
    index /= static_cast<std::uint32_t>(kXpmKeys.size());
  }
  return key;
}

// Only an alpha byte of 0 gives "None", which the alpha rule in Prepare produces for transparent
// pixels. Otherwise alpha is dropped and the six hex digits of bits 23..0 are written in upper
// case.
std::string XpmColour(std::uint32_t argb) {
  if (argb >> 24 == 0) return "None";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text.push_back(kDigits[argb >> shift & 0xFu]);
  return text;
}

bool IsOpaqueFormat(const PixelFormat& f) { return !f.HasAlpha(); }

// `top` over `under` (0xRRGGBB) by top's alpha, opaque.
std::uint32_t OverBackground(std::uint32_t top, std::uint32_t under) {
  const std::uint32_t a = top >> 24;
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t t = top >> shift & 0xFF, u = under >> shift & 0xFF;
    out |= ((t * a + u * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

std::span<const Layout> WritableLayouts() { return kWritable; }

// The first name is the default that Prepare uses when no --pixels is given. For raw, rgb565le is
// put first and skipped in the table so it is not listed twice.
std::vector<std::string_view> LayoutPixelNames(Layout layout) {
  switch (layout) {
    case Layout::Tft: return {"rgb565le", "rgb565be"};
    case Layout::Image2cpp: return {"monob", "mono-pages", "monob-lsb"};
    case Layout::Xbm: return {"monow-lsb"};
    case Layout::Xpm: return {"xpm"};
    case Layout::LvglV9: return {LvglV9FormatNames().begin(), LvglV9FormatNames().end()};
    case Layout::Raw: {
      std::vector<std::string_view> names{"rgb565le"};
      for (const PixelFormat& f : RawPixelFormats()) {
        if (f.name != names.front()) names.push_back(f.name);
      }
      return names;
    }
    case Layout::LvglV8: return {Lvgl8PixelNames().begin(), Lvgl8PixelNames().end()};
    default: return {};
  }
}

// Returns the list's own view rather than `given`, so the result does not depend on the caller's
// string. The LVGL layouts resolve names through their own tables.
std::optional<std::string_view> PixelsFor(Layout layout, std::string_view given) {
  if (layout == Layout::LvglV8) return Lvgl8PixelsFor(given);
  if (layout == Layout::LvglV9) return LvglV9FormatFor(given);
  // The layouts' own words where they mean one of the table's rows.
  if (given == "RGB565" && (layout == Layout::Tft || layout == Layout::Raw)) given = "rgb565le";
  for (const std::string_view name : LayoutPixelNames(layout)) {
    if (name == given) return name;
  }
  return std::nullopt;
}

// The checks run in order: no pixels, too many, an lvgl-v8 side beyond kLvgl8MostSide, then
// lvgl-v9 on its own path. Only after those does the alpha rule run.
WriteResult ForeignWriter::Prepare(const ArgbPixels& picture, const WriteOptions& options) {
  WriteResult result;
  options_ = options;
  // Reads options.layout, which is the same as options_.layout since it was just copied.
  if (options_.pixels.empty()) options_.pixels = std::string(LayoutPixelNames(options.layout).front());
  result.pixels = options_.pixels;
  width_ = picture.width;
  height_ = picture.height;
  // The product is taken in 64 bits so that, say, 70000 x 70000 cannot wrap around before the size
  // checks.
  const std::uint64_t count = std::uint64_t{width_} * height_;
  prepared_.clear();
  if (count == 0) {
    result.refusal = WriteRefusal::NoPixels;
    return result;
  }
  if (count > kMaxDrawPixels) {
    result.refusal = WriteRefusal::TooLarge;
    return result;
  }
  if (options_.layout == Layout::LvglV8 && std::max(width_, height_) > kLvgl8MostSide) {
    result.refusal = WriteRefusal::SideTooLarge;
    result.mostSide = kLvgl8MostSide;
    return result;
  }
  if (options_.layout == Layout::LvglV9) return PrepareLvglV9(picture, result);
  const bool xpm = options_.layout == Layout::Xpm;
  // XPM always works from rgb0 and ignores o.pixels, since its colours go into the palette built
  // by PrepareXpm.
  format_ = xpm ? *FindPixelFormat("rgb0") : *FindPixelFormat(options_.pixels);
  // An indexed format keeps alpha in its palette.
  const bool keepsAlpha = !IsOpaqueFormat(format_) || format_.kind == PixelKind::Indexed;
  prepared_.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < prepared_.size(); ++i) {
    const std::uint32_t argb = picture.argb[i];
    // An alpha of 0x80 or more counts as opaque, and the count is kept even when a background or
    // key is in use.
    const bool transparent = argb >> 24 < 0x80;
    result.transparent += transparent ? 1 : 0;
    // A background takes precedence over a key, and a key over keeping alpha.
    if (options_.background) {
      prepared_[i] = OverBackground(argb, *options_.background);
    } else if (options_.key) {
      prepared_[i] = 0xFF000000u | (transparent ? *options_.key : argb);
    } else if (keepsAlpha) {
      prepared_[i] = argb;
    } else {
      prepared_[i] = transparent ? 0 : argb | 0xFF000000u;
    }
  }
  // The refusal comes after the loop so that result.transparent reports how many pixels caused it.
  // XPM is exempt because its transparent pixels became 0, which it writes as "None".
  if (!options_.background && !options_.key && !keepsAlpha && !xpm && result.transparent != 0) {
    result.refusal = WriteRefusal::Transparent;
    return result;
  }
  if (xpm) {
    PrepareXpm();
  } else if (options_.layout == Layout::LvglV8) {
    lvgl8_.Prepare(ArgbPixels{width_, height_, prepared_}, options_.pixels, options_.dither);
  } else {
    pixels_.Write(ArgbPixels{width_, height_, prepared_}, format_, options_.dither);
  }
  return result;
}

// `result` arrives with pixels already set. A key is applied here, before lvgl_ sees the picture,
// so the converter gets only opaque pixels.
WriteResult ForeignWriter::PrepareLvglV9(const ArgbPixels& picture, WriteResult result) {
  const LvglV9Options lvgl{options_.pixels, options_.compression, options_.align, options_.dither, options_.background};
  ArgbPixels given = picture;
  std::uint64_t keyed = 0;
  if (options_.key) {
    // Pixels below half opacity take the key, the rest are opaque: nothing left transparent.
    prepared_.resize(picture.argb.size());
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
      const std::uint32_t argb = picture.argb[i];
      const bool transparent = argb >> 24 < 0x80;
      keyed += transparent ? 1 : 0;
      prepared_[i] = 0xFF000000u | (transparent ? *options_.key : argb);
    }
    given.argb = prepared_;
  }
  const LvglV9Refusal refusal = lvgl_.Prepare(given, lvgl, result.transparent);
  // With a key, the count reported is the number of pixels that took the key.
  if (options_.key) result.transparent = keyed;
  switch (refusal) {
    case LvglV9Refusal::None: break;
    case LvglV9Refusal::SideTooLarge:
      result.refusal = WriteRefusal::SideTooLarge;
      result.mostSide = kLvglV9MostSide;
      break;
    case LvglV9Refusal::Transparent: result.refusal = WriteRefusal::Transparent; break;
  }
  return result;
}

// The distinct colours are sorted and deduplicated, so each pixel's index is found by a binary
// search in the sorted list.
void ForeignWriter::PrepareXpm() {
  colours_.assign(prepared_.begin(), prepared_.end());
  std::sort(colours_.begin(), colours_.end());
  colours_.erase(std::unique(colours_.begin(), colours_.end()), colours_.end());
  indexes_.resize(prepared_.size());
  // Reduction happens only with a dither and more than 256 colours. Without a dither, any number
  // of colours is kept.
  if (options_.dither != Dither::None && colours_.size() > kXpmDitheredColours) {
    const Reduced& reduced =
        reduction_.ToPalette(ArgbPixels{width_, height_, prepared_}, kXpmDitheredColours, options_.dither);
    colours_ = reduced.palette;
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
      indexes_[i] = reduced.indexes[i];
      // prepared_ takes the reduced colours, so Shown displays what the XPM text holds.
      prepared_[i] = colours_[indexes_[i]];
    }
  } else {
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
      indexes_[i] = static_cast<std::uint32_t>(std::lower_bound(colours_.begin(), colours_.end(), prepared_[i]) -
                                               colours_.begin());
    }
  }
  // The number of key characters grows until 91^n covers every colour. For 91 colours it is 1; for
  // 100 it is 2, since 91 < 100 ≤ 8281.
  charsPerPixel_ = 1;
  for (std::uint64_t reach = kXpmKeys.size(); reach < colours_.size(); reach *= kXpmKeys.size()) ++charsPerPixel_;
}

// Each layout's writer keeps its own shown pixels, except XPM, whose prepared_ already holds them.
std::span<const std::uint32_t> ForeignWriter::Shown() const {
  if (options_.layout == Layout::Xpm) return prepared_;
  if (options_.layout == Layout::LvglV8) return lvgl8_.Shown();
  if (options_.layout == Layout::LvglV9) return lvgl_.Shown();
  return pixels_.Shown();
}

// LVGL 9 writes through `out` itself; the others go through Text, and Flush at the end sends the
// last partial block.
void ForeignWriter::WriteText(const TextOut& out) const {
  if (options_.layout == Layout::LvglV9) return lvgl_.WriteText(options_.name, out);
  Text text(out);
  switch (options_.layout) {
    case Layout::Tft: WriteTft(text, options_, width_, height_, pixels_.Bytes()); break;
    case Layout::Image2cpp: WriteImage2cpp(text, options_, width_, height_, pixels_.Bytes()); break;
    case Layout::Xbm: WriteXbm(text, options_, width_, height_, pixels_.Bytes()); break;
    case Layout::Raw: WriteRaw(text, options_, width_, height_, pixels_.Bytes()); break;
    case Layout::LvglV8: lvgl8_.WriteText(text, options_.name); break;
    case Layout::Xpm: {
      text << "/* XPM */\n";
      text << "static const char *" << options_.name << "[] = {\n";
      text << "/* columns rows colors chars-per-pixel */\n";
      text << "\"" << std::uint64_t{width_} << " " << std::uint64_t{height_} << " " << std::uint64_t{colours_.size()}
           << " " << std::uint64_t{charsPerPixel_} << " \",\n";
      for (std::uint32_t c = 0; c < colours_.size(); ++c) {
        text << "\"" << XpmKey(c, charsPerPixel_) << " c " << XpmColour(colours_[c]) << "\",\n";
      }
      text << "/* pixels */\n";
      // The keys are built once per colour rather than once per pixel.
      std::vector<std::string> keys(colours_.size());
      for (std::uint32_t c = 0; c < colours_.size(); ++c) keys[c] = XpmKey(c, charsPerPixel_);
      for (std::uint32_t y = 0; y < height_; ++y) {
        text << "\"";
        for (std::uint32_t x = 0; x < width_; ++x) text << keys[indexes_[std::size_t{y} * width_ + x]];
        // Every row string but the last ends with a comma.
        text << (y + 1 < height_ ? "\",\n" : "\"\n");
      }
      text << "};\n";
      break;
    }
    default: break;
  }
  text.Flush();
}

}  // namespace bq::foreign
