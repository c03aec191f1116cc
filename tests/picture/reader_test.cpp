/*
 * Tests ReadSource, which reads a C array text into a PictureState: the format word, key colour,
 * width and height from the header lines, a palette up to the line holding "Palettenende", then
 * the pixel items as 16-bit words in PixelBytes, with a German summary or error in the
 * ReadOutcome. Each test writes its text to a temporary file and reads it through the Reader
 * fixture, then checks fields of the state and outcome. Several tests read twice into one state to
 * show what an earlier read must not leave behind. The last tests check ParseItem and ItemNumber
 * on single items, and DecodeQuotedLine on the quoted line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SourceReader.h"
#include "SourceText.h"
#include "TempFile.h"
#include "TestPictures.h"

namespace bq {
namespace {

using test::PalettedExample;
using test::PlainFile;
using test::TempFile;

// The state lives on the heap for the whole test, so successive Read calls share it and later
// checks see whatever an earlier read left.
class Reader : public ::testing::Test {
 protected:
  // The temporary file exists only for this call; ReadSource gets just its path.
  ReadOutcome Read(const std::string& content) {
    const TempFile file(content);
    return ReadSource(*s, file.path());
  }
  std::vector<std::uint16_t> StoredWords() const { return test::StoredWords(*s); }
  // Scans up to the full capacity, not just the bytes used, so stale bytes anywhere past `from`
  // fail the check; from 4, for example, allows exactly two stored words.
  bool PixelBytesZeroFrom(std::size_t from) const {
    for (std::size_t i = from; i < kPixelBytesCapacity; ++i) {
      if (s->PixelBytes[i] != 0) return false;
    }
    return true;
  }

  std::unique_ptr<PictureState> s = std::make_unique<PictureState>();
};

TEST_F(Reader, ReadsThePalettedExample) {
  const ReadOutcome r = Read(PalettedExample());
  EXPECT_NE(r.Status, ReadStatus::FileError);
  EXPECT_EQ(r.Text, "gelesene Zeilen: 12 Palette: 3 Einträge");
  // The expected fields tie the format word to the code parameters: 0x0402 goes with CodeBits 4,
  // ColorCount 2 and CodeMask 15, that is 2^4 − 1, while PalCount counts the three palette entries
  // read.
  EXPECT_EQ(s->Format, 0x0402);
  EXPECT_EQ(s->KeyColor, 0);
  EXPECT_EQ(s->PicWidth, 3);
  EXPECT_EQ(s->PicHeight, 2);
  EXPECT_EQ(s->PalCount, 3);
  EXPECT_EQ(s->CodeBits, 4);
  EXPECT_EQ(s->ColorCount, 2);
  EXPECT_EQ(s->CodeMask, 15u);
  EXPECT_EQ(s->Palette[0], Color16ToEntry(0x001F));
  EXPECT_EQ(s->Palette[1], Color16ToEntry(0x07E0));
  EXPECT_EQ(s->Palette[2], Color16ToEntry(0xF800));
  // An entry past PalCount stays zero.
  EXPECT_EQ(s->Palette[3], ColorEntry{});
  // The empty item before the closing brace makes no word.
  EXPECT_EQ(StoredWords(), (std::vector<std::uint16_t>{0x1021, 0x0003}));
  EXPECT_TRUE(PixelBytesZeroFrom(4));
}

TEST_F(Reader, MissingPaletteEndStopsAndLeavesNoOldPixels) {
  // This first read fills the pixel buffer, so the zero check below shows that the failed paletted
  // read cleared it while keeping the palette read so far.
  Read(PlainFile(4, 1, "0x1111, 0x2222, 0x3333, 0x4444,\n};\n"));
  const ReadOutcome r = Read(PalettedExample("// end"));
  EXPECT_NE(r.Status, ReadStatus::FileError);
  EXPECT_EQ(r.Status, ReadStatus::PaletteEndMissing);
  EXPECT_EQ(r.Text, "es fehlt Palettenende: Zeile 10 lautet :// end");
  EXPECT_EQ(s->PalCount, 3);
  EXPECT_EQ(s->Palette[2], Color16ToEntry(0xF800));
  EXPECT_EQ(s->ColorCount, 2);
  EXPECT_TRUE(PixelBytesZeroFrom(0));
}

TEST_F(Reader, FilesWithoutBraceOrContent) {
  ReadOutcome r = Read("");
  // Even an empty file reports four lines read.
  EXPECT_EQ(r.Text, "gelesene Zeilen: 4 Palette: 0 Einträge");
  EXPECT_EQ(s->Format, 0);
  EXPECT_EQ(s->PicWidth, 0);
  EXPECT_EQ(s->PalCount, 0);

  // Without a brace the format word comes from the start of the last line.
  r = Read("12\n34");
  // With no brace, 34 is the whole format word: its high byte 0 gives CodeBits 0, and ColorCount
  // takes 34.
  EXPECT_EQ(s->Format, 34);
  EXPECT_EQ(s->CodeBits, 0);
  EXPECT_EQ(s->ColorCount, 34);
  EXPECT_EQ(r.Text, "es fehlt Palettenende: Zeile 8 lautet :");
}

TEST_F(Reader, HeaderLinesTakeTheirFirstItem) {
  // A brace in a comment makes that line the brace line; a tab before a value is white space.
  Read("/* { */ 0x0000,\n\t0x001F,  // key\n2, // width\n\v1, 3, 4\n0x1234, 0x5678,\n};\n");
  EXPECT_EQ(s->Format, 0);
  EXPECT_EQ(s->KeyColor, 0x001F);
  EXPECT_EQ(s->PicWidth, 2);
  EXPECT_EQ(s->PicHeight, 1);
  EXPECT_EQ(StoredWords(), (std::vector<std::uint16_t>{0x1234, 0x5678}));

  // A brace line that ends with the brace reads the format word as 0.
  Read("const unsigned short b[] = {\n0x0402,\n0,\n5,\n1,\n");
  EXPECT_EQ(s->Format, 0);
  EXPECT_EQ(s->KeyColor, 0x0402);
  EXPECT_EQ(s->PicWidth, 0);
  EXPECT_EQ(s->PicHeight, 5);
}

