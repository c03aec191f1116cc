/*
 * Writes a picture as an LVGL 8 C source file: a byte array NAME_map and an lv_img_dsc_t that
 * points at it. Prepare picks a row of the format table, then fills either the true-colour buffers
 * (an 8-bit, a 16-bit, a byte-swapped 16-bit and a 32-bit copy) or a palette and packed index
 * rows. It also sets bits_, which stays 0 for true colour. WriteText must follow Prepare. It reads
 * bits_ to choose between WriteTrueColour and WritePacked, and it reads the same state again for
 * the descriptor's data_size.
 */
#include "WriteLvgl8.h"

#include <array>
#include <cctype>
#include <string>

#include "PixelFormats.h"

namespace bq::foreign {

namespace {

// A format lvgl-v8 writes: the table's name, LVGL's word for it (after LV_IMG_CF_, without
// underscores) and its name in the descriptor.
struct Lvgl8Format {
  // The key that Prepare, FormatOf and Lvgl8PixelsFor compare and return, matched case for case.
  std::string_view pixels;
  // Compared with the user's text once it is upper-cased and stripped of its LV_IMG_ and CF_
  // prefixes and its underscores.
  std::string_view word;
  std::string_view cf;
};

constexpr std::array<Lvgl8Format, 10> kFormats{{
    {"rgb565le", "TRUECOLOR", "LV_IMG_CF_TRUE_COLOR"},
    {"lvgl-argb8565", "TRUECOLORALPHA", "LV_IMG_CF_TRUE_COLOR_ALPHA"},
    {"lvgl-i1", "INDEXED1BIT", "LV_IMG_CF_INDEXED_1BIT"},
    {"lvgl-i2", "INDEXED2BIT", "LV_IMG_CF_INDEXED_2BIT"},
    {"lvgl-i4", "INDEXED4BIT", "LV_IMG_CF_INDEXED_4BIT"},
    {"lvgl-i8", "INDEXED8BIT", "LV_IMG_CF_INDEXED_8BIT"},
    {"lvgl-a1", "ALPHA1BIT", "LV_IMG_CF_ALPHA_1BIT"},
    {"lvgl-a2", "ALPHA2BIT", "LV_IMG_CF_ALPHA_2BIT"},
    {"lvgl-a4", "ALPHA4BIT", "LV_IMG_CF_ALPHA_4BIT"},
    {"lvgl-a8", "ALPHA8BIT", "LV_IMG_CF_ALPHA_8BIT"},
}};

// The table's first row, rgb565le, leads the list, so the default is named first.
constexpr std::array<std::string_view, kFormats.size()> kNames = [] {
  std::array<std::string_view, kFormats.size()> names{};
  for (std::size_t i = 0; i < kFormats.size(); ++i) names[i] = kFormats[i].pixels;
  return names;
}();

// An unknown name falls back to the first row, rgb565le, so Prepare then writes true colour.
const Lvgl8Format& FormatOf(std::string_view pixels) {
  for (const Lvgl8Format& f : kFormats) {
    if (f.pixels == pixels) return f;
  }
  return kFormats.front();
}

// Indexed and alpha-only formats end in their bits a pixel: "lvgl-i4".
std::uint32_t BitsOf(std::string_view pixels) { return static_cast<std::uint32_t>(pixels.back() - '0'); }

// The 8-bit depth: RGB332, with its alpha byte after it.
PixelFormat Depth8(bool alpha) {
  PixelFormat f = *FindPixelFormat("rgb8");
  if (alpha) {
    f.bitsPerPixel = 16;
    f.blockBytes = 2;
    f.alpha = Channel{8, 8};
  }
  return f;
}

// Each row opens with two blanks, and its last byte is followed by ", " and a line break. If
// bytes.size() is not a whole multiple of rowBytes, the last line has no break.
void WriteRows(Text& text, std::span<const std::uint8_t> bytes, std::size_t rowBytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % rowBytes == 0) text << "  ";
    text.Hex(bytes[i], 2);
    text << (i % rowBytes == rowBytes - 1 ? ", \n" : ", ");
  }
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

std::span<const std::string_view> Lvgl8PixelNames() { return kNames; }

std::optional<std::string_view> Lvgl8PixelsFor(std::string_view given) {
  // These two are handled before the normalising, since "RGB565" would not match any word in the
  // table.
  if (given == "pal8") return "lvgl-i8";
  if (given == "RGB565") return "rgb565le";
  std::string word = Upper(given);
  // The prefixes are stripped in this order, so "lv_img_cf_indexed_4bit" becomes
  // "CF_INDEXED_4BIT", then "INDEXED_4BIT", and then "INDEXED4BIT" once the underscores go, which
  // gives lvgl-i4.
  for (const std::string_view prefix : {"LV_IMG_", "CF_"}) {
    if (word.starts_with(prefix)) word.erase(0, prefix.size());
  }
  std::erase(word, '_');
  for (const Lvgl8Format& f : kFormats) {
    if (f.pixels == given || f.word == word) return f.pixels;
  }
  return std::nullopt;
}

void Lvgl8Writer::Prepare(const ArgbPixels& picture, std::string_view pixels, Dither dither) {
  pixels_ = FormatOf(pixels).pixels;
  width_ = picture.width;
  height_ = picture.height;
  // bits_ reset to 0 marks true colour for WriteText; the indexed and alpha-only paths set it to
  // their depth.
  alpha_ = pixels_ == "lvgl-argb8565";
  bits_ = 0;
  if (pixels_ == "rgb565le" || alpha_) {
    PrepareTrueColour(picture, alpha_, dither);
  } else if (pixels_.starts_with("lvgl-i")) {
    PrepareIndexed(picture, BitsOf(pixels_), dither);
  } else {
    PrepareAlphaOnly(picture, BitsOf(pixels_), dither);
  }
}

void Lvgl8Writer::PrepareTrueColour(const ArgbPixels& picture, bool alpha, Dither dither) {
  depth8_.Write(picture, Depth8(alpha), dither);
  // Both depths are written with the same dither, so each #if block of the file holds the same
  // picture at its own depth.
  depth16_.Write(picture, *FindPixelFormat(alpha ? "lvgl-argb8565" : "rgb565le"), dither);
  // LV_COLOR_16_SWAP: the two bytes of the colour swapped, the alpha byte where it was.
  const std::span<const std::uint8_t> bytes16 = depth16_.Bytes();
  swapped16_.assign(bytes16.begin(), bytes16.end());
  const std::size_t step = alpha ? 3 : 2;
  // With alpha, a pixel takes 3 bytes, so i steps by 3 and only bytes 0 and 1 of each pixel are
  // swapped. For example, 0x1F 0xF8 0x80 becomes 0xF8 0x1F 0x80.
  for (std::size_t i = 0; i + 1 < swapped16_.size(); i += step) std::swap(swapped16_[i], swapped16_[i + 1]);
  // 32 bits hold every colour as it is: B, G, R and the alpha (0xFF without).
  depth32_.resize(picture.argb.size() * 4);
  for (std::size_t i = 0; i < picture.argb.size(); ++i) {
    const std::uint32_t argb = alpha ? picture.argb[i] : picture.argb[i] | 0xFF000000u;
    for (std::size_t b = 0; b < 4; ++b) depth32_[4 * i + b] = static_cast<std::uint8_t>(argb >> (8 * b));
  }
  // What is shown is taken from the 16-bit copy, although the reader's LV_COLOR_DEPTH decides
  // which block it will use.
  shown_.assign(depth16_.Shown().begin(), depth16_.Shown().end());
}

void Lvgl8Writer::PrepareIndexed(const ArgbPixels& picture, std::uint32_t bits, Dither dither) {
  bits_ = bits;
  const Reduced& reduced = reduction_.ToPalette(picture, std::size_t{1} << bits, dither);
  palette_ = reduced.palette;
  shown_.resize(reduced.indexes.size());
  // shown_ is filled before the palette is padded, so every index it uses refers to a colour of
  // the picture.
  for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i] = palette_[reduced.indexes[i]];
  // Entries beyond the picture's colours are transparent black, as the converter leaves them.
  palette_.resize(std::size_t{1} << bits, 0);
  PackIndexes(reduced.indexes, bits);
}

