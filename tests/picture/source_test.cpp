// The reader's entries: memory, an open descriptor read in blocks of any size, and a
// path. Each must read a file exactly as the others do, wherever its block boundaries fall.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "ByteSource.h"
#include "SourceReader.h"
#include "TempFile.h"
#include "TestPictures.h"

namespace bq {
namespace {

using namespace std::string_literals;

// What a read leaves, for comparing two reads.
struct Result {
  ReadStatus Status;
  std::string Text;
  std::int32_t Lines;
  std::uint16_t Format, KeyColor, PicWidth, PicHeight, PalCount;
  std::int32_t ColorCount;
  std::array<ColorEntry, kPaletteSize> Palette;
  std::vector<std::uint8_t> Bytes;
  friend bool operator==(const Result&, const Result&) = default;
};

Result Take(const PictureState& s, const ReadOutcome& r) {
  return {r.Status,      r.Text,     r.Lines,      s.Format,  s.KeyColor,
          s.PicWidth,    s.PicHeight, s.PalCount,  s.ColorCount, s.Palette,
          std::vector<std::uint8_t>(s.PixelBytes.begin(), s.PixelBytes.begin() + s.PixelBytesUsed)};
}

std::span<const std::byte> Bytes(const std::string& text) { return std::as_bytes(std::span(text)); }

struct SourceCase {
  const char* name;
  std::string text;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

std::string ManyLines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

const SourceCase kCases[] = {
    {"PalettedExample", test::PalettedExample()},
    {"MissingPaletteEnd", "{ 0x0401,\r\n0,\r\n1,\r\n1,\r\n//\r\n1,\r\n0x1F,\r\n// Ende \xE4\r\n1\r\n}"},
    {"Empty", ""},
    {"NoBraceLastLine", "12\n34"},
    {"NoBraceLastLineEnded", "12\n  0x0801 rest\n"},
    {"NoBraceLoneCrAtEnd", "x\n12 \r"},
    {"NoBraceCrLfAtEnd", "a\r\n\r\n0x0401\r\n"},
    {"NoBraceEmptyLastLine", "0x0401\n\n"},
    {"NoBraceCtrlZ", "0x0401\n0x0801\x1a{ 0,"},
    {"BraceAfterManyLines", ManyLines("// a comment line\r\n", 500) + "\r{ 0,\n0,\n2,\n1,\n5, 6\n};\n"},
    {"LongDigitLastLine", "a\n" + std::string(3000, '0') + "7x"},
    {"MixedLineEnds", "a\rb\r\n\n\rc\n{ 0,\r0,\r\n3,\n1,\r1,2,\r\n3}"},
    {"PixelDataWithComments", "{ 0,\n0,\n4,\n1,\n1, /* 7,\n 8 */ 2,/**/3 // x\n,4\n};\n"},
    {"NulAndCtrlZ", "{ 0,\n0,\n3,\n1,\n0x001F,\0\0,0x07E0\x1a, 5\n"s},
};

// Texts with long stretches of one kind, which the reader passes several bytes a step
// and a block of bytes at a time; made with stretches of the given length.
struct StretchCase {
  const char* name;
  std::string (*make)(std::size_t length);
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

const StretchCase kStretches[] = {
    {"NulBytesOnly", [](std::size_t n) { return std::string(n, '\0'); }},
    {"EndlessLastLine",
     [](std::size_t n) { return "x\n" + std::string(n, ' ') + "0x" + std::string(n, '0') + "12" + std::string(9, 'f'); }},
    {"EndlessFormatWord",
     [](std::size_t n) {
       return "{ 0x" + std::string(n, '0') + "402" + std::string(n, 'e') + "\n0\n1\n1\n//\n0\nPalettenende\n7\n}";
     }},
    {"EndlessPaletteEndLine",
     [](std::size_t n) {
       return "{ 0x0401,\n0,\n1,\n1,\n//\n0,\n" + std::string(n, '\0') + "PPalettenende" + std::string(n, 'P') +
              "\n1\n}";
     }},
    {"EndlessPixelItem",
     [](std::size_t n) {
       return "{ 0,\n0,\n2,\n1,\n1" + std::string(n, '0') + "u" + std::string(n, 'L') + ",\0"s + std::string(n, '\0') +
              "\n5}";
     }},
    {"LongLinesWithLoneCr", [](std::size_t n) { return ManyLines(std::string(n, '0') + "7\r", 8) + "{ 0\r0\r1\r1\r3\r}"; }},
};

// A byte to seven bytes a read: every boundary between two reads falls inside a stretch,
// an item or a line end somewhere.
constexpr std::array<std::size_t, 7> kSmallBlocks = {1, 2, 3, 4, 5, 6, 7};

// Reads the text from memory, through its path, and through a descriptor in blocks of each
// given size; each must leave what the read from memory leaves.
void ExpectReadsAlike(PictureState& s, const std::string& text, std::span<const std::size_t> blockSizes) {
  const Result fromMemory = Take(s, ReadSourceBytes(s, Bytes(text)));

  const test::TempFile file(text);
  EXPECT_EQ(Take(s, ReadSource(s, file.path())), fromMemory) << "path";
  for (const std::size_t block : blockSizes) {
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Result fromFd = Take(s, ReadSourceFd(s, fd, "x", nullptr, block));
    ::close(fd);
    EXPECT_EQ(fromFd, fromMemory) << "block size " << block;
  }
}

class Entries : public ::testing::TestWithParam<SourceCase> {
 protected:
  std::unique_ptr<PictureState> s = std::make_unique<PictureState>();
};

TEST_P(Entries, ReadAlike) { ExpectReadsAlike(*s, GetParam().text, kSmallBlocks); }

INSTANTIATE_TEST_SUITE_P(Sources, Entries, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

class Stretches : public ::testing::TestWithParam<StretchCase> {
 protected:
  std::unique_ptr<PictureState> s = std::make_unique<PictureState>();
};

TEST_P(Stretches, ReadAlikeInBlocksOfAnySize) {
  // Stretches longer than the 64 KiB blocks of the reads from memory and through a path,
  // read also in blocks that end elsewhere within them.
  const std::array<std::size_t, 2> largeBlocks = {4'099, kReadBlockSize - 1};
  ExpectReadsAlike(*s, GetParam().make(70'000), largeBlocks);
  // Read a byte to seven bytes at a time, a shorter stretch meets the boundaries as the
  // long one would: shorter by a multiple of 420 (each of those block sizes divides it),
  // every byte after it falls at the same place within its block. It need only be longer
  // than the 1,020 bytes of a line that the reader takes one at a time to quote them.
  ExpectReadsAlike(*s, GetParam().make(70'000 - 164 * 420), kSmallBlocks);
}

INSTANTIATE_TEST_SUITE_P(Sources, Stretches, ::testing::ValuesIn(kStretches),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(Entries, ReadAPipeThatAPathRefuses) {
  const std::string text = "{ 0,\n0,\n2,\n1,\n0x001F, 0x07E0\n};\n";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::thread writer([&] {
    // Byte by byte, so that the reader meets a pipe that has nothing yet.
    for (char c : text) {
      if (::write(ends[1], &c, 1) != 1) break;
    }
    ::close(ends[1]);
  });
  auto s = std::make_unique<PictureState>();
  const ReadOutcome r = ReadSourceFd(*s, ends[0], kStandardInputName);
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(r.Status, ReadStatus::Complete);
  EXPECT_EQ(r.Text, "gelesene Zeilen: 6 Palette: 2 Einträge");
  EXPECT_EQ(s->PicWidth, 2);
  EXPECT_EQ(s->Palette[1], Color16ToEntry(0x07E0));
}

TEST(Entries, DescriptorErrorsNameTheGivenName) {
  auto s = std::make_unique<PictureState>();
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // read() on it fails
  ASSERT_GE(fd, 0);
  const ReadOutcome r = ReadSourceFd(*s, fd, kStandardInputName);
  ::close(fd);
  EXPECT_EQ(r.Status, ReadStatus::FileError);
  EXPECT_EQ(r.Text, "Datei kann nicht gelesen werden: Standardeingabe (ist ein Verzeichnis)");
}

TEST(ErrorReason, IsGermanForEveryError) {
  EXPECT_EQ(ErrorReason(ENOENT), "Datei nicht gefunden");
  EXPECT_EQ(ErrorReason(EACCES), "Zugriff verweigert");
  EXPECT_EQ(ErrorReason(ENXIO), "Gerät oder Adresse nicht vorhanden");  // was "Systemfehler 6"
  EXPECT_EQ(ErrorReason(ESTALE), "veralteter Verweis auf eine Netzwerkdatei");
  EXPECT_EQ(ErrorReason(100000), "Fehler des Betriebssystems (errno 100000)");
  for (int error = 1; error < 134; ++error) {
    const std::string reason = ErrorReason(error);
    EXPECT_FALSE(reason.empty()) << error;
    EXPECT_EQ(reason.find("Systemfehler"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace bq
