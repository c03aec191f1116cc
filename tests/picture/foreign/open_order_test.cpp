// Orders a layout leaves open: the bytes of 16-bit colours (TFT words, LVGL 8 data
// without its colour-depth blocks) and the pixels of a byte in 1-bit rows (image2cpp).
// The reading takes the smoother order and says it guessed; a stated order is kept, and
// none of the generators' outputs reads otherwise than in its stated order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foreign/PixelFormats.h"
#include "foreign/ReadForeign.h"

namespace bq::foreign {
namespace {

const std::filesystem::path kSource(BQ_SOURCE_DIR);

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> Natural(const char* name) {
  const std::string text = ReadText(kSource / "tests" / "picture" / "foreign" / "fixtures" / name);
  return {text.begin(), text.end()};
}

std::vector<std::uint32_t> Decoded(const std::vector<std::uint8_t>& bytes, const char* pixels, std::uint32_t width,
                                   std::uint32_t height) {
  Description d;
  d.width = width;
  d.height = height;
  DecodedPicture p;
  DecodePixels(bytes, *FindPixelFormat(pixels), d, p);
  return p.argb;
}

// The elements of an initialiser list, `digits` hexadecimal digits each.
std::string Elements(const std::vector<std::uint32_t>& values, int digits) {
  std::string text;
  char item[16];
  for (const std::uint32_t v : values) {
    std::snprintf(item, sizeof item, "0x%0*x, ", digits, v);
    text += item;
  }
  return text;
}

// The bytes as the 16-bit numbers a little-endian device reads them as.
std::vector<std::uint32_t> Words(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(bytes[i] | std::uint32_t{bytes[i + 1]} << 8);
  return words;
}

std::vector<std::uint32_t> BytesOf(const std::vector<std::uint8_t>& bytes, bool mirrored) {
  std::vector<std::uint32_t> values;
  for (std::uint8_t b : bytes) {
    std::uint32_t v = b;
    if (mirrored) {
      v = 0;
      for (std::uint32_t k = 0; k < 8; ++k) v |= (std::uint32_t{b} >> k & 1u) << (7 - k);
    }
    values.push_back(v);
  }
  return values;
}

// TFT_eSPI's form: the size in constants beside the words.
std::string Tft(const std::vector<std::uint8_t>& bytes, const std::string& comment) {
  return comment + "const uint16_t roseWidth = 70;\nconst uint16_t roseHeight = 46;\nconst unsigned short rose[3220] = {" +
         Elements(Words(bytes), 4) + "};\n";
}

std::string Image2cpp(const std::vector<std::uint32_t>& values, const std::string& mode) {
  return "// 'wizard', 250x122px\n" + mode + "const unsigned char epd_bitmap_wizard [] = {" + Elements(values, 2) + "};\n";
}

std::string LvglV8(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> values(bytes.begin(), bytes.end());
  return "const uint8_t rose_map[] = {" + Elements(values, 2) +
         "};\nconst lv_img_dsc_t rose = {\n  .header.cf = LV_IMG_CF_TRUE_COLOR,\n  .header.always_zero = 0,\n"
         "  .header.reserved = 0,\n  .header.w = 70,\n  .header.h = 46,\n  .data_size = 3220 * LV_COLOR_SIZE / 8,\n"
         "  .data = rose_map,\n};\n";
}

const ForeignResult& Read(ForeignReader& reader, const std::string& text, const ReadOptions& options = {}) {
  return reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), options);
}

