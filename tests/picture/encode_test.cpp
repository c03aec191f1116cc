// The way back: pictures encoded as C source read back through the core to their own
// colours, rounded to colour words; the coding chosen is the smallest there is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Encoder.h"
#include "PictureState.h"
#include "PixelStream.h"
#include "Quantize.h"
#include "SourceReader.h"
#include "SourceWriter.h"
#include "Stretch.h"
#include "TempFile.h"
#include "WordTable.h"

namespace bq {
namespace {

PictureState& State() {
  static const auto state = std::make_unique<PictureState>();
  return *state;
}

constexpr std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// A picture whose pixels come from f(x, y), opaque 0xRRGGBB values.
template <class F>
ArgbPicture Make(int width, int height, F f) {
  ArgbPicture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) p.Pixels.push_back(f(x, y));
  }
  return p;
}

// An opaque colour whose colour word is the given one, with low bits that the rounding drops.
std::uint32_t NearWord(Color16 w) {
  const ColorEntry e = Color16ToEntry(w);
  const auto up = [](std::uint32_t v, std::uint32_t add) { return v + add; };
  return Opaque(up(e.red, w & 1 ? 3 : 0) << 16 | up(e.green, 1) << 8 | e.blue);
}

// The colour words a pass over the loaded picture yields.
std::vector<Color16> DecodedWords(PictureState& s) {
  std::vector<Color16> words;
  ResetStream(s);
  for (std::uint64_t i = 0; i < PixelCount(s); ++i) {
    words.push_back(s.Format != 0 ? ColorTo16(NextColor(s)) : NextWord(s));
  }
  return words;
}

std::vector<Color16> Rounded(const ArgbPicture& p, Color16 key) {
  std::vector<Color16> words;
  for (const std::uint32_t argb : p.Pixels) words.push_back(IsTransparent(argb) ? key : RoundTo16(Argb{argb}));
  return words;
}

// Reads the text back as the viewer does: a complete read that reports no damage.
::testing::AssertionResult ReadsBack(const std::string& text) {
  const test::TempFile file(text);
  const ReadOutcome outcome = ReadSource(State(), file.path());
  if (outcome.Status != ReadStatus::Complete || outcome.Text.rfind("gelesene Zeilen: ", 0) != 0) {
    return ::testing::AssertionFailure() << "read: " << outcome.Text;
  }
  return ::testing::AssertionSuccess();
}

struct Corner {
  const char* name;
  ArgbPicture picture;
  EncodeOptions options;
  bool plain;
  int codeBits;  // of the paletted output; 0 for plain
};

std::vector<Color16> Cycle(int colors) {
  std::vector<Color16> words;
  for (int i = 0; i < colors; ++i) words.push_back(static_cast<Color16>(i * 0x0101 + 3));
  return words;
}

// The 0xAARRGGBB colour the drawing shows for a colour word.
std::uint32_t ShownArgb(Color16 w) {
  const ColorEntry e = Color16ToEntry(w);
  return Opaque(std::uint32_t{e.red} << 16 | std::uint32_t{e.green} << 8 | e.blue);
}

ArgbPicture Cycling(int width, int height, int colors) {
  const std::vector<Color16> words = Cycle(colors);
  return Make(width, height, [&](int x, int y) {
    return NearWord(words[static_cast<std::size_t>(y * width + x) % words.size()]);
  });
}

EncodeOptions WithKey(Color16 key) {
  EncodeOptions o;
  o.Key = key;
  return o;
}

