// The damage check: each damaged file gives exactly its problems, with count and line,
// and good files give none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Damage.h"
#include "SourceReader.h"
#include "TestPictures.h"

namespace bq {
namespace {

// One reported problem as FoundIn gathers it; the defaulted == lets whole lists be compared in one
// EXPECT_EQ.
struct Found {
  Problem problem;
  std::uint64_t count;
  std::int32_t line;
  friend bool operator==(const Found&, const Found&) = default;
};

// Lets GoogleTest print a Found by its problem code in failure messages instead of as raw bytes.
void PrintTo(const Found& f, std::ostream* os) {
  *os << ProblemCode(f.problem) << " x" << f.count << " line " << f.line;
}

// A damaged text and the exact problems it must give, named for its test instance.
struct DamageCase {
  const char* name;
  std::string text;
  std::vector<Found> found;
};

// Prints only the case name, so a failing parameter shows which file it was.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::string Plain(int width, int height, const std::string& data) { return test::PlainFile(width, height, data); }

// A coded picture width x 1 with the palette red, green: its end line is line 9.
std::string Coded(int format, int width, const std::string& data, const std::string& endLine = "// Palettenende",
                  const std::string& red = "0x001F") {
  return "const unsigned short pic[] = { " + std::to_string(format) + ",\n0,\n" + std::to_string(width) +
         ",\n1,\n// Palette\n2,\n" + red + ",\n0x07E0,\n" + endLine + "\n" + data;
}

std::string PaletteOf300() {
  std::string text = "{ 0x08FF,\n0,\n2,\n1,\n// Palette\n300,\n";
  for (int i = 1; i <= 300; ++i) text += std::to_string(i) + ",\n";
  return text + "// Palettenende\n0x0100,\n};\n";
}

DamageReport Check(const std::string& text) {
  // One PictureState serves every call: each read fills it anew, and CheckPixelData looks at what
  // that read left.
  static const auto state = std::make_unique<PictureState>();
  DamageReport report;
  const ReadOutcome r = ReadSourceBytes(*state, std::as_bytes(std::span(text)), &report);
  // Any status but FileError is accepted, since damaged texts are what is read here.
  EXPECT_NE(r.Status, ReadStatus::FileError);
  CheckPixelData(*state, report);
  return report;
}

std::vector<Found> FoundIn(const DamageReport& report) {
  std::vector<Found> found;
  // Problems are walked in enum order and zero counts are skipped, so every expected list in
  // kDamaged must name its problems in that order.
  for (std::size_t i = 0; i < kProblemCount; ++i) {
    const auto p = static_cast<Problem>(i);
    if (report[p].Count != 0) found.push_back({p, report[p].Count, report[p].FirstLine});
  }
  return found;
}

using P = Problem;

// Counts are exact: DataLong gives 5 words where 2 are needed, so 3 too many; TooLargeForTheStore
// needs 2000 x 2000 = 4,000,000 words and finds 2.
const DamageCase kDamaged[] = {
    {"Empty", "", {{P::NoBrace, 1, 0}, {P::NoPixels, 1, 0}}},
    // The format word 34 comes from the last line: 0-bit codes, and a palette that never ends.
    {"NoBrace", "12\n34", {{P::NoBrace, 1, 0}, {P::PaletteEndMissing, 1, 8}, {P::NoPixels, 1, 0}, {P::CodeBits, 1, 2}}},
    {"PaletteEndMissing", Coded(0x0801, 2, "0x0100,\n};\n", "// Ende"),
     {{P::PaletteEndMissing, 1, 9}}},
    {"NoPixels", Plain(0, 5, "};\n"), {{P::NoPixels, 1, 3}}},
    {"HeightZero", Plain(3, 0, "1,\n};\n"), {{P::NoPixels, 1, 4}}},
    {"TooLargeToDraw", Plain(5000, 4000, "1,\n};\n"), {{P::TooLarge, 1, 3}}},
    // Drawn, but 4,000,000 colour words do not fit the store; the file holds 2.
    {"TooLargeForTheStore", Plain(2000, 2000, "1, 2\n};\n"), {{P::TooLarge, 1, 3}, {P::DataShort, 3'999'998, 6}}},
    {"DataShort", Plain(2, 2, "1, 2,\n3\n};\n"), {{P::DataShort, 1, 7}}},
    {"DataLong", Plain(2, 1, "1, 2, 3,\n4, 5\n};\n"), {{P::DataLong, 3, 7}}},
    // Codes 0 1 2 3 with palette count 2 and index codes up to 3: two pixels show unset entries.
    {"IndexBeyondPalette", Coded(0x0803, 4, "0x0100, 0x0302\n};\n"), {{P::IndexBeyondPalette, 2, 0}}},
    // Code 0, then a run of 5 where 3 pixels are left.
    {"RunPastEnd", Coded(0x0801, 4, "0x0500\n};\n"), {{P::RunPastEnd, 1, 0}}},
    {"RunCutAfterAnIndex", Coded(0x0801, 3, "0x0501\n};\n"), {{P::RunPastEnd, 1, 0}}},
    {"CodeBits9", Coded(0x0901, 4, "0x0100, 0x0302\n};\n"), {{P::CodeBits, 1, 1}}},
    {"CodeBits0", Coded(0x0001, 4, "\n};\n"), {{P::CodeBits, 1, 1}}},
    {"PaletteCount300", PaletteOf300(), {{P::PaletteCount, 1, 6}}},
    {"ItemsInPixelData", Plain(8, 1, "1,,abc, -5, 70000\n0x12345, 12AB, 0x\n};\n"),
     {{P::NotANumber, 5, 5}, {P::NumberTruncated, 2, 5}}},
    {"ItemsInTheHeader", "{\nkey,\n2,\n1,\n99999999999, 2\n};\n",
     {{P::NotANumber, 2, 1}, {P::NumberTruncated, 1, 5}}},
    {"ItemsInThePalette", Coded(0x0801, 2, "0x0100\n};\n", "// Palettenende", "0x1F1F1"),
     {{P::NumberTruncated, 1, 7}}},
};

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, GiveTheirProblems) {
  const DamageCase& c = GetParam();
  const DamageReport report = Check(c.text);
  EXPECT_EQ(FoundIn(report), c.found);
  EXPECT_TRUE(report.Any());
  // Every problem found must also have a message to show.
  for (const Found& f : c.found) EXPECT_FALSE(ProblemMessage(f.problem, report).empty());
}

// Each instance is named after its case, so the names must stay letters and digits only.
INSTANTIATE_TEST_SUITE_P(Files, Damaged, ::testing::ValuesIn(kDamaged),
                         [](const auto& tc) { return std::string(tc.param.name); });

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Read in binary, so line endings and bytes reach the reader as stored.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Damage, GoodFilesGiveNone) {
  const std::filesystem::path source(BQ_SOURCE_DIR);
  std::vector<std::filesystem::path> good = {source / "tests" / "fixtures" / "cli_plain.c",
                                             source / "tests" / "fixtures" / "cli_coded.c"};
  // Every file in the examples folder must read without a single problem.
  for (const auto& entry : std::filesystem::directory_iterator(source / "examples")) good.push_back(entry.path());
  for (const auto& path : good) EXPECT_EQ(FoundIn(Check(Slurp(path))), std::vector<Found>{}) << path;
  // The suffixes U and UL, the octal 010 and an upper-case 0X prefix with mixed-case digits all
  // count as numbers.
  EXPECT_EQ(FoundIn(Check(Plain(4, 1, "0x1234U, 5UL, 010, 0XaBcD,\n};\n"))), std::vector<Found>{});
}

