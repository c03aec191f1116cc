// Arrays that hold a whole picture file: tiny PNG, JPEG, GIF and BMP files made by
// ImageMagick, each held in an array of bytes, a string, LVGL 9's RAW and LVGL 8's
// CF_RAW_ALPHA, read to the pixels ImageMagick decodes from the same file (`convert FILE
// rgba:`, see tests/fixtures/embedded/README.md); damaged and hostile files are refused
// by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/EmbeddedImage.h"
#include "foreign/ReadForeign.h"

namespace bq::foreign {
namespace {

// Root of the embedded-file fixtures, each with a matching .rgba file of decoded pixels.
const std::filesystem::path kFiles = std::filesystem::path(BQ_SOURCE_DIR) / "tests" / "fixtures" / "embedded";

using Bytes = std::vector<std::uint8_t>;

// The whole file in binary. A missing file gives an empty vector, which the tests assert against.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A byte written as 0x followed by two lowercase hex digits.
std::string Hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

// The file's bytes as a C array of bytes, 12 a line.
std::string ByteArray(const Bytes& file, std::string_view type, std::string_view name) {
  std::string text = std::string(type) + " " + std::string(name) + "[] = {";
  // A new indented line starts before every twelfth byte, and every byte, including the last, is
  // followed by a comma.
  for (std::size_t i = 0; i < file.size(); ++i) text += (i % 12 == 0 ? "\n  " : " ") + Hex(file[i]) + ",";
  return text + "\n};\n";
}

// The file's bytes as a string literal, every byte an escape, in lines of 16.
std::string StringArray(const Bytes& file) {
  std::string text = "const char logo[] =";
  for (std::size_t i = 0; i < file.size(); ++i) {
    // Every 16 bytes close one quoted piece and open the next. Adjacent C string literals join
    // into one, so the pieces read as a single string.
    if (i % 16 == 0) text += i == 0 ? "\n  \"" : "\"\n  \"";
    // The 0x prefix is dropped, so each byte becomes a \xNN escape.
    text += "\\x" + Hex(file[i]).substr(2);
  }
  return text + "\";\n";
}

// The file as an LVGL 9 RAW_ALPHA image, with the given size in its header and data_size taken
// from sizeof the array.
std::string LvglV9(const Bytes& file, std::uint32_t width, std::uint32_t height) {
  return ByteArray(file, "const uint8_t", "logo_map") +
         "const lv_image_dsc_t logo = {\n  .header.magic = LV_IMAGE_HEADER_MAGIC,\n"
         "  .header.cf = LV_COLOR_FORMAT_RAW_ALPHA,\n  .header.w = " + std::to_string(width) + ",\n  .header.h = " +
         std::to_string(height) + ",\n  .data_size = sizeof(logo_map),\n  .data = logo_map,\n};\n";
}

// The file as an LVGL 8 CF_RAW_ALPHA image, with data_size written out as the byte count and the
// colour format given after it.
std::string LvglV8(const Bytes& file, std::uint32_t width, std::uint32_t height) {
  return ByteArray(file, "const LV_ATTRIBUTE_MEM_ALIGN uint8_t", "logo_map") +
         "const lv_img_dsc_t logo = {\n  .header.always_zero = 0,\n  .header.w = " + std::to_string(width) +
         ",\n  .header.h = " + std::to_string(height) + ",\n  .data_size = " + std::to_string(file.size()) +
         ",\n  .header.cf = LV_IMG_CF_RAW_ALPHA,\n  .data = logo_map,\n};\n";
}

// Reads a C text with default options.
const ForeignResult& ReadText(ForeignReader& reader, const std::string& text) {
  return reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), ReadOptions{});
}

// ImageMagick's RGBA bytes as $AARRGGBB words.
std::vector<std::uint32_t> Expected(const std::filesystem::path& rgba) {
  const Bytes bytes = ReadBytes(rgba);
  std::vector<std::uint32_t> words;
  // The loop stops before a trailing group of fewer than four bytes. The R, G, B, A bytes are
  // rearranged so that alpha becomes the top byte of the word.
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    words.push_back(std::uint32_t{bytes[i + 3]} << 24 | std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 |
                    bytes[i + 2]);
  }
  return words;
}

// The same pixel: each channel within `tolerance`, and any colour where both are fully
// transparent.
bool SamePixel(std::uint32_t a, std::uint32_t b, std::uint32_t tolerance) {
  // Two fully transparent pixels match whatever their colour channels hold.
  if (a >> 24 == 0 && b >> 24 == 0) return true;
  for (const std::uint32_t shift : {0u, 8u, 16u, 24u}) {
    const auto ca = static_cast<std::int32_t>(a >> shift & 0xFF);
    const auto cb = static_cast<std::int32_t>(b >> shift & 0xFF);
    // Channels are compared as signed values so the difference cannot wrap around below zero.
    if (static_cast<std::uint32_t>(ca > cb ? ca - cb : cb - ca) > tolerance) return false;
  }
  return true;
}