void Lvgl8Writer::PrepareAlphaOnly(const ArgbPixels& picture, std::uint32_t bits, Dither dither) {
  bits_ = bits;
  const Reduced& reduced = reduction_.ToLevels(picture, bits, LevelsOf::Alpha, dither);
  // With an empty palette, WritePacked writes no palette lines and data_size counts only the
  // packed rows.
  palette_.clear();
  shown_.resize(reduced.indexes.size());
  for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i] = reduced.palette[reduced.indexes[i]];
  PackIndexes(reduced.indexes, bits);
}

// Rows of `bits`-bit values, the first pixel in the highest bits, padded to whole bytes.
void Lvgl8Writer::PackIndexes(std::span<const std::uint8_t> indexes, std::uint32_t bits) {
  // The rows are not aligned beyond whole bytes. For example, a width of 5 at 2 bits takes 10
  // bits, which gives a rowBytes of 2.
  const std::size_t rowBytes = (std::size_t{width_} * bits + 7) / 8;
  packed_.assign(rowBytes * height_, 0);
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::uint8_t* row = packed_.data() + std::size_t{y} * rowBytes;
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::size_t at = std::size_t{x} * bits;
      // For example, with bits 2 and x 5, at is 10, so the value lands in byte 1 with shift 4,
      // which is bits 5 and 4.
      const auto shift = static_cast<std::uint32_t>(8 - bits - at % 8);
      row[at / 8] |= static_cast<std::uint8_t>(indexes[std::size_t{y} * width_ + x] << shift);
    }
  }
}