TEST(Damage, ReportingChangesNothingOfTheRead) {
  const std::string text = Plain(2, 1, "1, abc, 3, 4\n};\n");
  auto s = std::make_unique<PictureState>();
  const ReadOutcome plain = ReadSourceBytes(*s, std::as_bytes(std::span(text)));
  // The used pixel bytes are copied now, because the second read refills the same state.
  const std::vector<std::uint8_t> bytes(s->PixelBytes.begin(), s->PixelBytes.begin() + s->PixelBytesUsed);
  DamageReport report;
  const ReadOutcome checked = ReadSourceBytes(*s, std::as_bytes(std::span(text)), &report);
  EXPECT_EQ(checked.Text, plain.Text);
  EXPECT_EQ(checked.Lines, plain.Lines);
  EXPECT_EQ(std::vector<std::uint8_t>(s->PixelBytes.begin(), s->PixelBytes.begin() + s->PixelBytesUsed), bytes);
  // The four items of the data line, abc among them, are counted as data words.
  EXPECT_EQ(report.DataWords, 4u);
}

TEST(Damage, CodesAndMessages) {
  EXPECT_EQ(ProblemCode(Problem::NoBrace), "no-brace");
  EXPECT_EQ(ProblemCode(Problem::IndexBeyondPalette), "index-beyond-palette");
  EXPECT_EQ(ProblemCode(Problem::NumberTruncated), "number-truncated");
  // The end line is quoted as written, non-ASCII letters included.
  EXPECT_EQ(ProblemMessage(Problem::PaletteEndMissing, Check(Coded(0x0801, 2, "", "// Größe"))),
            "Palettenende fehlt: Zeile 9 lautet :// Größe");
  // 2 x 2 = 4 words are needed and 3 are given, so one is missing.
  EXPECT_EQ(ProblemMessage(Problem::DataShort, Check(Plain(2, 2, "1, 2,\n3\n};\n"))),
            "1 Pixelwort fehlt: das Bild braucht 4, die Datei hat 3");
  EXPECT_EQ(ProblemMessage(Problem::DataLong, Check(Plain(2, 1, "1, 2, 3,\n4, 5\n};\n"))),
            "3 Pixelwörter zu viel: das Bild braucht 2, die Datei hat 5");
  // Width 4: code 0 takes one pixel, the run of 5 finds 3 left, so 5 - 3 = 2 pixels fall away.
  EXPECT_EQ(ProblemMessage(Problem::RunPastEnd, Check(Coded(0x0801, 4, "0x0500\n};\n"))),
            "ein Lauf reicht über das letzte Pixel hinaus: 2 Pixel fallen weg");
}

}  // namespace
}  // namespace bq