std::vector<Corner> Corners() {
  std::vector<Corner> corners = {
      {"OnePixel", Make(1, 1, [](int, int) { return Opaque(0x123456); }), {}, false, 1},
      {"OneColour", Make(40, 30, [](int, int) { return Opaque(0xFFFFFF); }), {}, false, 8},
      {"Exactly256", Cycling(32, 16, 256), {}, false, 8},
      {"Colours257", Cycling(31, 17, 257), {}, true, 0},
      // Every colour word, the last one many times: each is still told apart and counted once.
      {"EveryWord", Make(257, 256, [](int x, int y) { return ShownArgb(static_cast<Color16>(std::min(y * 257 + x, 65535))); }),
       {}, true, 0},
      // 2 colours at 8 bits: runs of up to 255 pixels, and this one is 1000 long.
      {"RunLongerThanLongestCode", Make(1001, 3, [](int x, int y) { return Opaque(x == 0 && y == 0 ? 0xFF0000u : 0x0000FFu); }),
       {}, false, 8},
      {"RunAcrossRowEnds", Make(7, 9, [](int x, int y) { return Opaque(y >= 3 && (y > 3 || x >= 5) && y < 7 ? 0x00FF00u : 0x808080u); }),
       {}, false, 0},
      {"Transparent", Make(9, 5, [](int x, int y) { return (x + y) % 3 == 0 ? 0x00FF00FFu : Opaque(0x102030u * static_cast<std::uint32_t>(x)); }),
       WithKey(0xF81F), false, 0},
      {"HalfTransparentIsOpaque", Make(4, 4, [](int x, int) { return (x < 2 ? 0x7F000000u : 0x80000000u) | 0x00FF00u; }),
       WithKey(0x1234), false, 0},
  };
  for (int bits = 1; bits <= 8; ++bits) {
    corners.push_back({nullptr, Cycling(37, 11, 1 << bits), {}, false, bits});
  }
  Corner forcedPlain{"ForcedPlain", Cycling(5, 4, 3), {}, true, 0};
  forcedPlain.options.Use = Coding::Plain;
  corners.push_back(forcedPlain);
  return corners;
}

TEST(EncodeCorners, ReadBackIsThePictureRounded) {
  for (const Corner& corner : Corners()) {
    const std::string name = corner.name ? corner.name : "Bits" + std::to_string(corner.codeBits);
    SCOPED_TRACE(name);
    const Encoded e = EncodePicture(corner.picture, corner.options);
    ASSERT_EQ(e.Refusal, EncodeRefusal::None);
    EXPECT_EQ(e.Plain, corner.plain);
    if (!corner.plain && corner.codeBits != 0) {
      EXPECT_EQ(e.Choice.CodeBits, corner.codeBits);
    }
    ASSERT_TRUE(ReadsBack(e.Text));
    const Color16 key = corner.options.Key.value_or(0);
    std::vector<Color16> distinct = Rounded(corner.picture, key);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(e.Colors, static_cast<std::size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin()));
    EXPECT_EQ(State().KeyColor, key);
    EXPECT_EQ(State().PicWidth, corner.picture.Width);
    EXPECT_EQ(State().PicHeight, corner.picture.Height);
    EXPECT_EQ(DecodedWords(State()), Rounded(corner.picture, key));
  }
}


TEST(EncodeRounding, EachChannelToTheNearestShownLevel) {
  for (std::uint32_t w = 0; w < 65536; ++w) ASSERT_EQ(RoundTo16(Argb{ShownArgb(static_cast<Color16>(w))}), w);
  EXPECT_EQ(RoundTo16(Argb{Opaque(0xFFFFFF)}), 0xFFFF);  // the top levels are 248 and 252
  EXPECT_EQ(RoundTo16(Argb{Opaque(0x030100)}), 0x0000);
  EXPECT_EQ(RoundTo16(Argb{Opaque(0x040200)}), 0x0021);  // red 4 -> 8, green 2 -> 4
  EXPECT_EQ(RoundTo16(Argb{Opaque(0x0000FF)}), 0xF800);  // blue is in the high bits
}