// name becomes the test's name; data follows a 16 x 1 header from PlainFile, so no case reaches
// the byte limit; words are the expected stored words.
struct PixelDataCase {
  const char* name;
  const char* data;
  std::vector<std::uint16_t> words;
};

class PixelData : public Reader, public ::testing::WithParamInterface<PixelDataCase> {};

TEST_P(PixelData, StoresTheItemsAsWords) {
  const auto& c = GetParam();
  const ReadOutcome r = Read(PlainFile(16, 1, c.data));
  EXPECT_NE(r.Status, ReadStatus::FileError);
  EXPECT_EQ(StoredWords(), c.words);
}

// In ItemValues, 70000 stores 4464, that is 70000 − 65536; 0x12345 keeps 0x2345; 010 is decimal
// 10; a suffix such as U or UL is ignored; and an item that is no number, such as abc or $10,
// stores 0.
INSTANTIATE_TEST_SUITE_P(
    Items, PixelData,
    ::testing::Values(
        PixelDataCase{"OneCharacterItemAtLineEnd", "1,2,3\n};\n", {1, 2, 3}},
        PixelDataCase{"EveryItemOfTheLastLine", "1, 2, 3};", {1, 2, 3}},
        PixelDataCase{"BlankLinesAndTrailingWhiteSpace", "1,  \n\n \t \n2,\t\n\f};\n", {1, 2}},
        PixelDataCase{"LineComment", "1, // x, 9\n2, 3,\n};\n", {1, 2, 3}},
        PixelDataCase{"BlockCommentAcrossLines", "1, /* 7,\n 8 */ 2,/**/3\n};\n", {1, 2, 3}},
        PixelDataCase{"CommentDirectlyAfterItem", "1// x\n2/* y */,3\n};\n", {1, 2, 3}},
        PixelDataCase{"WhiteSpaceSeparates", "1 , 2\n3 4\n};\n", {1, 2, 3, 4}},
        PixelDataCase{"EmptyItemBetweenCommas", "1,,2, /* c */ ,3\n};\n", {1, 0, 2, 0, 3}},
        PixelDataCase{"EmptyItemBeforeBraceMakesNoWord", "0x12, };\n", {0x12}},
        PixelDataCase{"NothingAfterTheBrace", "1, 2 }; 3, 4\n5,\n", {1, 2}},
        PixelDataCase{"ItemValues",
                      "0x1F, 0X1f, 31, 010, 12AB, 1x2, 70000, 0x12345, 0x,\n"
                      "0x1234U, 5UL, -5, abc, $10, 1/2, {3\n};\n",
                      {31, 31, 31, 10, 12, 2, 4464, 0x2345, 0, 0x1234, 5, 0, 0, 0, 1, 0}},
        PixelDataCase{"OddCharacterDoesNotStopReading", "-1, 2U, 3\n};\n", {0, 2, 3}},
        PixelDataCase{"LoneCarriageReturnEndsALine", "0x1\r2, 5,\r\n};\r\n", {1, 2, 5}},
        PixelDataCase{"CtrlZEndsTheFile", "1, 2\x1a, 3, 4\n", {1, 2}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Reader, StoresOneWordPastThePictureAndStops) {
  // 2 x 1 pixels: the byte limit is 4, so three words are stored; line 7 is never read.
  const ReadOutcome r = Read(PlainFile(2, 1, "5, 6,\n7, 8,\n9,\n};\n"));
  EXPECT_EQ(StoredWords(), (std::vector<std::uint16_t>{5, 6, 7}));
  EXPECT_EQ(r.Text, "gelesene Zeilen: 6 Palette: 2 Einträge");

  // A 0 x 0 picture still stores one word, and collects no colour.
  Read(PlainFile(0, 0, "0x1234, 0x5678,\n};\n"));
  EXPECT_EQ(StoredWords(), (std::vector<std::uint16_t>{0x1234}));
  EXPECT_EQ(s->PalCount, 0);
}

// 2000 x 2000 pixels would need 8,000,000 bytes, and the 1,100,000 items of 7 fill the buffer
// before the text ends; the low byte of the last word lies at capacity − 2, and one colour gives
// PalCount 1.
TEST_F(Reader, LargestPictureStopsAtTheBufferLimit) {
  std::string data;
  data.reserve(1'100'000 * 3);
  for (int i = 0; i < 1'100'000; ++i) data += "7,\n";
  Read(PlainFile(2000, 2000, data + "};\n"));
  EXPECT_EQ(s->PixelBytesUsed, kPixelBytesCapacity);
  EXPECT_EQ(s->PixelBytes[kPixelBytesCapacity - 2], 7);
  EXPECT_EQ(s->PalCount, 1);
}

// Each line is 33 bytes, so 4000 lines, about 132,000 bytes, pass two block boundaries. Each of
// the 12 paddings puts those boundaries at another byte within the items. All four spellings equal
// 0x1234: 4660 is its decimal value, and 0004660 shows that leading zeros do not mean octal.
TEST_F(Reader, ItemsCrossingTheReadBufferKeepTheirValue) {
  // Items of every shape, shifted by padding so that the reader's 64 KB buffer ends
  // inside each shape in one of the files.
  for (int padding = 0; padding < 12; ++padding) {
    std::string data(static_cast<std::size_t>(padding), ' ');
    for (int i = 0; i < 4000; ++i) data += "0x1234, 4660, 0x01234U, 0004660,\n";
    Read(PlainFile(16000, 1, data + "};\n"));
    const auto words = StoredWords();
    ASSERT_EQ(words.size(), 16000u) << "padding " << padding;
    for (std::size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], 0x1234) << "padding " << padding << " word " << i;
  }
}

TEST_F(Reader, CollectsPlainColoursInOrderOfFirstAppearance) {
  const ReadOutcome r = Read(PlainFile(2, 2, "0x001F, 0x0000,\n0xF800, 0x001F,\n};\n"));
  EXPECT_EQ(r.Text, "gelesene Zeilen: 7 Palette: 3 Einträge");
  EXPECT_EQ(s->PalCount, 3);
  // ColorCount follows the number of colours collected.
  EXPECT_EQ(s->ColorCount, 3);
  EXPECT_EQ(s->Palette[0], Color16ToEntry(0x001F));
  EXPECT_EQ(s->Palette[1], Color16ToEntry(0x0000));
  EXPECT_EQ(s->Palette[2], Color16ToEntry(0xF800));

  // At most 255 colours are collected; later ones are still stored.
  std::string data;
  // The words 1 to 300 are all distinct, so the first 255 fill Palette[0..254], Palette[255] stays
  // empty, and the 300th word is still stored at index 299.
  for (int i = 1; i <= 300; ++i) data += std::to_string(i) + ",\n";
  Read(PlainFile(300, 1, data + "};\n"));
  EXPECT_EQ(s->PalCount, 255);
  EXPECT_EQ(s->Palette[254], Color16ToEntry(255));
  EXPECT_EQ(s->Palette[255], ColorEntry{});
  EXPECT_EQ(StoredWords().at(299), 300);
}

TEST_F(Reader, SmallerPictureLeavesNoOldBytes) {
  Read(PlainFile(4, 1, "1, 2, 3, 4,\n};\n"));
  Read(PlainFile(4, 1, "9,\n};\n"));
  EXPECT_EQ(StoredWords(), (std::vector<std::uint16_t>{9}));
  EXPECT_TRUE(PixelBytesZeroFrom(2));
}

TEST_F(Reader, PaletteOfMoreThan256EntriesKeepsTheFirst256) {
  // The palette count line says 300. PalCount keeps that count, while the palette array holds only
  // the first 256 entries, whose last is colour 256.
  std::string file = "{ 0x0801,\n0,\n1,\n1,\n// Palette\n300,\n";
  for (int i = 0; i < 300; ++i) file += std::to_string(i + 1) + ",\n";
  file += "// Palettenende\n0x05,\n};\n";
  const ReadOutcome r = Read(file);
  EXPECT_NE(r.Status, ReadStatus::PaletteEndMissing);
  EXPECT_EQ(s->PalCount, 300);
  EXPECT_EQ(s->Palette[255], Color16ToEntry(256));
  EXPECT_EQ(StoredWords(), (std::vector<std::uint16_t>{5}));
  EXPECT_EQ(r.Text, "gelesene Zeilen: 309 Palette: 300 Einträge");
}

TEST_F(Reader, LongLinesAreReadWholeAndQuotedShort) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += "1, ";
  // 1001 items on one line, one past a width of 1000, are all read.
  Read(PlainFile(1000, 1, data + "2\n};\n"));
  EXPECT_EQ(StoredWords().size(), 1001u);
  EXPECT_EQ(StoredWords().back(), 2);

  const ReadOutcome r = Read(PalettedExample(std::string(400, 'x')));
  // The quoted line is cut to its first 255 characters.
  EXPECT_EQ(r.Text, "es fehlt Palettenende: Zeile 10 lautet :" + std::string(255, 'x'));
  // The mark counts anywhere in a long line.
  EXPECT_EQ(Read(PalettedExample(std::string(5000, 'P') + "Palettenende")).Status, ReadStatus::Complete);
}

