// encode --layout lvgl-v9 held against LVGL 9's own converter: for each of its outputs in
// tests/fixtures/lvgl-v9-converter, the same picture and options through bildquelle-cli
// give the same header fields and data bytes, with three allowances: an indexed picture's
// palette may be in another order (the same pixels); LZ4 streams may differ (the same bytes
// once decompressed, at most 10 % longer); a format without alpha may hold the exact colour
// of an opaque pixel where the converter loses a level (it blends every pixel with the
// background as c * 255 >> 8, and cuts its grey's last bits).
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foreign/Decompress.h"
#include "foreign/ReadForeign.h"
#include "RunCli.h"
#include "TempFile.h"

namespace {

using bq::test::ReadAll;
using bq::test::TempFolder;
using Bytes = std::vector<std::uint8_t>;

const std::string kFixtures = std::string(BQ_FIXTURES_DIR) + "/lvgl-v9-converter";

// One line of cases.txt: the output's name, its source picture and the converter's options.
struct Case {
  std::string name, source, format, compress, align, background;
};

std::vector<Case> Cases() {
  std::ifstream in(kFixtures + "/cases.txt");
  std::vector<Case> cases;
  for (Case c; in >> c.name >> c.source >> c.format >> c.compress >> c.align >> c.background;) cases.push_back(c);
  return cases;
}

// What the converter's text states: the header's fields and the array's bytes.
struct Stated {
  std::map<std::string, std::string> header;  // "cf" -> "LV_COLOR_FORMAT_RGB565"
  Bytes data;
};

Stated Parse(const std::string& text) {
  Stated s;
  const std::size_t open = text.find("_map[] = {");
  const std::size_t close = text.find("};", open);
  const std::string data = text.substr(open, close - open);
  const std::regex byte("0x([0-9a-f]{2}),");
  for (auto it = std::sregex_iterator(data.begin(), data.end(), byte); it != std::sregex_iterator(); ++it) {
    s.data.push_back(static_cast<std::uint8_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  }
  const std::size_t header = text.find(".header = {", close);
  const std::string fields = text.substr(header, text.find("},", header) - header);
  const std::regex field("\\.(\\w+) = ([^,]+),");
  for (auto it = std::sregex_iterator(fields.begin(), fields.end(), field); it != std::sregex_iterator(); ++it) {
    s.header[(*it)[1].str()] = (*it)[2].str();
  }
  return s;
}

std::uint32_t Word32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

std::uint32_t PixelBytes(const std::string& format) {
  static const std::map<std::string, std::uint32_t> bytes{
      {"RGB565", 2}, {"RGB565_SWAPPED", 2}, {"RGB888", 3}, {"XRGB8888", 4}, {"ARGB8888", 4}, {"L8", 1},
      {"AL88", 2},   {"RGB565A8", 2},       {"ARGB8565", 3}};
  const auto it = bytes.find(format);
  return it == bytes.end() ? 1 : it->second;
}

// The levels a format without alpha keeps of a channel: 8 for RGB565's red and blue, 4 for
// its green, 1 for the others; 0 for a format with alpha, which keeps every byte.
std::uint32_t LevelStep(const std::string& format, int shift) {
  if (format == "RGB565" || format == "RGB565_SWAPPED") return shift == 8 ? 4 : 8;
  if (format == "RGB888" || format == "XRGB8888" || format == "L8") return 1;
  return 0;
}

const bq::foreign::ForeignResult& Read(bq::foreign::ForeignReader& reader, const std::string& text) {
  return reader.Read(std::as_bytes(std::span<const char>(text.data(), text.size())), bq::foreign::ReadOptions{});
}

std::uint32_t ChannelOf(std::uint32_t argb, int shift) { return argb >> shift & 0xFFu; }

// Pixels of a format without alpha that differ: allowed where the source is opaque and ours
// is the exact level, each channel one level above the converter's (which blends first);
// a grey two levels at most (the converter's cut of its luminance can lose one more) and a
// grey picture's grey exactly its own.
void ExpectExactWhereTheConverterLosesALevel(const Case& c, const std::vector<std::uint32_t>& ours,
                                             const std::vector<std::uint32_t>& theirs, const QImage& source) {
  ASSERT_EQ(ours.size(), theirs.size());
  const bool grey = c.format == "L8";
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] == theirs[i]) continue;
    const int x = static_cast<int>(i % static_cast<std::size_t>(source.width()));
    const int y = static_cast<int>(i / static_cast<std::size_t>(source.width()));
    SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
    const std::uint32_t from = source.pixel(x, y);
    ASSERT_EQ(from >> 24, 0xFFu) << "only opaque pixels may differ";
    if (grey && ChannelOf(from, 0) == ChannelOf(from, 8) && ChannelOf(from, 8) == ChannelOf(from, 16)) {
      EXPECT_EQ(ChannelOf(ours[i], 0), ChannelOf(from, 0)) << "a grey keeps its level";
    }
    for (const int shift : {0, 8, 16}) {
      const std::uint32_t step = LevelStep(c.format, shift);
      ASSERT_NE(step, 0u) << "a format with alpha differs";
      const std::uint32_t o = ChannelOf(ours[i], shift), t = ChannelOf(theirs[i], shift);
      EXPECT_TRUE(o >= t && o <= t + (grey ? 2 : 1) * step)
          << "channel " << shift << ": ours " << o << ", the converter's " << t;
      if (!grey) {
        EXPECT_EQ(o, ChannelOf(from, shift) / step * step) << "not the exact level";
      }
    }
  }
}

