// Hostile and damaged files, each with its defined outcome. Every case first loads a
// known picture and lists it, then reads the bad file into the same state, draws it (when
// it is not too large to draw) and lists it: nothing may crash or hang, every pass stays
// within its buffers, and nothing of the known picture may show through.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PixelList.h"
#include "PixelStream.h"
#include "SourceReader.h"
#include "TempFile.h"
#include "TestPictures.h"

namespace bq {
namespace {

using test::TempFile;
using namespace std::string_literals;

// Where the bad file comes from.
enum class Source {
  Text,         // the case's text, written to a file
  Directory,    // a directory chosen as the file
  Missing,      // a path that does not exist
  Deleted,      // a file that is gone again when the reader opens it
  HugeDigits,   // 4 MB of digits without a line end, made at test time: many read buffers long
};

struct Header {
  std::uint16_t Format = 0, KeyColor = 0, PicWidth = 0, PicHeight = 0, PalCount = 0;
};

struct BadInput {
  const char* name;
  Source source;
  std::string text;
  // The outcome of the read; "@" in message stands for the file's path.
  bool fileError;
  bool paletteEndMissing;
  std::string message;
  std::int32_t lines;
  Header header;
  std::vector<Color16> words;    // the pixel data words stored, all of them
  std::vector<Color16> palette;  // the palette entries as colour words; every later one is 0
  std::vector<Color16> pixels;   // the first pixels as drawn and listed
};

// Test listings name a case, not its bytes.
void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

// The known picture loaded before every case: 4 x 4 plain pixels, 16 colours.
std::string KnownPicture() {
  std::string text = "const unsigned short known[] = { 0,\n0xA005,\n4,\n4,\n";
  for (int i = 1; i <= 16; ++i) text += std::to_string(0xA000 + i) + ",\n";
  return text + "};\n";
}

std::string Plain(int width, int height, const std::string& data) { return test::PlainFile(width, height, data); }

// A coded picture 4 x 1 with the palette red, green and 8 data bits 0, 1, 2, 3: with one
// index code, codes 0 and 1 are indexes and 2 a run of two pixels.
std::string CodedWithBits(int codeBits) {
  return "const unsigned short pic[] = { " + std::to_string(codeBits << 8 | 1) +
         ",\n0,\n4,\n1,\n// Palette\n2,\n0x001F,\n0x07E0,\n// Palettenende\n0x0100, 0x0302,\n};\n";
}

std::string PaletteOf300() {
  std::string text = "const unsigned short pic[] = { 0x08FF,\n0,\n2,\n1,\n// Palette\n300,\n";
  for (int i = 1; i <= 300; ++i) text += std::to_string(i) + ",\n";
  return text + "// Palettenende\n0x0100,\n};\n";
}

std::vector<Color16> Counting(int from, int to) {
  std::vector<Color16> words;
  for (int i = from; i <= to; ++i) words.push_back(static_cast<Color16>(i));
  return words;
}

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + bytes;
}

std::string QuotedEndLine(const std::string& line) {
  return "const unsigned short pic[] = { 0x0401,\n0,\n1,\n1,\n// Palette\n1,\n0x001F,\n" + line + "\n0x0001,\n};\n";
}

constexpr Color16 kRed = 0x001F, kGreen = 0x07E0;
const std::string kFinal4 = "gelesene Zeilen: 4 Palette: 0 Einträge";

const BadInput kBadInputs[] = {
    {"EmptyFile", Source::Text, "", false, false, kFinal4, 4, {}, {}, {}, {}},
    // A picture of another format: the file ends at the byte 26 of its signature.
    {"PngSignature", Source::Text, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, false, false,
     kFinal4, 4, {}, {}, {}, {}},
    // NUL, tab, vertical tab, form feed, a lone CR; the byte 26 ends it before any brace.
    {"AllByteValues", Source::Text, AllByteValues(), false, false, "gelesene Zeilen: 6 Palette: 0 Einträge", 6,
     {}, {}, {}, {}},
    // 1234567890 is the value of the digits; its low 16 bits $02D2 ask for a palette.
    {"MegabytesOfDigits", Source::HugeDigits, "", false, true, "es fehlt Palettenende: Zeile 7 lautet :", 7,
     {0x02D2, 0, 0, 0, 0}, {}, {}, {}},
    {"Directory", Source::Directory, "", true, false, "Datei kann nicht geöffnet werden: @ (ist ein Verzeichnis)", 0,
     {}, {}, {}, {}},
    {"MissingPath", Source::Missing, "", true, false, "Datei kann nicht geöffnet werden: @ (Datei nicht gefunden)", 0,
     {}, {}, {}, {}},
    {"DeletedBeforeReading", Source::Deleted, KnownPicture(), true, false,
     "Datei kann nicht geöffnet werden: @ (Datei nicht gefunden)", 0, {}, {}, {}, {}},
    // Far too large to draw; the listing takes its first 2,097,152 pixels, 0 past the data.
    {"Huge65535x65535WithLittleData", Source::Text, Plain(65535, 65535, "0x1234, 0x5678\n};\n"), false, false,
     "gelesene Zeilen: 6 Palette: 2 Einträge", 6, {0, 0, 65535, 65535, 2}, {0x1234, 0x5678}, {0x1234, 0x5678},
     {0x1234, 0x5678, 0, 0}},
    // Entries past the 256th are read and dropped; the end line follows all 300.
    {"ThreeHundredPaletteEntries", Source::Text, PaletteOf300(), false, false,
     "gelesene Zeilen: 309 Palette: 300 Einträge", 309, {0x08FF, 0, 2, 1, 300}, {0x0100}, Counting(1, 256),
     {1, 2}},
    // Every stated entry takes a line: the lines past the end of the file are empty.
    {"StatedEntriesBeyondTheFile", Source::Text,
     "const unsigned short pic[] = { 0x0402,\n0,\n2,\n2,\n// Palette\n65535,\n0x001F,\n0x07E0,\n", false, true,
     "es fehlt Palettenende: Zeile 65542 lautet :", 65542, {0x0402, 0, 2, 2, 65535}, {}, {kRed, kGreen},
     {kRed, kRed, kRed, kRed}},
    // No code is taken at all: every pixel is the first palette entry.
    {"CodeBits0", Source::Text, CodedWithBits(0), false, false, "gelesene Zeilen: 11 Palette: 2 Einträge", 11,
     {0x0001, 0, 4, 1, 2}, {0x0100, 0x0302}, {kRed, kGreen}, {kRed, kRed, kRed, kRed}},
    // Codes wider than 8 bits are taken 8 bits wide.
    {"CodeBits9", Source::Text, CodedWithBits(9), false, false, "gelesene Zeilen: 11 Palette: 2 Einträge", 11,
     {0x0901, 0, 4, 1, 2}, {0x0100, 0x0302}, {kRed, kGreen}, {kRed, kGreen, kGreen, kGreen}},
    {"CodeBits12", Source::Text, CodedWithBits(12), false, false, "gelesene Zeilen: 11 Palette: 2 Einträge", 11,
     {0x0C01, 0, 4, 1, 2}, {0x0100, 0x0302}, {kRed, kGreen}, {kRed, kGreen, kGreen, kGreen}},
    {"CodeBits255", Source::Text, CodedWithBits(255), false, false, "gelesene Zeilen: 11 Palette: 2 Einträge", 11,
     {0xFF01, 0, 4, 1, 2}, {0x0100, 0x0302}, {kRed, kGreen}, {kRed, kGreen, kGreen, kGreen}},
    // The read stops at the end line: no pixel data, and none of the known picture's.
    {"MissingPaletteEnd", Source::Text, QuotedEndLine("// Ende der Palette"), false, true,
     "es fehlt Palettenende: Zeile 8 lautet :// Ende der Palette", 8, {0x0401, 0, 1, 1, 1}, {}, {kRed}, {kRed}},
    {"MissingClosingBrace", Source::Text, Plain(3, 1, "0x001F, 0x07E0,\n0xF800,"), false, false,
     "gelesene Zeilen: 6 Palette: 3 Einträge", 6, {0, 0, 3, 1, 3}, {kRed, kGreen, 0xF800}, {kRed, kGreen, 0xF800},
     {kRed, kGreen, 0xF800}},
    // NUL bytes are an item that is no number.
    {"NulBytesInPixelData", Source::Text, Plain(3, 1, "0x001F,\0\0,0x07E0\n};\n"s), false, false,
     "gelesene Zeilen: 6 Palette: 3 Einträge", 6, {0, 0, 3, 1, 3}, {kRed, 0, kGreen}, {kRed, 0, kGreen},
     {kRed, 0, kGreen}},
    // The byte 26 ends the file: the pixels after it read 0, not the known picture's.
    {"CtrlZInPixelData", Source::Text, Plain(3, 1, "0x001F,\x1a 0x07E0, 0xF800\n};\n"), false, false,
     "gelesene Zeilen: 5 Palette: 1 Einträge", 5, {0, 0, 3, 1, 1}, {kRed}, {kRed}, {kRed, 0, 0}},
    {"CtrlZBeforePaletteEnd", Source::Text, QuotedEndLine("\x1a// Palettenende"), false, true,
     "es fehlt Palettenende: Zeile 8 lautet :", 8, {0x0401, 0, 1, 1, 1}, {}, {kRed}, {kRed}},
    // A quoted line is UTF-8 where it is valid UTF-8, else Windows-1252.
    {"Utf8EndLine", Source::Text, QuotedEndLine("// Größe"), false, true,
     "es fehlt Palettenende: Zeile 8 lautet :// Größe", 8, {0x0401, 0, 1, 1, 1}, {}, {kRed}, {kRed}},
    {"Windows1252EndLine", Source::Text, QuotedEndLine("// Gr\xf6\xdf" "e \x80 \x93x\x94 \x81"), false, true,
     "es fehlt Palettenende: Zeile 8 lautet :// Größe € “x” \uFFFD", 8, {0x0401, 0, 1, 1, 1}, {}, {kRed}, {kRed}},
    {"InvalidUtf8EndLine", Source::Text, QuotedEndLine("\xc3\x28 \xed\xa0\x80"), false, true,
     "es fehlt Palettenende: Zeile 8 lautet :Ã( í\u00A0\u20AC", 8, {0x0401, 0, 1, 1, 1}, {}, {kRed}, {kRed}},
    {"LongEndLineIsCut", Source::Text, QuotedEndLine(std::string(300, 'x')), false, true,
     "es fehlt Palettenende: Zeile 8 lautet :" + std::string(255, 'x'), 8, {0x0401, 0, 1, 1, 1}, {}, {kRed},
     {kRed}},
};

class BadInputs : public ::testing::TestWithParam<BadInput> {
 protected:
  void SetUp() override {
    const TempFile known(KnownPicture());
    ASSERT_EQ(ReadSource(*s, known.path()).Status, ReadStatus::Complete);
    ASSERT_EQ(ListPixels(*s), 16);
    known_ = Snapshot{s->Format, s->KeyColor, s->PicWidth, s->PicHeight, s->PalCount, s->Palette,
                      std::vector<std::uint8_t>(s->PixelBytes.begin(), s->PixelBytes.end())};
  }