// The encoder rounds through the table: every value of each channel, beside others.
TEST(EncodeRounding, TableGivesTheWordsOfTheFunction) {
  for (std::uint32_t v = 0; v < 256; ++v) {
    for (const std::uint32_t other : {0x00u, 0x03u, 0x7Fu, 0x80u, 0xFEu, 0xFFu}) {
      for (const std::uint32_t argb : {0xFF000000u | v << 16 | other << 8 | other, 0x00000000u | other << 16 | v << 8 | other,
                                       0x80000000u | other << 16 | other << 8 | v}) {
        ASSERT_EQ(kRoundTo16(Argb{argb}), RoundTo16(Argb{argb})) << std::hex << argb;
      }
    }
  }
  // A colour value $00BBGGRR is no pixel $AARRGGBB: it cannot be rounded as one.
  static_assert(!std::is_invocable_v<decltype(RoundTo16), Rgb>);
}

// Indexes 0..colors-1 in stretches of 1 to 600 pixels, from a fixed seed.
std::vector<std::uint8_t> MixedStretches(std::size_t count, int colors, std::uint32_t seed) {
  std::vector<std::uint8_t> indexes;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  while (indexes.size() < count) {
    const auto index = static_cast<std::uint8_t>(next() % static_cast<std::uint32_t>(colors));
    const std::uint32_t run = next() % 3 == 0 ? 1 + next() % 600 : 1 + next() % 3;
    for (std::uint32_t k = 0; k < run && indexes.size() < count; ++k) indexes.push_back(index);
  }
  return indexes;
}

// Stretches are found eight indexes at a time: every end, on and off the eight-byte
// steps, and at the end of the indexes, is where a one-by-one walk finds it.
TEST(EncodeChoice, StretchEndsWhereTheIndexChanges) {
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t start = 0; start < size; ++start) {
      for (std::size_t change = start + 1; change <= size; ++change) {
        std::vector<std::uint8_t> indexes(size, 7);
        for (std::size_t i = change; i < size; ++i) indexes[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 8 : 0x87);
        EXPECT_EQ(StretchEnd(indexes, start), change) << size << " " << start;
      }
    }
  }
}

TEST(EncodeChoice, TriesEveryWidthThatFitsAndKeepsTheSmallest) {
  const std::vector<std::uint8_t> indexes = MixedStretches(3000, 5, 7);
  const std::vector<CodeChoice> costs = CodingCosts(indexes, 5);
  ASSERT_EQ(costs.size(), 6u);  // 3 to 8 bits
  EXPECT_EQ(costs.front().CodeBits, 3);
  const CodeChoice best = SmallestCoding(indexes, 5);
  for (const CodeChoice& c : costs) EXPECT_LE(best.Words, c.Words) << c.CodeBits;
  // One long stretch: the widest codes give the longest runs.
  const std::vector<std::uint8_t> flat(100000, 0);
  EXPECT_EQ(SmallestCoding(flat, 1).CodeBits, 8);
  // ColorCount 0 yields the first pixel without a code: one pixel needs no data at all.
  EXPECT_EQ(SmallestCoding(std::vector<std::uint8_t>{0}, 1).Words, 0u);
}

// A refusal and the numbers its message names; the command line words them.
struct RefusalCase {
  const char* name;
  ArgbPicture picture;
  Coding use;
  EncodeRefusal reason;
  std::size_t (*named)(const Encoded&);  // the count the message names
  std::size_t count;
  int colorsThatFit = 0;
  bool codedFits = false;
};

std::size_t TransparentOf(const Encoded& e) { return e.Transparent; }
std::size_t ColorsOf(const Encoded& e) { return e.Colors; }
std::size_t PlainWordsOf(const Encoded& e) { return e.PlainWords; }
std::size_t CodedWordsOf(const Encoded& e) { return e.Choice.Words; }
std::size_t WidthOf(const Encoded& e) { return static_cast<std::size_t>(e.Width); }

