// Sizes a file gives for a raw array beside any layout: defines and constants of the
// array's stem, the expression in its [], comments beside it, its name, a struct that names
// it, Image2Lcd's header. A clue is taken only where the data is exactly a picture of it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "LayoutTest.h"
#include "foreign/ReadForeign.h"
#include "foreign/SizeClues.h"

namespace bq::foreign::test {
namespace {

const std::filesystem::path kSizes = std::filesystem::path(BQ_SOURCE_DIR) / "tests" / "fixtures" / "sizes";

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::byte> Bytes(const std::string& text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

TEST(SizeClues, AStemIsTheNameWithoutWhatOnlySaysData) {
  const struct {
    const char* name;
    const char* stem;
  } cases[] = {
      {"logo", "logo"},
      {"logo_bmp", "logo"},
      {"LOGO_TOP_bmp", "logotop"},
      {"logo_top", "logotop"},
      {"splash1_data", "splash1"},
      {"dragonBitmap", "dragon"},
      {"closeX", "close"},
      {"ball", "ball"},
      {"wave_bits", "wave"},
      {"gImage_face", "face"},
      {"epd_bitmap_cat", "cat"},
      {"image_map", "image"},
      // Nothing is taken that would leave less than two characters, nor a word within a word.
      {"data", "data"},
      {"x_bits", "xbits"},
      {"bitmap", "bitmap"},
      {"roadmap", "roadmap"},
      {"boX", "bo"},
      {"BOX", "box"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArrayStem(c.name), c.stem) << c.name;
}

// The first clue of the array `a` in a small text.
struct ClueCase {
  std::string text;
  SizeClue from;
  std::uint32_t width, height;
  std::uint64_t dataOffset = 0;
  std::uint32_t bits = 0;
};

TEST(SizeClues, EachKindIsFoundAsAPersonReadsIt) {
  const ClueCase cases[] = {
      {"const uint16_t aWidth = 8;\nconst uint16_t aHeight = 2;\nconst unsigned char a[] = {1};\n", SizeClue::Define, 8, 2},
      {"#define A_W 8\n#define A_H 2\nconst unsigned char a[] = {1};\n", SizeClue::Define, 8, 2},
      // A stem of one letter is too short to go by: a_data is no stem "a".
      {"#define AWIDTH 8\n#define AHEIGHT 2\nconst unsigned char a_data[] = {1};\n", SizeClue::None, 0, 0},
      {"#define BALLWIDTH 8\n#define BALLHEIGHT 2\nconst unsigned char ball[] = {1};\n", SizeClue::Define, 8, 2},
      {"#define LOGO_TOP_WIDTH 8\n#define LOGO_TOP_HEIGHT 2\n#define LOGO_WIDTH 9\n#define LOGO_HEIGHT 9\n"
       "const unsigned char logo_top[] = {1};\n", SizeClue::Define, 8, 2},
      {"int closeWidth = 8;\nint closeHeight = 2;\nconst unsigned char closeX[] = {1};\n", SizeClue::Define, 8, 2},
      {"#define splash1_width 8\n#define splash1_height 2\nconst unsigned char splash1_data[] = {1};\n", SizeClue::Define, 8, 2},
      // Two names alike but for case and separators that disagree say nothing.
      {"#define LOGO_W 8\n#define logoW 9\n#define LOGO_H 2\nconst unsigned char logo[] = {1};\n", SizeClue::None, 0, 0},
      {"#define W 30\n#define H 4\nconst unsigned char a[(W + 7) / 8 * H] = {1};\n", SizeClue::Dimension, 30, 4},
      {"#define D_WIDTH 16\n#define D_HEIGHT 4\nconst unsigned char a[D_WIDTH * D_HEIGHT / 8] = {1};\n",
       SizeClue::Dimension, 16, 4},
      {"#define ROWS_H 4\n#define COLS_W 16\nconst unsigned char a[ROWS_H][COLS_W / 8] = {1};\n", SizeClue::Dimension, 16, 4},
      // A name that is neither side, or a width twice over, is no size.
      {"#define W 8\n#define N 4\nconst unsigned char a[W * N] = {1};\n", SizeClue::None, 0, 0},
      {"#define GRAPH 8\n#define W 4\nconst unsigned char a[W * GRAPH] = {1};\n", SizeClue::None, 0, 0},
      {"// Image Size : 240x135\nconst unsigned char a[] = {1};\n", SizeClue::Comment, 240, 135},
      {"const unsigned char a[] = { // 60x60\n1};\n", SizeClue::Comment, 60, 60},
      {"/* width: 128, height: 64 */\nconst unsigned char a[] = {1};\n", SizeClue::Comment, 128, 64},
      {"// 'a', 128x64px\nconst unsigned char a[] = {1};\n", SizeClue::Comment, 128, 64},
      {"// 32 * 16\nconst unsigned char a[] = {1};\n", SizeClue::Comment, 32, 16},
      // Far before the array, in another array, or hex literals: no clue.
      {"// Image Size : 240x135 pixels\n\n#if defined(__AVR__)\n#include <avr/pgmspace.h>\n#endif\n\n"
       "const unsigned char a[] = {1};\n", SizeClue::Comment, 240, 135},
      {"// 60x60\nconst unsigned char b[] = {1};\nconst unsigned char a[] = {1};\n", SizeClue::None, 0, 0},
      {"// 60x60\n" + std::string(40, '\n') + "const unsigned char a[] = {1};\n", SizeClue::None, 0, 0},
      {"const unsigned char b[] = {1, // 60x60\n};\nconst unsigned char a[] = {1};\n", SizeClue::None, 0, 0},
      {"// 0x10x20 0X80\nconst unsigned char a[] = {1};\n", SizeClue::None, 0, 0},
      {"const unsigned char digit_24x28px[] = {1};\n", SizeClue::Name, 24, 28},
      {"const unsigned char logo_128x64[] = {1};\n", SizeClue::Name, 128, 64},
      {"const unsigned char a[] = {1};\nstruct { const unsigned char* d; int w; int h; } i = { a, 16, 8 };\n",
       SizeClue::Struct, 16, 8},
      {"const unsigned char a[] = {1};\nconst Img i = { a, 16, 8 };\n", SizeClue::Struct, 16, 8},
      {"const unsigned char a[] = {1};\nconst Img i = { 16, 8, a };\n", SizeClue::Struct, 16, 8},
      {"const unsigned char a[] = {1};\nconst Img i = { .width = 24, .height = 24, .data = a };\n", SizeClue::Struct, 24, 24},
      {"const unsigned char a[] = {1};\nconst Sprite s = { .x = 1, .y = 1, .img = { &a, 16, 8 } };\n", SizeClue::Struct, 16, 8},
      {"const unsigned char a[] = { /* 0X00,0X01,0X80,0X00,0X40,0X00, */\n0X01};\n", SizeClue::Header, 128, 64, 0, 1},
      {"const unsigned char a[] = { /* 0X10,0X01,0X00,0X32,0X00,0X18, */\n0X01};\n", SizeClue::Header, 50, 24, 0, 1},
      {"const unsigned char a[] = { /* 0X00,0X10,0X28,0X00,0X28,0X00,0X01,0X1B, */\n0X01};\n", SizeClue::Header, 40, 40, 0, 16},
      // Scanned by columns: the stored rows are the height long.
      {"const unsigned char a[] = { /* 0X01,0X01,0X28,0X01,0X80,0X00, */\n0X01};\n", SizeClue::Header, 128, 296, 0, 1},
      {"const unsigned char a[] = { /* 0X81,0X01,0X80,0X00,0X50,0X00, */\n0X01};\n", SizeClue::Header, 80, 128, 0, 1},
      // A scan mode with bits of unknown meaning is no header.
      {"const unsigned char a[] = { /* 0X02,0X01,0X80,0X00,0X40,0X00, */\n0X01};\n", SizeClue::None, 0, 0},
      {"const unsigned char a[] = { /* 0X00,0X01,0X08,0X00,0X02,0X00, */\n0X00,0X01,0X08,0X00,0X02,0X00,1,2};\n",
       SizeClue::Header, 8, 2, 6, 1},
      {"const unsigned char a[] = {0X00,0X01,0X08,0X00,0X02,0X00,1,2};\n", SizeClue::Header, 8, 2, 6, 1},
      // A comment of six bytes that cannot be a header (16 bits in six) is none.
      {"const unsigned char a[] = { /* 0X00,0X10,0X08,0X00,0X02,0X00, */\n0X01};\n", SizeClue::None, 0, 0},
  };
  std::vector<CluedSize> clues;
  for (const ClueCase& c : cases) {
    SCOPED_TRACE(c.text);
    Read r;
    ReadText(c.text, r);
    ASSERT_TRUE(r.ok) << r.error;
    std::int32_t index = -1;
    for (std::size_t i = 0; i < r.facts.arrays.size(); ++i) {
      const std::string& name = r.facts.arrays[i].name;
      if (name == "a" || name == "a_data" || name == "ball" || name == "logo_top" || name == "closeX" ||
          name == "splash1_data" || name == "logo" || name == "digit_24x28px" || name == "logo_128x64") {
        index = static_cast<std::int32_t>(i);
      }
    }
    ASSERT_GE(index, 0);
    FindSizeClues(r.facts, index, clues);
    if (c.from == SizeClue::None) {
      EXPECT_TRUE(clues.empty()) << SizeClueName(clues.front().from) << " " << clues.front().width << "x"
                                 << clues.front().height;
      continue;
    }
    ASSERT_FALSE(clues.empty());
    EXPECT_EQ(SizeClueName(clues.front().from), SizeClueName(c.from));
    EXPECT_EQ(clues.front().width, c.width);
    EXPECT_EQ(clues.front().height, c.height);
    EXPECT_EQ(clues.front().dataOffset, c.dataOffset);
    EXPECT_EQ(clues.front().bitsPerPixel, c.bits);
  }
}

TEST(SizeClues, TheReaderKeepsEachBracketAsWritten) {
  Read r;
  ReadText("#define W 8\nconst unsigned char a[(W + 7) / 8 * 2][] = {1};\nconst char b[] = \"\";\n", r);
  ASSERT_EQ(r.facts.arrays.size(), 2u);
  EXPECT_EQ(r.facts.arrays[0].dimensionTexts, (std::vector<std::string>{"( W + 7 ) / 8 * 2", ""}));
  EXPECT_EQ(r.facts.arrays[1].dimensionTexts, std::vector<std::string>{""});
}

// The fixtures, one a kind, read without options: each is read at the size its clue gives,
// in the format the guess takes among those that fit it (the 16-bit ones have red and blue
// alike: either order reads the same, the table's first is taken), and says where the size
// came from.
TEST(SizeClues, ARawArrayIsReadAtTheSizeItsFileGives) {
  const struct {
    const char* file;
    SizeClue from;
    const char* pixels;
    std::uint32_t width, height;
  } cases[] = {
      {"define.c", SizeClue::Define, "monob", 16, 16},
      {"dimension.c", SizeClue::Dimension, "gray", 24, 20},
      {"comment.c", SizeClue::Comment, "rgb565le", 40, 30},
      {"name.c", SizeClue::Name, "monob", 24, 28},
      {"struct.c", SizeClue::Struct, "monob", 32, 16},
      {"header.c", SizeClue::Header, "rgb565le", 20, 20},
      {"header_in_data.c", SizeClue::Header, "monob", 32, 16},
  };
  ForeignReader reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = FileText(kSizes / c.file);
    const ForeignResult& r = reader.Read(Bytes(text), {});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.findings.empty());
    const Description& d = r.description;
    EXPECT_EQ(d.layout, Layout::Raw);
    EXPECT_EQ(SizeClueName(d.sizeFrom), SizeClueName(c.from));
    EXPECT_EQ(d.size, SizeSource::Stated);
    EXPECT_TRUE(d.pixelsGuessed);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.pixels, c.pixels);
    // The same pixels as the format and size given.
    const std::vector<std::uint32_t> argb = r.picture.argb;
    ReadOptions given;
    given.pixels = d.pixels;
    given.width = c.width;
    given.height = c.height;
    const std::uint64_t offset = d.dataOffset;
    if (offset == 0) {
      const ForeignResult& g = reader.Read(Bytes(text), given);
      ASSERT_EQ(g.error, "");
      EXPECT_EQ(g.picture.argb, argb);
      EXPECT_EQ(g.description.sizeFrom, SizeClue::None);
    }
  }
}

// A clue is a proposal: where the data cannot be a picture of it, or where a layout or the
// options state the size, it is not taken.
TEST(SizeClues, AClueNeverOverridesWhatIsStatedOrGivenNorASizeTheDataCannotHold) {
  ForeignReader reader;
  const std::string unfit = FileText(kSizes / "define_unfit.c");
  const ForeignResult& guessed = reader.Read(Bytes(unfit), {});
  ASSERT_EQ(guessed.error, "");
  EXPECT_EQ(guessed.description.size, SizeSource::Guessed);
  EXPECT_EQ(guessed.description.sizeFrom, SizeClue::None);

  ReadOptions size;
  size.width = 8;
  size.height = 2;
  const std::string define = FileText(kSizes / "define.c");
  const ForeignResult& given = reader.Read(Bytes(define), size);
  ASSERT_EQ(given.error, "");
  EXPECT_EQ(given.description.size, SizeSource::Given);
  EXPECT_EQ(given.description.sizeFrom, SizeClue::None);
  EXPECT_EQ(given.description.width, 8u);

  // XBM states its size in its own defines; a comment beside it says otherwise.
  const std::string xbm = "// 16x4\n#define x_width 8\n#define x_height 8\nstatic unsigned char x_bits[] = {"
                          "0x01,0x02,0x04,0x08,0x10,0x20,0x40,0x80};\n";
  const ForeignResult& stated = reader.Read(Bytes(xbm), {});
  ASSERT_EQ(stated.error, "");
  EXPECT_EQ(stated.description.layout, Layout::Xbm);
  EXPECT_EQ(stated.description.sizeFrom, SizeClue::None);
  EXPECT_EQ(stated.description.width, 8u);

  // A format given: the clue only where that format fits it.
  ReadOptions gray;
  gray.pixels = "gray";
  const ForeignResult& notThisFormat = reader.Read(Bytes(define), gray);
  ASSERT_EQ(notThisFormat.error, "");
  EXPECT_EQ(notThisFormat.description.sizeFrom, SizeClue::None);
  ReadOptions monob;
  monob.pixels = "monob";
  const ForeignResult& thisFormat = reader.Read(Bytes(define), monob);
  ASSERT_EQ(thisFormat.error, "");
  EXPECT_EQ(thisFormat.description.sizeFrom, SizeClue::Define);
  EXPECT_EQ(thisFormat.description.pixelsGuessed, false);
  EXPECT_EQ(thisFormat.description.width, 16u);
}

}  // namespace
}  // namespace bq::foreign::test