  // What a file error must leave as it was.
  struct Snapshot {
    std::uint16_t Format, KeyColor, PicWidth, PicHeight, PalCount;
    std::array<ColorEntry, kPaletteSize> Palette;
    std::vector<std::uint8_t> PixelBytes;
  };

  // One state for all cases, as the program has one: each case starts from the known
  // picture, whatever the case before it left.
  static PictureState& State() {
    static const auto state = std::make_unique<PictureState>();
    return *state;
  }

  // Reads the case's file as the load command does; the path goes into `path`.
  ReadOutcome ReadBadFile(const BadInput& c, std::string& path) {
    switch (c.source) {
      case Source::Text: {
        const TempFile file(c.text);
        path = file.path();
        return ReadSource(*s, path);
      }
      case Source::Directory:
        path = std::filesystem::temp_directory_path().string();
        return ReadSource(*s, path);
      case Source::Missing:
        path = (std::filesystem::temp_directory_path() / "bq_no_such_folder" / "bild.c").string();
        return ReadSource(*s, path);
      case Source::Deleted: {
        auto file = std::make_unique<TempFile>(c.text);
        path = file->path();  // chosen while it exists
        file.reset();
        return ReadSource(*s, path);
      }
      case Source::HugeDigits: {
        const TempFile file("");
        path = file.path();
        WriteDigits(path, std::size_t{4} << 20);
        return ReadSource(*s, path);
      }
    }
    return {};
  }