TEST(EncodeLimits, RefusesWhatTheReaderCannotHoldAndSaysWhatHelps) {
  const std::vector<RefusalCase> refusals = {
      {"TransparentWithoutKey", Make(3, 3, [](int x, int) { return x == 1 ? 0x40FFFFFFu : Opaque(0); }), Coding::Smallest,
       EncodeRefusal::TransparentWithoutKey, TransparentOf, 3},
      {"CodedWith257Colours", Cycling(31, 17, 257), Coding::Coded, EncodeRefusal::TooManyColorsForCoded, ColorsOf, 257},
      {"PlainTooLong", Cycling(1025, 1024, 300), Coding::Smallest, EncodeRefusal::PlainTooLong, PlainWordsOf, 1049600, 256},
      {"ForcedPlainTooLong", Cycling(1025, 1024, 2), Coding::Plain, EncodeRefusal::PlainTooLong, PlainWordsOf, 1049600, 0,
       true},
      {"CodedTooLong", Cycling(2049, 1024, 256), Coding::Smallest, EncodeRefusal::CodedTooLong, CodedWordsOf, 1049088, 128},
      {"WiderThanAHeader", Make(65536, 1, [](int, int) { return Opaque(0); }), Coding::Smallest,
       EncodeRefusal::SideTooLarge, WidthOf, 65536},
  };
  for (const RefusalCase& r : refusals) {
    SCOPED_TRACE(r.name);
    EncodeOptions options;
    options.Use = r.use;
    const Encoded e = EncodePicture(r.picture, options);
    EXPECT_EQ(e.Text, "");
    EXPECT_EQ(e.Refusal, r.reason);
    EXPECT_EQ(r.named(e), r.count);
    EXPECT_EQ(e.ColorsThatFit, r.colorsThatFit);
    EXPECT_EQ(e.CodedFits, r.codedFits);
  }
  // Sizes are refused before any row is taken.
  PictureEncoder large({});
  EXPECT_FALSE(large.Begin(4097, 4096));
  EXPECT_EQ(large.Finish().Refusal, EncodeRefusal::TooManyPixels);
  PictureEncoder empty({});
  EXPECT_FALSE(empty.Begin(5, 0));
  const Encoded none = empty.Finish();
  EXPECT_EQ(none.Refusal, EncodeRefusal::NoPixels);
  EXPECT_EQ(none.Width, 5);
}

// A key colour the reader would misread changes the picture: key 0 means "no key", so
// transparent pixels would turn opaque black; a key that opaque pixels have would make
// them transparent. Both are refused with the opaque pixels of that colour counted, also
// after reduction and beyond a palette; a key that clashes with nothing is written.
struct KeyCase {
  const char* name;
  ArgbPicture picture;
  int colors;
  bool dither;
  Color16 key;
  EncodeRefusal reason;
  std::size_t keyPixels;
};

