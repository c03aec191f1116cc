/*
 * Gathers what the layout tests share: ReadFile and ReadText each run a fresh CTextReader over a
 * fixture path or an in-memory text into a Read, then hand the gathered facts to RecogniseLayouts
 * for the picture descriptions. ExpectDescribed, ExpectPaletteStart and ExpectFinding each read
 * once and compare the single recognised picture with one table row. kFixtures ties fixture names
 * to a directory under BQ_SOURCE_DIR.
 */
#pragma once
// What the layout tests share: reading a fixture or a text through the reader and the
// layouts, and the check of one file's description against a row of a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "foreign/CText.h"
#include "foreign/Layouts.h"

namespace bq::foreign::test {

// Fixture names in the tables are joined onto this directory, which rests on the build's
// BQ_SOURCE_DIR macro.
inline const std::filesystem::path kFixtures = std::filesystem::path(BQ_SOURCE_DIR) / "tests" / "fixtures" / "foreign";

// Outcome of one read: ok and error from the reader, the facts it gathered and the pictures
// recognised from those facts.
struct Read {
  CFacts facts;
  std::vector<Description> pictures;
  std::string error;
  bool ok = false;
};

inline void ReadFile(const std::filesystem::path& path, Read& r) {
  CTextReader reader;
  r.ok = ReadCTextFile(reader, path.string(), r.facts, r.error);
  // RecogniseLayouts runs whatever ok says, so pictures are filled from whatever facts the read
  // left.
  RecogniseLayouts(r.facts, r.pictures);
}

inline void ReadText(const std::string& text, Read& r) {
  CTextReader reader;
  // The span views the string's characters without copying them, so the text must outlive the
  // call.
  r.ok = ReadCTextBytes(reader, std::as_bytes(std::span<const char>(text.data(), text.size())), r.facts, r.error);
  RecogniseLayouts(r.facts, r.pictures);
}

// One fixture's description as its text states it.
struct Expected {
  const char* file;
  Layout layout;
  const char* array;
  const char* pixels;
  const char* stated;
  std::uint32_t width, height;
  // Defaults are what most rows leave alone, so a row lists only the fields its fixture changes.
  std::uint32_t stride = 0;
  std::uint32_t rowAlign = 1;
  std::uint64_t offset = 0;
  std::int64_t dataBytes = -1;
  std::uint32_t blockBytes = 0;
  std::size_t paletteSize = 0;
  bool alphaPlane = false;
  Compression compression = Compression::None;
  std::int64_t statedDataSize = -1;
  bool guessed = false;
};

// Lets gtest print a row by its file name, so a failing parameterised case names its fixture.
inline std::ostream& operator<<(std::ostream& out, const Expected& e) { return out << e.file; }

// Fails fatally unless the read succeeds with exactly one picture, then checks every field, and
// additionally requires a stated size, no findings and an empty refusal.
inline void ExpectDescribed(const Expected& e) {
  Read r;
  ReadFile(kFixtures / e.file, r);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.pictures.size(), 1u);
  const Description& d = r.pictures[0];
  EXPECT_EQ(d.layout, e.layout);
  EXPECT_EQ(d.arrayName, e.array);
  EXPECT_EQ(d.pixels, e.pixels);
  EXPECT_EQ(d.statedFormat, e.stated);
  EXPECT_EQ(d.width, e.width);
  EXPECT_EQ(d.height, e.height);
  EXPECT_EQ(d.size, SizeSource::Stated);
  EXPECT_EQ(d.pixelsGuessed, e.guessed);
  EXPECT_EQ(d.stride, e.stride);
  EXPECT_EQ(d.rowAlignBytes, e.rowAlign);
  EXPECT_EQ(d.dataOffset, e.offset);
  EXPECT_EQ(d.dataBytes, e.dataBytes);
  EXPECT_EQ(d.blockBytes, e.blockBytes);
  EXPECT_EQ(d.palette.size(), e.paletteSize);
  EXPECT_EQ(d.alphaPlane, e.alphaPlane);
  EXPECT_EQ(d.compression, e.compression);
  EXPECT_EQ(d.statedDataSize, e.statedDataSize);
  // The streamed detail is only evaluated when the expectation fails, that is when findings is
  // non-empty, so index 0 is only read when it exists.
  EXPECT_TRUE(d.findings.empty()) << d.findings[0].detail;
  EXPECT_EQ(d.refusal, "");
}

// The first entries of the palette of a fixture's one picture, $AARRGGBB.
inline void ExpectPaletteStart(const char* file, const std::vector<std::uint32_t>& first) {
  Read r;
  ReadFile(kFixtures / file, r);
  // The asserts come before any indexing: one picture before pictures[0], and a palette at least
  // as long as first before the iterator arithmetic.
  ASSERT_EQ(r.pictures.size(), 1u) << file;
  const std::vector<std::uint32_t>& palette = r.pictures[0].palette;
  ASSERT_GE(palette.size(), first.size()) << file;
  // Only the first first.size() entries are compared; a two-entry list checks palette[0] and
  // palette[1] and ignores the rest.
  EXPECT_EQ(std::vector<std::uint32_t>(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(first.size())), first) << file;
}

// A text whose one picture carries one finding.
struct FindingCase {
  const char* name;
  std::string text;
  ForeignProblem problem;
  const char* detail;
  bool decodable;  // the format is still known
};

// The single finding must carry a nonzero line; decodable decides whether pixels must stay set, so
// a case whose format is lost expects pixels empty.
inline void ExpectFinding(const FindingCase& c) {
  Read r;
  ReadText(c.text, r);
  ASSERT_EQ(r.pictures.size(), 1u) << c.name;
  const Description& d = r.pictures[0];
  ASSERT_EQ(d.findings.size(), 1u) << c.name;
  EXPECT_EQ(d.findings[0].problem, c.problem) << c.name;
  EXPECT_EQ(d.findings[0].detail, c.detail) << c.name;
  EXPECT_NE(d.findings[0].line, 0) << c.name;
  EXPECT_EQ(d.pixels.empty(), !c.decodable) << c.name;
}

}  // namespace bq::foreign::test