void Lvgl8Writer::WriteTrueColour(Text& text) const {
  // This counts the extra alpha byte a pixel carries, 1 or 0, and it widens each depth's row. With
  // alpha and a width of 10, the 8-bit rows take 20 bytes and the 16-bit rows take 30.
  const std::size_t pixelBytes = alpha_ ? 1 : 0;
  const std::string_view alphaWords = alpha_ ? "Alpha 8 bit, " : "";
  text << "#if LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8\n";
  text << "  /*Pixel format: " << alphaWords << "Red: 3 bit, Green: 3 bit, Blue: 2 bit*/\n";
  WriteRows(text, depth8_.Bytes(), std::size_t{width_} * (1 + pixelBytes));
  text << "#endif\n";
  text << "#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0\n";
  text << "  /*Pixel format: " << alphaWords << "Red: 5 bit, Green: 6 bit, Blue: 5 bit*/\n";
  WriteRows(text, depth16_.Bytes(), std::size_t{width_} * (2 + pixelBytes));
  text << "#endif\n";
  text << "#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0\n";
  text << "  /*Pixel format: " << alphaWords
       << "Red: 5 bit, Green: 6 bit, Blue: 5 bit BUT the 2 color bytes are swapped*/\n";
  WriteRows(text, swapped16_, std::size_t{width_} * (2 + pixelBytes));
  text << "#endif\n";
  text << "#if LV_COLOR_DEPTH == 32\n";
  text << "  /*Pixel format: " << (alpha_ ? "Alpha 8 bit" : "Fix 0xFF: 8 bit")
       << ", Red: 8 bit, Green: 8 bit, Blue: 8 bit*/\n";
  WriteRows(text, depth32_, std::size_t{width_} * 4);
  text << "#endif\n";
}

void Lvgl8Writer::WritePacked(Text& text) const {
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    text << "  ";
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
      // Each entry is written low byte first, so a colour held as 0xAARRGGBB comes out as B, G, R,
      // A.
      text.Hex(palette_[i] >> shift & 0xFFu, 2);
      text << ", ";
    }
    text << "\t/*Color of index " << std::uint64_t{i} << "*/\n";
  }
  if (!palette_.empty()) text << "\n";
  WriteRows(text, packed_, (std::size_t{width_} * bits_ + 7) / 8);
}

void Lvgl8Writer::WriteText(Text& text, std::string_view name) const {
  const std::string attribute = "LV_ATTRIBUTE_IMG_" + Upper(name);
  text << "#ifdef __has_include\n"
          "    #if __has_include(\"lvgl.h\")\n"
          "        #ifndef LV_LVGL_H_INCLUDE_SIMPLE\n"
          "            #define LV_LVGL_H_INCLUDE_SIMPLE\n"
          "        #endif\n"
          "    #endif\n"
          "#endif\n\n"
          "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n"
          "    #include \"lvgl.h\"\n"
          "#else\n"
          "    #include \"lvgl/lvgl.h\"\n"
          "#endif\n\n\n"
          "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n"
          "#define LV_ATTRIBUTE_MEM_ALIGN\n"
          "#endif\n\n";
  text << "#ifndef " << attribute << "\n#define " << attribute << "\n#endif\n\n";
  text << "const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST " << attribute << " uint8_t " << name
       << "_map[] = {\n";
  // bits_ is still 0 only after PrepareTrueColour.
  if (bits_ == 0) {
    WriteTrueColour(text);
  } else {
    WritePacked(text);
  }
  text << "};\n\n";
  const std::uint64_t pixels = std::uint64_t{width_} * height_;
  text << "const lv_img_dsc_t " << name << " = {\n";
  text << "  .header.cf = " << FormatOf(pixels_).cf << ",\n";
  text << "  .header.always_zero = 0,\n  .header.reserved = 0,\n";
  text << "  .header.w = " << std::uint64_t{width_} << ",\n";
  text << "  .header.h = " << std::uint64_t{height_} << ",\n";
  text << "  .data_size = ";
  if (bits_ != 0) {
    text << std::uint64_t{4 * palette_.size() + packed_.size()};
  } else {
    // The array's size depends on LV_COLOR_DEPTH, which the writer cannot know, so the size is
    // left as an expression for the compiler to work out.
    text << pixels << (alpha_ ? " * LV_IMG_PX_SIZE_ALPHA_BYTE" : " * LV_COLOR_SIZE / 8");
  }
  text << ",\n  .data = " << name << "_map,\n};\n";
}

}  // namespace bq::foreign