TEST(EncodeKey, AKeyTheReaderWouldMisreadIsRefused) {
  const std::uint32_t magenta = ShownArgb(0xF81F);
  // Column 1 transparent; black in the first row, magenta in the corner.
  const auto clash = [magenta](int x, int y) {
    return x == 1 ? 0x10FFFFFFu : y == 0 ? Opaque(0) : x == 2 && y == 2 ? magenta : Opaque(0x4080C0);
  };
  const ArgbPicture many = Cycling(31, 17, 257);  // beyond a palette: colour words are kept
  std::size_t manyOfKey = 0;
  for (const std::uint32_t argb : many.Pixels) manyOfKey += RoundTo16(Argb{argb}) == 0x0104 ? 1u : 0u;
  const std::vector<KeyCase> cases = {
      {"ZeroWithTransparentPixels", Make(3, 3, clash), 0, false, 0x0000, EncodeRefusal::KeyZero, 2},
      {"ZeroWithTransparentPixelsReduced", Make(3, 3, clash), 4, true, 0x0000, EncodeRefusal::KeyZero, 2},
      {"ZeroWithoutTransparentPixels", Make(3, 3, [](int, int) { return Opaque(0); }), 0, false, 0x0000,
       EncodeRefusal::None, 9},
      {"OpaquePixelsOfTheKey", Make(3, 3, clash), 0, false, 0xF81F, EncodeRefusal::KeyInPicture, 1},
      {"OpaquePixelsOfTheKeyWithoutTransparent", Make(4, 2, [magenta](int x, int) { return x < 3 ? magenta : Opaque(0); }),
       0, false, 0xF81F, EncodeRefusal::KeyInPicture, 6},
      {"OpaquePixelsOfTheKeyReduced", Make(3, 3, clash), 4, false, 0xF81F, EncodeRefusal::KeyInPicture, 1},
      {"OpaquePixelsOfTheKeyDithered", Make(3, 3, clash), 4, true, 0xF81F, EncodeRefusal::KeyInPicture, 1},
      {"OpaquePixelsOfTheKeyBeyondAPalette", many, 0, false, 0x0104, EncodeRefusal::KeyInPicture, manyOfKey},
      {"KeyOfNoOpaquePixel", Make(3, 3, clash), 0, false, 0x0821, EncodeRefusal::None, 0},
      {"KeyOfNoOpaquePixelReduced", Make(3, 3, clash), 4, true, 0x0821, EncodeRefusal::None, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EncodeOptions options;
    options.Colors = c.colors;
    options.Dither = c.dither;
    options.Key = c.key;
    const Encoded e = EncodePicture(c.picture, options);
    EXPECT_EQ(e.Refusal, c.reason);
    EXPECT_EQ(e.KeyPixels, c.keyPixels);
    EXPECT_EQ(e.Text.empty(), c.reason != EncodeRefusal::None);
  }
  EXPECT_GT(manyOfKey, 0u);
}

// Exactly at the limit: 1024 x 1024 plain words, all stored by the reader.
TEST(EncodeLimits, PlainDataOfTheLimitReadsBackWhole) {
  const ArgbPicture p = Cycling(1024, 1024, 300);
  const Encoded e = EncodePicture(p, {});
  ASSERT_EQ(e.Refusal, EncodeRefusal::None);
  ASSERT_TRUE(e.Plain);
  ASSERT_TRUE(ReadsBack(e.Text));
  EXPECT_EQ(DecodedWords(State()), Rounded(p, 0));
}

TEST(EncodeReduce, MedianCutKeepsFewColoursAndReducesMany) {
  std::vector<std::uint32_t> counts(65536, 0);
  const std::vector<Color16> words = {0xFFFF, 0x0000, 0x1234};
  for (const Color16 w : words) counts[w] = 5;
  std::vector<Color16> palette = MedianCut(counts, words, 3);
  std::sort(palette.begin(), palette.end());
  EXPECT_EQ(palette, (std::vector<Color16>{0x0000, 0x1234, 0xFFFF}));

  const ArgbPicture gradient = Make(256, 64, [](int x, int y) {
    return Opaque(static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y * 4) << 8 | 0x40);
  });
  for (const bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dither" : "nearest");
    EncodeOptions o;
    o.Colors = 16;
    o.Dither = dither;
    const Encoded e = EncodePicture(gradient, o);
    ASSERT_EQ(e.Refusal, EncodeRefusal::None);
    EXPECT_LE(e.Colors, 16u);
    EXPECT_GE(e.Colors, 12u);
    ASSERT_TRUE(ReadsBack(e.Text));
    // Every pixel stays close to its colour: 16 boxes over a 256 x 256 plane of red and green.
    const std::vector<Color16> got = DecodedWords(State());
    const std::vector<Color16> want = Rounded(gradient, 0);
    double error = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const ColorEntry a = Color16ToEntry(got[i]);
      const ColorEntry b = Color16ToEntry(want[i]);
      error += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
    }
    EXPECT_LT(error / static_cast<double>(got.size()), dither ? 48.0 : 40.0);
  }
}