struct FileCase {
  const char* file;
  const char* pixels;
  std::uint32_t width, height;
};

// One of each form a firmware file writes: the plain kinds, palettes, grey, alpha, the
// progressive and interlaced orders, and the BMP depths.
const FileCase kFileCases[] = {
    {"rgba9x6.png", "png", 9, 6},
    {"palette17x11.png", "png", 17, 11},
    {"grey17x11.png", "png", 17, 11},
    {"baseline17x11.jpg", "jpeg", 17, 11},
    {"progressive17x11.jpg", "jpeg", 17, 11},
    {"greyscale17x11.jpg", "jpeg", 17, 11},
    {"transparent9x6.gif", "gif", 9, 6},
    {"interlaced17x11.gif", "gif", 17, 11},
    {"rgb17x11.bmp", "bmp", 17, 11},
    {"argb9x6.bmp", "bmp", 9, 6},
    {"index1_17x11.bmp", "bmp", 17, 11},
    {"index4_17x11.bmp", "bmp", 17, 11},
    {"index8_17x11.bmp", "bmp", 17, 11},
    {"rgb565_17x11.bmp", "bmp", 17, 11},
    {"os2_17x11.bmp", "bmp", 17, 11},
};

// Each fixture is embedded four ways: as a byte array, as a string, as LVGL 9 RAW and as LVGL 8
// CF_RAW. Every form must decode to ImageMagick's pixels at the file's own size.
TEST(ImageFile, EveryFormOfArrayGivesThePixelsOfTheFileItHolds) {
  ForeignReader reader;
  for (const FileCase& c : kFileCases) {
    const Bytes file = ReadBytes(kFiles / c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    // The expected pixels come from the fixture's name with the .rgba extension.
    const std::vector<std::uint32_t> expected = Expected((kFiles / c.file).replace_extension(".rgba"));
    ASSERT_EQ(expected.size(), std::size_t{c.width} * c.height) << c.file;
    // Another JPEG decoder may round a level differently; the same library gives the same.
    const std::uint32_t tolerance = std::string_view(c.pixels) == "jpeg" ? 1 : 0;
    struct Form {
      const char* what;
      std::string text;
      Layout layout;
      const char* summary;
    };
    const Form forms[] = {
        {"bytes", ByteArray(file, "const unsigned char", "logo"), Layout::ImageFile, "Bilddatei, "},
        {"string", StringArray(file), Layout::ImageFile, "Bilddatei, "},
        {"LVGL 9 RAW", LvglV9(file, c.width, c.height), Layout::LvglV9, "LVGL 9, RAW_ALPHA, "},
        {"LVGL 8 CF_RAW", LvglV8(file, c.width, c.height), Layout::LvglV8, "LVGL 8, CF_RAW_ALPHA, "},
    };
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(c.file) + " as " + form.what);
      const ForeignResult& r = ReadText(reader, form.text);
      ASSERT_TRUE(r.foreign);
      ASSERT_EQ(r.error, "");
      EXPECT_TRUE(r.findings.empty());
      EXPECT_EQ(r.description.layout, form.layout);
      EXPECT_EQ(r.description.pixels, c.pixels);
      EXPECT_EQ(r.description.size, SizeSource::Stated);
      EXPECT_EQ(r.description.width, c.width);
      EXPECT_EQ(r.description.height, c.height);
      // rfind at position 0 returns 0 only when the summary begins with the form's prefix.
      EXPECT_EQ(r.summary.rfind(form.summary, 0), 0u) << r.summary;
      ASSERT_EQ(r.picture.width, c.width);
      ASSERT_EQ(r.picture.height, c.height);
      ASSERT_EQ(r.picture.argb.size(), expected.size());
      std::size_t wrong = 0;
      // Counts the pixels that differ, so one failure reports them all at once.
      for (std::size_t i = 0; i < expected.size(); ++i) wrong += SamePixel(r.picture.argb[i], expected[i], tolerance) ? 0u : 1u;
      EXPECT_EQ(wrong, 0u) << "first pixel " << std::hex << r.picture.argb[0] << " expected " << expected[0];
    }
  }
}

// A copy of a fixture with some of its bytes changed.
Bytes Changed(const char* file, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  // Bytes that would fall past the end of the file are skipped, so a change can never grow the
  // file.
  Bytes b = ReadBytes(kFiles / file);
  for (const std::uint8_t byte : bytes) {
    if (at < b.size()) b[at] = byte;
    ++at;
  }
  return b;
}

Bytes Cut(const char* file, std::size_t keep) {
  Bytes b = ReadBytes(kFiles / file);
  // A keep larger than the file leaves the file whole.
  b.resize(std::min(b.size(), keep));
  return b;
}