TEST(LvglConverter, HeaderAndDataAreTheConvertersWithTheThreeAllowances) {
  const std::vector<Case> cases = Cases();
  ASSERT_GE(cases.size(), 100u) << "cases.txt in " << kFixtures;
  const TempFolder dir;
  bq::foreign::ForeignReader reader;
  std::size_t sameText = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string compress = c.compress == "NONE" ? "none" : c.compress == "RLE" ? "rle" : "lz4";
    std::vector<std::string> args{"encode",   "--layout", "lvgl-v9", "--pixels", c.format, "--compress",
                                  compress,   "--align",  c.align,   "--name",   c.name,   "--force"};
    if (c.background != "-") {
      char colour[16];  // 0xRRGGBB as #RRGGBB
      std::snprintf(colour, sizeof colour, "#%06lx", std::stoul(c.background, nullptr, 16));
      args.insert(args.end(), {"--background", colour});
    }
    const std::string picture = kFixtures + "/sources/" + c.source + ".png";
    args.insert(args.end(), {picture, dir / "out.c"});
    const bq::test::Result run = bq::test::RunCli(args, bq::test::Stdin{.path = "/dev/null"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string oursText = ReadAll(dir / "out.c");
    const std::string theirsText = ReadAll(kFixtures + "/out/" + c.name + ".c");
    if (oursText == theirsText) ++sameText;
    const Stated ours = Parse(oursText), theirs = Parse(theirsText);
    ASSERT_FALSE(theirs.data.empty());
    EXPECT_EQ(ours.header, theirs.header);  // magic, cf, flags, w, h, stride, reserved_2

    // The data as the picture lays it out: compressed data decompressed.
    Bytes oursRaw = ours.data, theirsRaw = theirs.data;
    if (c.compress != "NONE") {
      ASSERT_GE(ours.data.size(), 12u);
      EXPECT_EQ(Word32(ours.data, 0), Word32(theirs.data, 0));  // the method
      EXPECT_EQ(Word32(ours.data, 8), Word32(theirs.data, 8));  // the raw length
      const std::uint32_t pixel = PixelBytes(c.format);
      ASSERT_TRUE(bq::foreign::InflateLvgl(ours.data, pixel, Word32(ours.data, 8), oursRaw));
      ASSERT_TRUE(bq::foreign::InflateLvgl(theirs.data, pixel, Word32(theirs.data, 8), theirsRaw));
      if (c.compress == "LZ4") {
        EXPECT_LE(ours.data.size() * 10, theirs.data.size() * 11) << "LZ4 more than 10 % longer";
      } else if (oursRaw == theirsRaw) {
        EXPECT_EQ(ours.data, theirs.data) << "the same pixels, another run-length code";
      }
    }
    ASSERT_EQ(oursRaw.size(), theirsRaw.size());
    const bool indexed = c.format.starts_with("I");
    if (oursRaw == theirsRaw) continue;
    const std::vector<std::uint32_t> oursPixels = Read(reader, oursText).picture.argb;
    const bq::foreign::ForeignResult& r = Read(reader, theirsText);
    ASSERT_TRUE(r.findings.empty()) << r.summary;
    if (indexed) {
      EXPECT_EQ(oursPixels, r.picture.argb) << "an indexed picture's pixels";
      continue;
    }
    const QImage source = QImage(QString::fromStdString(picture)).convertToFormat(QImage::Format_ARGB32);
    ExpectExactWhereTheConverterLosesALevel(c, oursPixels, r.picture.argb, source);
  }
  // Byte for byte alike wherever no allowance applies: the alpha formats, the palettes in
  // the converter's order, the compressed forms of these.
  EXPECT_GE(sameText, 60u);
}

}  // namespace