TEST(EncodeReduce, DitherSpreadsTheErrorAndKeepsPaletteColours) {
  NearestColor blackWhite({0x0000, 0xFFFF});
  // Mid grey between black and white: about half of the pixels white.
  std::vector<Color16> grey(64 * 64, RoundTo16(Argb{Opaque(0x7C7E7C)}));
  const std::vector<std::uint8_t> keep(grey.size(), 0);
  DitherToPalette(grey, keep, 64, blackWhite);
  const auto white = std::count(grey.begin(), grey.end(), Color16{0xFFFF});
  EXPECT_NEAR(static_cast<double>(white) / static_cast<double>(grey.size()), 0.5, 0.05);
  // A picture of palette colours alone comes out as it went in; kept pixels are never touched.
  std::vector<Color16> exact = {0x0000, 0xFFFF, 0xFFFF, 0x0000, 0x1234, 0x0000};
  const std::vector<std::uint8_t> keepFifth = {0, 0, 0, 0, 1, 0};
  DitherToPalette(exact, keepFifth, 3, blackWhite);
  EXPECT_EQ(exact, (std::vector<Color16>{0x0000, 0xFFFF, 0xFFFF, 0x0000, 0x1234, 0x0000}));
}

TEST(EncodeReduce, TheKeyColourIsOneOfTheColoursAskedFor) {
  const ArgbPicture p = Make(64, 8, [](int x, int y) {
    return y == 0 ? 0u : Opaque(static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 30));
  });
  EncodeOptions o;
  o.Colors = 4;
  o.Key = 0xF81F;
  const Encoded e = EncodePicture(p, o);
  ASSERT_EQ(e.Refusal, EncodeRefusal::None);
  EXPECT_LE(e.Colors, 4u);
  ASSERT_TRUE(ReadsBack(e.Text));
  const std::vector<Color16> got = DecodedWords(State());
  for (int x = 0; x < 64; ++x) EXPECT_EQ(got[static_cast<std::size_t>(x)], 0xF81F);
}

// A reader that gives up after some rows begins again with another: the encoder then
// knows only the second picture. A row of the wrong width, or one too many, is refused.
TEST(EncodeRows, BeginOnceAndRowsMustFitThePicture) {
  const ArgbPicture picture = Cycling(6, 4, 3);
  PictureEncoder encoder(EncodeOptions{});
  ASSERT_TRUE(encoder.Begin(picture.Width, picture.Height));
  EXPECT_THROW(encoder.Begin(picture.Width, picture.Height), std::logic_error);
  for (int y = 0; y < picture.Height; ++y) {
    encoder.AddRow(std::span(picture.Pixels).subspan(static_cast<std::size_t>(y) * 6, 6));
  }
  EXPECT_THROW(encoder.AddRow(std::span(picture.Pixels).subspan(0, 6)), std::invalid_argument);
  EXPECT_THROW(encoder.AddRow(std::span(picture.Pixels).subspan(0, 5)), std::invalid_argument);
  const Encoded e = encoder.Finish();
  ASSERT_EQ(e.Refusal, EncodeRefusal::None);
  EXPECT_EQ(e.Colors, 3u);
  std::string text;
  encoder.WriteText([&text](std::string_view piece) { text.append(piece); });
  EXPECT_EQ(text, EncodePicture(picture, {}).Text);

  EXPECT_THROW(encoder.Finish(), std::logic_error);  // its pixels are taken

  PictureEncoder empty(EncodeOptions{});
  EXPECT_THROW(empty.Finish(), std::logic_error);  // no picture begun
  EXPECT_FALSE(empty.Begin(0, 3));
  EXPECT_THROW(empty.Begin(1, 1), std::logic_error);
  EXPECT_EQ(empty.Finish().Refusal, EncodeRefusal::NoPixels);
}