// The offset of the JPEG's frame header (its marker's first byte).
std::size_t FrameAt(const Bytes& jpeg) {
  // Scans from just past the two-byte start marker for FF C0, the baseline frame marker, and
  // returns 0 when there is none.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
  }
  return 0;
}

Bytes JpegClaiming(std::uint32_t width, std::uint32_t height) {
  Bytes b = ReadBytes(kFiles / "baseline17x11.jpg");
  const std::size_t frame = FrameAt(b);
  // In a JPEG frame header, the 2-byte marker and 2-byte length are followed by one precision
  // byte, then height and width as big-endian 16-bit values, at frame+5 to frame+8.
  b[frame + 5] = static_cast<std::uint8_t>(height >> 8);
  b[frame + 6] = static_cast<std::uint8_t>(height);
  b[frame + 7] = static_cast<std::uint8_t>(width >> 8);
  b[frame + 8] = static_cast<std::uint8_t>(width);
  return b;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(ImageFile, DamagedAndHostileFilesAreRefusedByName) {
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  };
  // In PNG the IHDR width and height are big-endian 32-bit values from offset 16. In GIF the
  // screen size is two little-endian 16-bit values from offset 6. In BMP the width and height are
  // little-endian 32-bit values from offset 18, where 0x0186A0 is 100000, and a 1 at offset 30
  // sets RLE compression. 65000 squared passes the decoder but exceeds the 16,777,216-pixel limit,
  // while 65535 squared is refused by the JPEG decoder itself.
  const Case cases[] = {
      {"a PNG cut in its pixels", Cut("palette17x11.png", 200), "PNG-Datei endet vorzeitig"},
      {"a PNG cut in its header", Cut("palette17x11.png", 20), "PNG-Datei endet vorzeitig"},
      {"a JPEG cut in its scan", Cut("baseline17x11.jpg", 400), "JPEG-Datei endet vorzeitig"},
      {"a JPEG cut before its frame", Cut("baseline17x11.jpg", 30), "JPEG-Datei endet vorzeitig"},
      {"a GIF cut in its pixels", Cut("interlaced17x11.gif", 900), "GIF-Datei endet vorzeitig"},
      {"a BMP cut in its rows", Cut("rgb17x11.bmp", 600), "BMP-Datei endet vorzeitig"},
      {"a JPEG claiming 65000 x 65000", JpegClaiming(65000, 65000),
       "Bild zu groß: 65000 x 65000 Pixel, höchstens 16777216 Pixel werden gelesen"},
      {"a JPEG claiming more than its decoder reads", JpegClaiming(65535, 65535), "JPEG-Datei beschädigt"},
      {"a PNG claiming 65535 x 65535", Changed("palette17x11.png", 16, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}),
       "Bild zu groß: 65535 x 65535 Pixel, höchstens 16777216 Pixel werden gelesen"},
      {"a GIF claiming 65535 x 65535", Changed("transparent9x6.gif", 6, {0xFF, 0xFF, 0xFF, 0xFF}),
       "Bild zu groß: 65535 x 65535 Pixel, höchstens 16777216 Pixel werden gelesen"},
      {"a BMP claiming 100000 x 100000", Changed("rgb17x11.bmp", 18, {0xA0, 0x86, 0x01, 0, 0xA0, 0x86, 0x01, 0}),
       "Bild zu groß: 100000 x 100000 Pixel, höchstens 16777216 Pixel werden gelesen"},
      {"a GIF without a frame", Text(std::string_view("GIF89a\x04\x00\x04\x00\x00\x00\x00;", 14)), "GIF-Datei ohne Bild"},
      {"a BMP of run lengths", Changed("index8_17x11.bmp", 30, {1}), "BMP-Datei mit RLE-Kompression wird hier nicht gelesen"},
      {"SVG text", Text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>"),
       "Das Feld logo enthält eine SVG-Datei; sie wird hier nicht gelesen"},
      {"SVG text after an XML prologue", Text("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- logo -->\n<svg width=\"8\"/>"),
       "Das Feld logo enthält eine SVG-Datei; sie wird hier nicht gelesen"},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every damaged file must give the same error as a byte array and as a string.
    for (const std::string& text : {ByteArray(c.file, "const unsigned char", "logo"), StringArray(c.file)}) {
      const ForeignResult& r = ReadText(reader, text);
      ASSERT_TRUE(r.foreign);
      EXPECT_EQ(r.error, c.error);
      // A refused file yields no picture at all.
      EXPECT_EQ(r.picture.width, 0u);
      EXPECT_TRUE(r.picture.argb.empty());
    }
  }
}

// The JPEG start-of-scan marker.
constexpr std::uint8_t kScan[] = {0xFF, 0xDA};