TEST(OpenOrder, TheSmootherOrderIsTakenAndSaidToBeGuessed) {
  const std::vector<std::uint8_t> rose = Natural("rose.rgb565be");     // 70 x 46, high bytes first
  const std::vector<std::uint8_t> roseLe = [&rose] {                  // the same, low bytes first
    std::vector<std::uint8_t> swapped = rose;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return swapped;
  }();
  const std::vector<std::uint8_t> wizard = Natural("wizard250x122.monob");
  const std::vector<std::uint32_t> roseShown = Decoded(rose, "rgb565be", 70, 46);
  const std::vector<std::uint32_t> wizardShown = Decoded(wizard, "monob", 250, 122);
  struct Case {
    const char* what;
    std::string text;
    const char* pixels;
    bool guessed;
    const std::vector<std::uint32_t>& shown;
    const char* said;  // in the summary
  };
  const Case cases[] = {
      {"TFT words, high byte first", Tft(rose, ""), "rgb565be", true, roseShown, ", Bytefolge geraten"},
      {"TFT words as they are", Tft(roseLe, ""), "rgb565le", true, roseShown, ", Bytefolge geraten"},
      {"TFT words, the swap stated", Tft(rose, "// Pixels : rgb565be\n"), "rgb565be", false, roseShown, ""},
      {"LVGL 8 without blocks, swapped", LvglV8(rose), "rgb565be", true, roseShown, ", Bytefolge geraten"},
      {"LVGL 8 without blocks", LvglV8(roseLe), "rgb565le", true, roseShown, ", Bytefolge geraten"},
      {"image2cpp rows, lowest bit first", Image2cpp(BytesOf(wizard, true), ""), "monob-lsb", true, wizardShown,
       ", Bitfolge geraten"},
      {"image2cpp rows", Image2cpp(BytesOf(wizard, false), ""), "monob", true, wizardShown, ", Bitfolge geraten"},
      {"image2cpp rows, the mode stated", Image2cpp(BytesOf(wizard, true), "// Horizontal - 1 bit per pixel, LSB first\n"),
       "monob-lsb", false, wizardShown, ""},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForeignResult& r = Read(reader, c.text);
    ASSERT_TRUE(r.foreign);
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.findings.empty()) << FindingMessage(r.findings.front());
    EXPECT_EQ(r.description.pixels, c.pixels);
    EXPECT_EQ(r.description.orderGuessed, c.guessed);
    EXPECT_EQ(r.picture.argb, c.shown);
    EXPECT_EQ(r.summary.find(", Bytefolge geraten") != std::string::npos ||
                  r.summary.find(", Bitfolge geraten") != std::string::npos,
              c.guessed)
        << r.summary;
    if (c.guessed) {
      EXPECT_NE(r.summary.find(c.said), std::string::npos) << r.summary;
    }
  }
}

// A format or a swap given is the order: nothing is guessed.
TEST(OpenOrder, AGivenFormatOrSwapIsNotGuessedOver) {
  const std::vector<std::uint8_t> rose = Natural("rose.rgb565be");
  const std::string text = Tft(rose, "");
  ForeignReader reader;
  ReadOptions given;
  given.pixels = "rgb565le";
  EXPECT_EQ(Read(reader, text, given).description.pixels, "rgb565le");
  EXPECT_FALSE(reader.Result().description.orderGuessed);
  ReadOptions swapped;
  swapped.swapBytes = true;
  EXPECT_EQ(Read(reader, text, swapped).description.pixels, "rgb565be");
  EXPECT_FALSE(reader.Result().description.orderGuessed);
  EXPECT_EQ(reader.Result().picture.argb, Decoded(rose, "rgb565be", 70, 46));
}

// The generators' outputs are small pictures of few colours: too little to tell an order
// by. Each reads as its layout states it, as when its format is given.
TEST(OpenOrder, NoGeneratorOutputReadsInTheOtherOrder) {
  ForeignReader reader;
  std::size_t open = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "tests" / "fixtures" / "foreign")) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string text = ReadText(entry.path());
    const ForeignResult& r = Read(reader, text);
    if (!r.foreign || !r.error.empty() || !r.description.orderGuessed) continue;
    ++open;
    const std::vector<std::uint32_t> shown = r.picture.argb;
    ReadOptions stated;
    stated.pixels = r.pictures[r.chosen].description.pixels;
    stated.array = r.description.arrayName;
    EXPECT_EQ(Read(reader, text, stated).picture.argb, shown);
  }
  EXPECT_GT(open, 5u);  // TFT words, image2cpp rows, lcd-image-converter's blocks
}

}  // namespace
}  // namespace bq::foreign