// One encoder takes picture after picture and keeps its tables of one entry per colour
// word: each picture must come out as from an encoder of its own, whatever came before,
// also after a picture refused at Finish or given up after a few rows. The pictures
// differ in their colours, so that any entry left from the one before shows: a palette
// slot, a pixel count of the median cut, the index of a word, a remembered nearest
// colour, a transparent pixel's mark.
TEST(EncodeRows, OneEncoderForManyPicturesWritesWhatFreshOnesWrite) {
  const auto options = [](int colors, bool dither, std::optional<Color16> key = std::nullopt) {
    EncodeOptions o;
    o.Colors = colors;
    o.Dither = dither;
    o.Key = key;
    return o;
  };
  const ArgbPicture redGreen = Make(64, 32, [](int x, int y) {
    return Opaque(static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 8) << 8);
  });
  const ArgbPicture greenBlue = Make(48, 40, [](int x, int y) {
    return Opaque(static_cast<std::uint32_t>(x * 5) << 8 | static_cast<std::uint32_t>(y * 6) | 0x400000u);
  });
  const ArgbPicture holes = Make(20, 10, [&](int x, int y) {
    return (x + y) % 4 == 0 ? 0x00000000u : redGreen.Pixels[static_cast<std::size_t>(y * 64 + x * 3)];
  });
  struct Step {
    const char* name;
    const ArgbPicture& picture;
    EncodeOptions options;
  };
  const ArgbPicture threeColours = Cycling(9, 5, 3);
  const ArgbPicture otherThree = Make(6, 4, [](int x, int) { return Opaque(0x00FF00u * static_cast<std::uint32_t>(x % 3)); });
  const ArgbPicture manyColours = Cycling(31, 17, 300);
  const std::vector<Step> steps = {
      {"Reduced", redGreen, options(16, false)},
      {"ReducedOther", greenBlue, options(16, false)},
      {"Dithered", redGreen, options(16, true)},
      {"DitheredOther", greenBlue, options(8, true)},
      {"ReducedWithHoles", holes, options(6, true, 0xF81F)},
      {"ReducedAgain", redGreen, options(5, false)},
      {"Counted", threeColours, {}},
      {"RefusedHoles", holes, {}},
      {"CountedOther", otherThree, {}},
      {"BeyondAPalette", manyColours, {}},
      {"KeyRefused", threeColours, options(0, false, RoundTo16(Argb{threeColours.Pixels[1]}))},
      {"ReducedHolesNearest", holes, options(3, false, 0x0821)},
  };
  std::vector<Encoded> fresh;
  for (const Step& step : steps) fresh.push_back(EncodePicture(step.picture, step.options));

  PictureEncoder kept(EncodeOptions{});
  const auto check = [&](std::size_t i) {
    SCOPED_TRACE(steps[i].name);
    const Encoded e = EncodePicture(kept, steps[i].picture, steps[i].options);
    EXPECT_EQ(e.Refusal, fresh[i].Refusal);
    EXPECT_EQ(e.KeyPixels, fresh[i].KeyPixels);
    EXPECT_EQ(e.Colors, fresh[i].Colors);
    EXPECT_EQ(e.Text, fresh[i].Text);
  };
  // Forwards, backwards, and each after a picture given up after half of its rows.
  for (std::size_t i = 0; i < steps.size(); ++i) check(i);
  for (std::size_t i = steps.size(); i-- > 0;) check(i);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& before = steps[(i + 1) % steps.size()];
    kept.Restart(before.options);
    ASSERT_TRUE(kept.Begin(before.picture.Width, before.picture.Height));
    const auto width = static_cast<std::size_t>(before.picture.Width);
    for (int y = 0; y < before.picture.Height / 2; ++y) {
      kept.AddRow(std::span(before.picture.Pixels).subspan(static_cast<std::size_t>(y) * width, width));
    }
    check(i);
  }
  EXPECT_EQ(fresh[7].Refusal, EncodeRefusal::TransparentWithoutKey);
  EXPECT_EQ(fresh[10].Refusal, EncodeRefusal::KeyInPicture);
  EXPECT_TRUE(fresh[9].Plain);
}

