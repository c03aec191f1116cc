// The quick answer for native files: a text taken as plainly native must be exactly what
// the whole reading leaves to the native reader, and the native files must be taken so.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/ReadForeign.h"

namespace bq::foreign {
namespace {

std::span<const std::byte> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Reading in binary mode keeps carriage returns and every other byte unchanged; a path that cannot
// be opened gives an empty string, not an error.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Read with the quick answer and read whole: the same decision, the same result.
void ExpectSameReading(std::string_view text, const ReadOptions& options, const std::string& what) {
  // Two separate readers, so neither reading can draw on state the other left behind.
  ForeignReader quick;
  ForeignReader whole;
  // a and b are references into each reader's own result and stay valid only while quick and whole
  // live.
  const ForeignResult& a = quick.Read(Bytes(text), options);
  const ForeignResult& b = whole.ReadWhole(Bytes(text), options);
  // A fatal assertion, because once the foreign decision differs, comparing pictures and texts
  // would say nothing more.
  ASSERT_EQ(a.foreign, b.foreign) << what;
  EXPECT_EQ(a.pictures.size(), b.pictures.size()) << what;
  EXPECT_EQ(a.summary, b.summary) << what;
  EXPECT_EQ(a.error, b.error) << what;
  EXPECT_EQ(a.picture.argb, b.picture.argb) << what;
  // A pixel format or a width asks for a raw reading, which never takes the quick way. Only
  // without one must a text that PlainlyNative accepts also be native to the whole reading. With
  // pixels set to "rgb565le", rawAsked is true and this check is skipped.
  const bool rawAsked = !options.pixels.empty() || options.width != 0;
  if (!rawAsked && PlainlyNative(Bytes(text))) {
    EXPECT_FALSE(b.foreign) << what << ": taken as native, yet foreign";
  }
}

TEST(QuickNative, EveryFixtureIsDecidedAsByTheWholeReading) {
  const std::filesystem::path source(BQ_SOURCE_DIR);
  std::size_t files = 0;
  std::size_t quick = 0;
  // Folders that do not exist are skipped. Each file is read twice: without options, and with an
  // array named, so naming an array must not change the decision either.
  for (const char* folder : {"tests/fixtures", "tests/picture/foreign/fixtures", "examples", "fuzz/corpus", "fuzz/corpus-ctext",
                             "fuzz/corpus-pixels", "fuzz/regressions-ctext", "fuzz/regressions-pixels"}) {
    const std::filesystem::path root = source / folder;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const std::string text = ReadWholeFile(entry.path());
      ++files;
      quick += PlainlyNative(Bytes(text)) ? 1u : 0u;
      ExpectSameReading(text, ReadOptions{}, entry.path().string());
      ReadOptions named;
      named.array = "bild";
      ExpectSameReading(text, named, entry.path().string() + " --array bild");
    }
  }
  // The lower bounds keep the test from passing vacuously, as it would if the walk found few files
  // or no file took the quick way any more.
  EXPECT_GT(files, 50u);
  EXPECT_GT(quick, 10u) << "the native fixtures no longer take the quick way";
  std::cout << files << " files, " << quick << " plainly native\n";
}

TEST(QuickNative, TheNativeExamplesAreTakenQuickly) {
  const std::filesystem::path examples = std::filesystem::path(BQ_SOURCE_DIR) / "examples";
  for (const char* name : {"plain_gradient.c", "coded_1bit.c", "coded_runs.c"}) {
    const std::string text = ReadWholeFile(examples / name);
    // A file that cannot be opened reads as empty text and stops here, before PlainlyNative is
    // asked about it.
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(PlainlyNative(Bytes(text))) << name;
  }
}

// One detail away from a native file: the texts a layout or the raw reading takes, and the
// native shapes written otherwise.
TEST(QuickNative, NearNativeTexts) {
  constexpr std::string_view kArray = "const unsigned short pic[] = {1, 2, 3, 4, 5, 6};\n";
  const std::string array(kArray);
  struct Case {
    const char* what;
    std::string text;
    bool quick;
    bool foreign;
  };
  // Each case states the quick answer and the foreign decision separately: a text can be neither
  // quick nor foreign. A block comment left open is such a text: the native reader is left to deal
  // with it.
  const std::vector<Case> cases = {
      {"words alone", array, true, false},
      {"native header with comments", "// 3 x 2 Pixel\nconst unsigned short pic[] = {0x0000, // Format\n0, // Farbe\n"
                                      "3, 2, /* Daten */ 1, 2, 3, 4, 5, 6\n};\n", true, false},
      {"palette end line", "static const uint16_t pic[8] = {0x0101,\n0,\n2,\n1,\n// Palette\n1,\n0xFFFF,\n// Palettenende\n0x8000};\r\n",
       true, false},
      {"unsigned short int const", "unsigned short int const pic[] = {1};", true, false},
      {"image2cpp size comment", "// 'pic', 3x2px\n" + array, false, true},
      {"size comment of a 16-bit colour array", "// Dimensions    : 3x2 pixels\n" + array, false, true},
      {"size comment inside the array", "const unsigned short pic[] = {1, 2, 3, // Dimensions : 3x2 pixels\n4, 5, 6};\n",
       false, true},
      {"size defines", "#define PIC_WIDTH 3\n#define PIC_HEIGHT 2\n" + array, false, true},
      {"size constants after the array", array + "const int picWidth = 3;\nconst int picHeight = 2;\n", false, true},
      {"xxd length companion", array + "unsigned int pic_len = 12;\n", false, true},
      {"a second array of bytes", array + "unsigned char more[] = {1, 2};\n", false, true},
      {"bytes", "const unsigned char pic[] = {1, 2, 3, 4, 5, 6};\n", false, true},
      {"32-bit values", "const uint32_t pic[] = {0x10000, 2};\n", false, true},
      {"a string", "const char pic[] = \"abc\";\n", false, true},
      {"a block comment left open", array + "/* offen", false, false},
      {"a division", "const unsigned short pic[] = {4 / 2};\n", false, false},
      {"nothing after the brace", "const unsigned short pic[] = {1, 2}", false, false},
      {"empty text", "", false, false},
  };
  // Per case: the quick answer, the decision of a plain Read, and agreement of the quick reading
  // with the whole one.
  for (const Case& c : cases) {
    EXPECT_EQ(PlainlyNative(Bytes(c.text)), c.quick) << c.what;
    ForeignReader reader;
    EXPECT_EQ(reader.Read(Bytes(c.text), ReadOptions{}).foreign, c.foreign) << c.what;
    ExpectSameReading(c.text, ReadOptions{}, c.what);
  }
}

// A raw reading asked for never takes the quick way: the words are then read as pixels.
TEST(QuickNative, RawReadingAskedForReadsTheWords) {
  const std::string text = "const unsigned short pic[] = {1, 2, 3, 4, 5, 6};\n";
  ReadOptions pixels;
  pixels.pixels = "rgb565le";
  ReadOptions size;
  size.width = 3;
  size.height = 2;
  // Either option makes rawAsked true, so the text of "words alone" in NearNativeTexts, native
  // without options, is now read as pixels and counts as foreign.
  for (const ReadOptions& options : {pixels, size}) {
    ForeignReader reader;
    EXPECT_TRUE(reader.Read(Bytes(text), options).foreign);
    ExpectSameReading(text, options, options.pixels.empty() ? "--size" : "--pixels");
  }
}

}  // namespace
}  // namespace bq::foreign