  static void WriteDigits(const std::string& path, std::size_t size) {
    std::string chunk;
    while (chunk.size() < (std::size_t{1} << 20)) chunk += "1234567890";
    chunk.resize(std::size_t{1} << 20);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t done = 0; done < size; done += chunk.size()) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    ASSERT_TRUE(out.good());
  }

  std::vector<Color16> StoredWords() const { return test::StoredWords(*s); }

  // A file error changes nothing: the known picture stays, bytes and list alike.
  void ExpectKnownPictureKept() const {
    EXPECT_EQ(s->Format, known_.Format);
    EXPECT_EQ(s->KeyColor, known_.KeyColor);
    EXPECT_EQ(s->PicWidth, known_.PicWidth);
    EXPECT_EQ(s->PicHeight, known_.PicHeight);
    EXPECT_EQ(s->PalCount, known_.PalCount);
    EXPECT_TRUE(s->Palette == known_.Palette);
    EXPECT_TRUE(std::equal(s->PixelBytes.begin(), s->PixelBytes.end(), known_.PixelBytes.begin()));
  }

  void ExpectReadAsDefined(const BadInput& c) const {
    EXPECT_EQ(s->Format, c.header.Format);
    EXPECT_EQ(s->KeyColor, c.header.KeyColor);
    EXPECT_EQ(s->PicWidth, c.header.PicWidth);
    EXPECT_EQ(s->PicHeight, c.header.PicHeight);
    EXPECT_EQ(s->PalCount, c.header.PalCount);
    EXPECT_EQ(StoredWords(), c.words);
    // Nothing of the known picture beyond the data this file stored.
    EXPECT_TRUE(std::all_of(s->PixelBytes.begin() + s->PixelBytesUsed, s->PixelBytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
      const Color16 expected = i < c.palette.size() ? c.palette[i] : 0;
      EXPECT_EQ(s->Palette[i], Color16ToEntry(expected)) << "palette entry " << i;
    }
  }

  // The drawing's pass (when the picture is not too large to draw) and the listing.
  void ExpectPassesAsDefined(const BadInput& c) const {
    std::vector<Color16> drawn;
    if (FitsDrawing(*s)) {
      ResetStream(*s);
      for (std::uint64_t k = 0; k < PixelCount(*s); ++k) drawn.push_back(RgbTo16(NextPixelColor(*s)));
      EXPECT_LE(s->ReadPos, kPixelBytesCapacity);
    }
    const std::int32_t n = ListPixels(*s);
    EXPECT_EQ(static_cast<std::uint64_t>(n), std::min<std::uint64_t>(PixelCount(*s), kPixelListCapacity));
    EXPECT_LE(s->ReadPos, kPixelBytesCapacity);
    ASSERT_GE(static_cast<std::size_t>(n), c.pixels.size());
    for (std::size_t k = 0; k < c.pixels.size(); ++k) {
      EXPECT_EQ(s->PixelList[k].Color, c.pixels[k]) << "listed pixel " << k;
      if (!drawn.empty()) {
        EXPECT_EQ(drawn[k], c.pixels[k]) << "drawn pixel " << k;
      }
    }
    // The known picture's listing is gone past the new count.
    for (std::size_t k = static_cast<std::size_t>(n); k < 16; ++k) {
      EXPECT_EQ(s->PixelList[k], PixelEntry{}) << "list entry " << k;
    }
  }

  PictureState* s = &State();
  Snapshot known_{};
};

TEST_P(BadInputs, HaveTheirDefinedOutcome) {
  const BadInput& c = GetParam();
  std::string path;
  const ReadOutcome r = ReadBadFile(c, path);
  ASSERT_FALSE(HasFatalFailure());

  std::string message = c.message;
  if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, path);
  EXPECT_EQ(r.Status == ReadStatus::FileError, c.fileError);
  EXPECT_EQ(r.Status == ReadStatus::PaletteEndMissing, c.paletteEndMissing);
  EXPECT_EQ(r.Text, message);
  EXPECT_EQ(r.Lines, c.lines);

  if (c.fileError) {
    ExpectKnownPictureKept();  // the load stops here: nothing is drawn or listed
  } else {
    ExpectReadAsDefined(c);
    ExpectPassesAsDefined(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace bq