// The encoder's tables of one entry per colour word serve picture after picture: what a
// picture wrote must be gone for the next, whichever way it was written.
TEST(EncodeTables, AWordTableForgetsExactlyWhatItWrote) {
  WordTable<std::int16_t, -1> table;
  EXPECT_FALSE(table.Made());
  table.Forget();  // nothing to forget before it is made
  table.Make();
  ASSERT_TRUE(table.Made());
  const auto allUnwritten = [&] {
    return std::all_of(table.Entries().begin(), table.Entries().end(), [](std::int16_t v) { return v == -1; });
  };
  EXPECT_EQ(table.Entries().size(), 65536u);
  EXPECT_TRUE(allUnwritten());
  // Each word is listed once, at its first write, the edge words among them.
  for (int round = 0; round < 2; ++round) {
    table.Set(0xFFFF, 7);
    table.Set(0x0000, 0);
    table.Set(0xFFFF, 3);
    table.Set(0x1234, 32767);
    EXPECT_EQ(table[0xFFFF], 3);
    EXPECT_EQ(table[0x0000], 0);
    EXPECT_EQ(table[0x1235], -1);
    EXPECT_EQ(std::vector<Color16>(table.Written().begin(), table.Written().end()),
              (std::vector<Color16>{0xFFFF, 0x0000, 0x1234}));
    table.Forget();
    EXPECT_TRUE(table.Written().empty());
    EXPECT_TRUE(allUnwritten());
  }

  WordTable<std::uint32_t, 0> counts;
  counts.Make();
  const std::vector<Color16> words = {5, 9, 5, 0xFFFF, 5, 9};
  for (const std::size_t split : {std::size_t{0}, std::size_t{3}}) {
    // Counted in two loops, each handing its part of the list back.
    for (const auto part : {std::span(words).first(split), std::span(words).subspan(split)}) {
      WordTable<std::uint32_t, 0>::Counting counting(counts);
      for (const Color16 w : part) counting.Increment(w);
    }
    EXPECT_EQ(counts[5], 3u);
    EXPECT_EQ(counts[9], 2u);
    EXPECT_EQ(counts[0xFFFF], 1u);
    EXPECT_EQ(std::vector<Color16>(counts.Written().begin(), counts.Written().end()),
              (std::vector<Color16>{5, 9, 0xFFFF}));
    counts.Forget();
    EXPECT_TRUE(std::all_of(counts.Entries().begin(), counts.Entries().end(), [](std::uint32_t v) { return v == 0; }));
  }
}

TEST(EncodeLayout, NameLineLengthAndComments) {
  EncodeOptions o;
  o.Layout.Name = "logo_klein";
  o.Layout.WordsPerLine = 3;
  const Encoded e = EncodePicture(Cycling(4, 2, 8), o);
  ASSERT_EQ(e.Refusal, EncodeRefusal::None);
  // 8 pixels of 8 colours: 3-bit codes, 24 bits, 2 words.
  EXPECT_EQ(e.Text,
            "const unsigned short logo_klein[] = {0x0307, // Format: 3 Bit je Code, Indexcodes 0 bis 7\n"
            "0x0000, // Schlüsselfarbe\n4, // Breite\n2, // Höhe\n// Palette\n8, // Einträge\n"
            "0x0003,\n0x0104,\n0x0205,\n0x0306,\n0x0407,\n0x0508,\n0x0609,\n0x070A,\n// Palettenende\n"
            "0xC688, 0x00FA,\n};\n");
  EXPECT_EQ(MakeCIdentifier("Mein Logo-2.png"), "Mein_Logo_2_png");
  EXPECT_EQ(MakeCIdentifier("3d"), "bild_3d");
  EXPECT_EQ(MakeCIdentifier("int"), "int_");
  EXPECT_EQ(MakeCIdentifier("grün"), "gr_n");
  EXPECT_EQ(MakeCIdentifier(""), "bild");
  EXPECT_EQ(MakeCIdentifier(std::string(300, 'a')).size(), kMaxNameLength);
  EXPECT_FALSE(IsCIdentifier("a-b"));
  EXPECT_FALSE(IsCIdentifier("while"));
  EXPECT_TRUE(IsCIdentifier("_bild2"));
}

}  // namespace
}  // namespace bq