TEST_F(Reader, FilesWithoutAPictureReadToTheirEnd) {
  // A file of 200,000 NUL bytes has no brace and no items, so the format word stays 0 and the read
  // still completes.
  const std::string nul(200'000, '\0');
  ReadOutcome r = Read(nul);
  EXPECT_EQ(r.Status, ReadStatus::Complete);
  EXPECT_EQ(r.Text, "gelesene Zeilen: 4 Palette: 0 Einträge");
  EXPECT_EQ(s->Format, 0);

  // One endless line, no brace: the format word is the first item of that last line.
  EXPECT_EQ(Read("a\n" + std::string(150'000, ' ') + "0x" + std::string(150'000, '0') + "3B").Status,
            ReadStatus::PaletteEndMissing);
  EXPECT_EQ(s->Format, 0x3B);

  // A format word after the brace that runs on: its digits past the conversion change nothing.
  Read("{ 0x040" + std::string(100'000, '2') + "\n0,\n1,\n1,\n//\n0,\n// Palettenende\n5\n};\n");
  EXPECT_EQ(s->Format, 0x2222);

  // The mark where the palette ends may stand anywhere in an endless line, also across the
  // reader's blocks of 64 KB.
  const std::string before = PalettedExample("@").substr(0, PalettedExample("@").find('@'));
  const std::string across =
      std::string(65'536 - 5 - before.size(), '\0') + "Palettenende" + std::string(70'000, '\0');
  r = Read(PalettedExample(across));
  EXPECT_EQ(r.Status, ReadStatus::Complete);
  EXPECT_EQ(StoredWords(), (std::vector<std::uint16_t>{0x1021, 0x0003}));
  // Without the mark, the quoted line is the first 255 of its NUL bytes.
  r = Read(PalettedExample(std::string(300'000, '\0')));
  EXPECT_EQ(r.Status, ReadStatus::PaletteEndMissing);
  EXPECT_EQ(r.Text, "es fehlt Palettenende: Zeile 10 lautet :" + std::string(255, '\0'));
}

TEST_F(Reader, QuotedLineIsUtf8OrWindows1252) {
  EXPECT_EQ(Read(PalettedExample("// Ende \xC3\xA4")).Text, "es fehlt Palettenende: Zeile 10 lautet :// Ende ä");
  // E4 80 is no valid UTF-8, so the whole line is decoded as Windows-1252: ä and €.
  EXPECT_EQ(Read(PalettedExample("// Ende \xE4\x80")).Text, "es fehlt Palettenende: Zeile 10 lautet :// Ende ä€");
}

TEST_F(Reader, FileErrorsNameTheFileAndChangeNothing) {
  // A grey palette set before the read shows that a failed open leaves the state as it was.
  s->Palette.fill(ColorEntry{128, 128, 128, 0});
  const std::string missing = ::testing::TempDir() + "bq_no_such_file.c";
  ReadOutcome r = ReadSource(*s, missing);
  EXPECT_EQ(r.Status, ReadStatus::FileError);
  EXPECT_EQ(r.Text, "Datei kann nicht geöffnet werden: " + missing + " (Datei nicht gefunden)");
  EXPECT_EQ(s->Palette[0], (ColorEntry{128, 128, 128, 0}));

  r = ReadSource(*s, ::testing::TempDir());
  EXPECT_EQ(r.Status, ReadStatus::FileError);
  EXPECT_NE(r.Text.find("(ist ein Verzeichnis)"), std::string::npos);

  // /dev/null opens but is no regular file, so it is refused as well.
  r = ReadSource(*s, "/dev/null");
  EXPECT_EQ(r.Status, ReadStatus::FileError);
  EXPECT_NE(r.Text.find("(keine gewöhnliche Datei)"), std::string::npos);
}

struct ItemCase {
  const char* item;
  std::uint16_t value;
};

// Worked cases: 70000 gives 4464, 0x12345 gives 0x2345, 12AB stops at the letters and gives 12,
// and -5 gives 0.
TEST(ItemNumber, ConvertsLikeTheCNumbersItReads) {
  const ItemCase cases[] = {
      {"", 0},          {"0x1F", 31},           {"0X1f", 31},         {"31", 31},
      {"010", 10},      {"12AB", 12},           {"ABC", 0},           {"0x", 0},
      {"1x2", 2},       {"70000", 4464},        {"0x12345", 0x2345},  {"0x1234U", 0x1234},
      {"-5", 0},        {"$10", 0},             {"12-x5", 12},        {"99AB0x7", 7},
      // long numbers wrap like a 32-bit signed value and keep going while it is negative
      {"4294967297", 39321}, {"21474836485", 5}, {"0x123456789", 0x5678}, {"0x800000001", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseItem(c.item), c.value) << c.item;
}

// Items of any length: fed as a whole text they give what they give a character at a time.
TEST(ItemNumber, LongItemsReadAsCharacterByCharacter) {
  const auto repeat = [](const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
  };
  const std::string cases[] = {
      repeat("0", 5000),          repeat("0", 5000) + "12",      "0x" + repeat("0", 5000) + "1F",
      "7" + repeat("0", 5000),    repeat("9", 5000) + "x12",     "0x1" + repeat("0", 5000) + "x3",
      repeat("deadbeef", 900),    repeat("12", 900) + "AB" + repeat("34", 900) + "x5",
      "x" + repeat("0", 5000),    "12" + repeat("u", 5000),      "12" + repeat("uL", 900) + "7",
      repeat(std::string(1, '\0'), 5000), "1" + repeat("-", 5000),  repeat("F", 5000) + "x" + repeat("f", 9),
      "0x" + repeat("0", 3000) + "U", "12,34",                     "0x12 ff",
  };
  // Feeds each text a character at a time up to the first character in kEndsItem, then as a whole
  // through FeedText. The two must agree on value, number status and 16-bit overflow.
  for (const std::string& text : cases) {
    ItemNumber each;
    std::size_t end = 0;
    while (end < text.size() && !kEndsItem[static_cast<unsigned char>(text[end])]) each.Feed(text[end++]);
    ItemNumber whole;
    const auto* first = reinterpret_cast<const unsigned char*>(text.data());
    // FeedText returns where it stopped, turned here into an offset to compare with the item's
    // end.
    const auto stop = static_cast<std::size_t>(whole.FeedText(first, first + text.size()) - first);
    const std::string name = text.substr(0, 20) + "... (" + std::to_string(text.size()) + ")";
    EXPECT_EQ(whole.Value(), each.Value()) << name;
    EXPECT_EQ(whole.IsNumber(), each.IsNumber()) << name;
    EXPECT_EQ(whole.Exceeds16Bits(), each.Exceeds16Bits()) << name;
    // It stops at the item's end, or before it once nothing can change the number.
    EXPECT_TRUE(stop == end || (stop < end && whole.Settled())) << name;
  }
}

TEST(QuotedLine, CutsAtCharactersNotBytes) {
  // The limit of one character keeps the whole two-byte ä instead of cutting between its bytes.
  EXPECT_EQ(DecodeQuotedLine("\xC3\xA4\xC3\xB6", false, 1), "ä");
  // A sequence broken by the end of a longer line is no reason for Windows-1252.
  EXPECT_EQ(DecodeQuotedLine("ab\xC3", true), "ab");
  // When the line was not cut, the broken sequence makes the whole line Windows-1252, so C3
  // becomes Ã.
  EXPECT_EQ(DecodeQuotedLine("ab\xC3", false), "abÃ");
  // ED A0 80 would encode a surrogate, so the line falls back to Windows-1252: í, a no-break space
  // and €.
  EXPECT_EQ(DecodeQuotedLine("\xED\xA0\x80", false), "í\xC2\xA0€");  // a surrogate is no UTF-8
}

}  // namespace
}  // namespace bq