// Three stray bytes before the scan leave the pixels whole, so the file is still read. The damage
// becomes a single CompressedDamage finding rather than an error.
TEST(ImageFile, DamageThatLeavesAWholePictureIsAFinding) {
  ForeignReader reader;
  const ForeignResult& good = ReadText(reader, ByteArray(ReadBytes(kFiles / "baseline17x11.jpg"), "uint8_t", "logo"));
  EXPECT_TRUE(good.findings.empty());
  // Bytes before the scan that belong to no segment.
  Bytes damaged = ReadBytes(kFiles / "baseline17x11.jpg");
  const auto scan = std::search(damaged.begin(), damaged.end(), std::begin(kScan), std::end(kScan));
  // The stray bytes go in just before the scan marker, outside every segment.
  damaged.insert(scan, {0x12, 0x34, 0x56});
  const ForeignResult& r = ReadText(reader, ByteArray(damaged, "uint8_t", "logo"));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.picture.width, 17u);
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].problem, ForeignProblem::CompressedDamage);
  EXPECT_EQ(r.findings[0].line, 1);
}

TEST(ImageFile, OnlyTheFilesOwnSignaturesMakeAnArrayAFile) {
  struct Case {
    const char* what;
    Bytes bytes;
    FileKind kind;
  };
  // A signature must be complete and consistent. PNG needs all eight bytes. JPEG needs FF D8
  // followed by a real marker such as FF E0. BMP needs a known info-header size (40, or 0x28) at
  // offset 14, while an unknown one like 0x29 is refused. XML counts only if an svg element
  // follows.
  const Case cases[] = {
      {"PNG", Text("\x89PNG\r\n\x1A\n"), FileKind::Png},
      {"JPEG", Text("\xFF\xD8\xFF\xE0"), FileKind::Jpeg},
      {"GIF87a", Text("GIF87a"), FileKind::Gif},
      {"BMP with a known info header", Text(std::string_view("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18)), FileKind::Bmp},
      {"SVG", Text("  <svg>"), FileKind::Svg},
      {"B and M before other bytes", Text(std::string_view("BM\0\0\0\0\0\0\0\0\0\0\0\0\x29\0\0\0", 18)), FileKind::None},
      {"FF D8 before no marker", Text("\xFF\xD8\xFF\x10"), FileKind::None},
      {"PNG's first seven bytes", Text("\x89PNG\r\n\x1A"), FileKind::None},
      {"XML that is no SVG", Text("<?xml version=\"1.0\"?><html/>"), FileKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(FileKindOf(c.bytes), c.kind) << c.what;
  // A bitmap whose bytes begin as a JPEG's but hold no JPEG header is its layout's.
  ForeignReader bitmaps;
  // The image2cpp comment gives the size as 16x2, so the bytes are read as that layout's bitmap
  // even though they begin like a JPEG.
  const ForeignResult& bitmap = ReadText(bitmaps, "// 'logo', 16x2px\nconst unsigned char logo [] PROGMEM = {\n"
                                                  "\t0xff, 0xd8, 0xff, 0xe1\n};\n");
  EXPECT_EQ(bitmap.description.layout, Layout::Image2cpp);
  EXPECT_EQ(bitmap.error, "");
  // Cut before its frame header, a JPEG that no layout claims is still refused by name.
  const ForeignResult& cut = ReadText(bitmaps, "const unsigned char logo [] = { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10 };\n");
  EXPECT_EQ(cut.pictures[0].description.layout, Layout::ImageFile);
  EXPECT_EQ(cut.error, "JPEG-Datei endet vorzeitig");
  // 16-bit words are never a file: they are the native format's or another tool's pixels.
  ForeignReader reader;
  // With 16-bit elements, no picture takes the file layout, whatever values the words hold.
  const ForeignResult& words = ReadText(reader, "const uint16_t w[] = { 0x5089, 0x474E, 0x0A0D, 0x0A1A, 1, 2, 3 };\n");
  for (const PictureInfo& p : words.pictures) EXPECT_NE(p.description.layout, Layout::ImageFile);
}

// A given pixel format overrides file detection, so the PNG's own bytes are read as raw gray.
TEST(ImageFile, AGivenPixelFormatReadsTheBytesRaw) {
  ForeignReader reader;
  const std::string text = ByteArray(ReadBytes(kFiles / "rgba9x6.png"), "const unsigned char", "logo");
  ReadOptions gray;
  gray.pixels = "gray";
  // At width 10, each row is 10 bytes of the file.
  gray.width = 10;
  const ForeignResult& r = reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), gray);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.description.pixels, "gray");
  EXPECT_EQ(r.picture.width, 10u);
  // The second pixel is the PNG signature's second byte, 'P' or 0x50, read as opaque gray.
  EXPECT_EQ(r.picture.argb[1], 0xFF505050u);  // 'P'
}

}  // namespace
}  // namespace bq::foreign
