// The top-level read: which files are foreign, what options do, what is found and said.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "foreign/ReadForeign.h"

namespace bq::foreign {
namespace {

// Two red and two blue pixels of rgb565le as xxd writes them.
constexpr std::string_view kXxd =
    "unsigned char logo_raw[] = {\n"
    "  0x00, 0xf8, 0x00, 0xf8, 0x1f, 0x00, 0x1f, 0x00\n"
    "};\n"
    "unsigned int logo_raw_len = 8;\n";

// An array of 16-bit words that states nothing: the native format's shape.
constexpr std::string_view kWords = "const unsigned short pic[] = { 0x0000, 0x0000, 0x0002, 0x0001, 0x001F, 0xF800 };\n";

std::span<const std::byte> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

ReadOptions Options(std::string pixels, std::uint32_t width = 0, std::uint32_t height = 0) {
  ReadOptions o;
  o.pixels = std::move(pixels);
  o.width = width;
  o.height = height;
  return o;
}

TEST(ReadForeign, WhatIsReadAsForeign) {
  struct Case {
    const char* what;
    std::string_view text;
    ReadOptions options;
    bool foreign;
  };
  ReadOptions native;
  native.native = true;
  const Case cases[] = {
      {"bytes with an xxd length", kXxd, {}, true},
      {"16-bit words stating nothing", kWords, {}, false},
      {"16-bit words with --pixels", kWords, Options("rgb565le"), true},
      {"16-bit words with --size", kWords, Options("", 2, 3), true},
      {"32-bit values", "const uint32_t c[] = { 0xff0000ff, 0xff00ff00 };", {}, true},
      {"no type written", "x[] = { 0,\n0,\n2,\n2,\n1, 2, 3,\n4, 5, 6,\n};\n", {}, false},
      {"words written as int", "const int pic[] = { 0, 0, 2, 1, 0x1F, 0xF800 };", {}, false},
      {"a string", "const char s[] = \"\\377\\000\\000\\377\";", {}, true},
      {"--native", kXxd, native, false},
      {"no array", "int main(void) { return 0; }", Options("rgb24"), false},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reader.Read(Bytes(c.text), c.options).foreign, c.foreign);
  }
}

TEST(ReadForeign, GivenFormatAndSizeDecodeExactly) {
  ForeignReader reader;
  const ForeignResult& r = reader.Read(Bytes(kXxd), Options("rgb565le", 2, 2));
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.description.arrayName, "logo_raw");
  EXPECT_EQ(r.description.size, SizeSource::Given);
  EXPECT_EQ(r.picture.argb, (std::vector<std::uint32_t>{0xFFF80000, 0xFFF80000, 0xFF0000F8, 0xFF0000F8}));
  EXPECT_EQ(r.picture.stored, (std::vector<std::uint32_t>{0xF800, 0xF800, 0x001F, 0x001F}));
  EXPECT_EQ(r.picture.storedDigits, 4u);
  EXPECT_FALSE(r.picture.hasAlpha);
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(r.summary, "Rohdaten rgb565le, 2 x 2 vorgegeben");
}

TEST(ReadForeign, DecodeAgainWithSwapsEqualsTheTwinFormat) {
  ForeignReader reader;
  reader.Read(Bytes(kXxd), Options("rgb565be", 2, 2));
  const std::vector<std::uint32_t> be = reader.Result().picture.argb;
  ReadOptions swapped = Options("rgb565le", 2, 2);
  swapped.swapBytes = true;
  EXPECT_EQ(reader.Decode(swapped).picture.argb, be);
  EXPECT_EQ(reader.Result().description.pixels, "rgb565be");
  swapped.swapRedBlue = true;
  EXPECT_EQ(reader.Decode(swapped).description.pixels, "bgr565be");
}

// The window takes each result over by a swap: what it gets is the whole result, and the
// reader's next decoding, written into the buffers the window gave back, is its own.
TEST(ReadForeign, AHandedOverResultIsWholeAndTheNextDecodeStandsAlone) {
  const auto expectSame = [](const ForeignResult& got, const ForeignResult& want) {
    EXPECT_EQ(got.foreign, want.foreign);
    EXPECT_EQ(got.error, want.error);
    EXPECT_EQ(got.pictures.size(), want.pictures.size());
    EXPECT_EQ(got.description.pixels, want.description.pixels);
    EXPECT_EQ(got.findings.size(), want.findings.size());
    EXPECT_EQ(got.summary, want.summary);
    EXPECT_EQ(got.picture.width, want.picture.width);
    EXPECT_EQ(got.picture.height, want.picture.height);
    EXPECT_EQ(got.picture.argb, want.picture.argb);
    EXPECT_EQ(got.picture.stored, want.picture.stored);
  };
  ForeignReader fresh;
  ForeignReader reader;
  ForeignResult shown;
  // The window shows another picture of the same size first: its pixels go back to the reader.
  reader.Read(Bytes(kXxd), Options("rgb565be", 2, 2));
  reader.HandOver(shown);
  reader.Read(Bytes(kXxd), Options("rgb565le", 2, 2));
  reader.HandOver(shown);
  expectSame(shown, fresh.Read(Bytes(kXxd), Options("rgb565le", 2, 2)));
  EXPECT_EQ(reader.Result().picture.width, 0u);
  EXPECT_TRUE(reader.Result().picture.argb.empty());

  reader.Decode(Options("rgb565be", 2, 2));
  expectSame(reader.Result(), fresh.Decode(Options("rgb565be", 2, 2)));
  reader.HandOver(shown);
  expectSame(shown, fresh.Result());
  reader.Decode(Options("rgb565le", 4, 1));
  reader.HandOver(shown);
  expectSame(shown, fresh.Decode(Options("rgb565le", 4, 1)));
}

TEST(ReadForeign, TheSizeGivenFindsDataShortAndLong) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    ForeignProblem problem;
    std::uint64_t count;
  };
  const Case cases[] = {{3, 2, ForeignProblem::DataShort, 4}, {3, 1, ForeignProblem::DataLong, 2}};
  ForeignReader reader;
  for (const Case& c : cases) {
    const ForeignResult& r = reader.Read(Bytes(kXxd), Options("rgb565le", c.width, c.height));
    ASSERT_EQ(r.findings.size(), 1u);
    EXPECT_EQ(r.findings[0].problem, c.problem);
    EXPECT_EQ(r.findings[0].count, c.count);
    EXPECT_EQ(r.findings[0].line, 1);
  }
  // The width alone: the height from the bytes there are, nothing left over.
  const ForeignResult& r = reader.Read(Bytes(kXxd), Options("rgb565le", 2));
  EXPECT_EQ(r.description.height, 2u);
  EXPECT_TRUE(r.findings.empty());
}

// 997 bytes, a prime: no shape holds them all, the guessed one leaves data over and says so.
TEST(ReadForeign, AGuessedSizeThatLeavesDataOverFindsDataLong) {
  std::string text = "unsigned char logo_raw[] = {\n";
  for (int i = 0; i < 997; ++i) text += std::to_string(i % 222) + (i % 12 == 11 ? ",\n" : ", ");
  text += "};\nunsigned int logo_raw_len = 997;\n";
  ForeignReader reader;
  const ForeignResult& r = reader.Read(Bytes(text), {});
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.description.size, SizeSource::Guessed);
  const std::uint64_t shown = std::uint64_t{r.picture.width} * r.picture.height;
  ASSERT_LT(shown, 997u);
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].problem, ForeignProblem::DataLong);
  EXPECT_EQ(r.findings[0].count, 997u - shown);
}

// A format given stands for the one the file states: that one's being unknown is no
// finding any more, while what the data has against the given format still is.
TEST(ReadForeign, AGivenFormatLeavesTheStatedOnesUnknownFormatUnsaid) {
  constexpr std::string_view kFiveBytesAPixel =
      "/* GIMP RGB C-Source image dump (odd.c) */\n"
      "static const struct {\n"
      "  guint width;\n  guint height;\n  guint bytes_per_pixel;\n  guint8 pixel_data[2 * 1 * 5 + 1];\n"
      "} gimp_image = {\n"
      "  2, 1, 5,\n"
      "  \"\\377\\000\\000\\000\\377\\000\\000\\000\\377\\377\",\n"
      "};\n";
  ForeignReader reader;
  const ForeignResult& stated = reader.Read(Bytes(kFiveBytesAPixel), {});
  ASSERT_EQ(stated.findings.size(), 1u);
  EXPECT_EQ(stated.findings[0].problem, ForeignProblem::UnknownFormat);
  EXPECT_EQ(stated.error, "Unbekanntes Pixelformat: 5 Bytes je Pixel");

  const ForeignResult& given = reader.Read(Bytes(kFiveBytesAPixel), Options("rgb24"));
  ASSERT_EQ(given.error, "");
  ASSERT_EQ(given.findings.size(), 1u);
  EXPECT_EQ(given.findings[0].problem, ForeignProblem::DataLong);
  EXPECT_EQ(given.findings[0].count, 4u);
}

TEST(ReadForeign, RefusalsAreGermanAndAllocateNothing) {
  struct Case {
    const char* what;
    ReadOptions options;
    std::string_view error;
  };
  ReadOptions other = Options("rgb565le", 2, 2);
  other.array = "other";
  const Case cases[] = {
      {"huge", Options("bgra", 65535, 65535), "Das Bild ist zu groß: 65535 x 65535 Pixel (höchstens 16777216)"},
      {"no such array", other, "Die Datei hat kein Bild im Array other"},
      {"no such format", Options("yuv420p", 2, 2), "Unbekanntes Pixelformat: yuv420p"},
  };
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForeignResult& r = reader.Read(Bytes(kXxd), c.options);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.picture.argb.empty() || r.picture.argb.size() <= 4u);
  }
}

// The reader keeps its picture's buffers from one read to the next; what a read or decode
// shows must still be its own: no pixels where none were decoded, none of an earlier picture.
TEST(ReadForeign, ALongLivedReaderShowsOnlyItsLastPicture) {
  ForeignReader reader;
  reader.Read(Bytes(kXxd), Options("rgb565le", 2, 2));
  EXPECT_TRUE(reader.Decode(Options("yuv420p", 2, 2)).picture.argb.empty());
  EXPECT_TRUE(reader.Result().picture.stored.empty());
  EXPECT_EQ(reader.Decode(Options("rgb565le", 1, 2)).picture.argb,
            (std::vector<std::uint32_t>{0xFFF80000, 0xFFF80000}));
  EXPECT_EQ(reader.Decode(Options("rgb565le", 2, 2)).picture.stored,
            (std::vector<std::uint32_t>{0xF800, 0xF800, 0x001F, 0x001F}));
  const ForeignResult& native = reader.Read(Bytes(kWords), {});
  EXPECT_FALSE(native.foreign);
  EXPECT_TRUE(native.picture.argb.empty());
  EXPECT_TRUE(native.picture.stored.empty());
  EXPECT_EQ(native.picture.width, 0u);
  reader.Read(Bytes(kXxd), Options("rgb565le", 2, 2));
  const ForeignResult& forced = reader.Read(Bytes(kXxd), [] {
    ReadOptions o;
    o.native = true;
    return o;
  }());
  EXPECT_FALSE(forced.foreign);
  EXPECT_TRUE(forced.picture.argb.empty());
}

// A text beyond what the C reader holds: refused in German where what was read of it is
// foreign, left to the native reader where it is not.
TEST(ReadForeign, ArraysBeyondTheLimitAreRefusedWhereTheyAreForeign) {
  struct Case {
    const char* what;
    const char* first;
    bool foreign;
  };
  // 8-byte elements written as "0,": the limit is reached with a text of a quarter its size.
  const Case cases[] = {{"values beyond 16 bits", "0x10000,", true}, {"values that fit 16 bits", "1,", false}};
  ForeignReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = std::string("const uint64_t big[] = {") + c.first;
    const std::uint64_t elements = 64ull * 1024 * 1024 / 8 + 1;
    text.reserve(text.size() + 2 * elements + 8);
    for (std::uint64_t i = 0; i < elements; ++i) text += "0,";
    text += "};\n";
    const ForeignResult& r = reader.Read(Bytes(text), {});
    EXPECT_EQ(r.foreign, c.foreign);
    if (c.foreign) {
      EXPECT_EQ(r.error, "Die Felder der Datei sind zu groß: mehr als 64 MiB Daten");
      EXPECT_TRUE(r.picture.argb.empty());
      // Asked for another reading, it is refused the same.
      EXPECT_EQ(reader.Decode(Options("rgb24", 4)).error, "Die Felder der Datei sind zu groß: mehr als 64 MiB Daten");
    }
  }
}

TEST(ReadForeign, SeveralArraysAreSeveralPictures) {
  const std::string text = std::string(kXxd) + "const uint8_t second[] = { 1, 2, 3, 4, 5, 6 };\n";
  ForeignReader reader;
  const ForeignResult& r = reader.Read(Bytes(text), Options("gray", 3, 2));
  ASSERT_EQ(r.pictures.size(), 2u);
  EXPECT_EQ(r.description.arrayName, "logo_raw");
  ReadOptions second = Options("gray", 3, 2);
  second.array = "second";
  EXPECT_EQ(reader.Decode(second).picture.argb[5], 0xFF060606u);
}

TEST(ReadForeign, SizesParse) {
  struct Case {
    std::string_view text;
    bool ok;
    std::uint32_t width;
    std::uint32_t height;
  };
  const Case cases[] = {{"128x64", true, 128, 64}, {"7X3", true, 7, 3}, {"12", true, 12, 0},   {"0x4", false, 0, 0},
                        {"4x0", false, 0, 0},      {"x4", false, 0, 0}, {"4x", false, 0, 0},   {"4x4x4", false, 0, 0},
                        {"-4x4", false, 0, 0},     {"", false, 0, 0},   {"99999999999x1", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    EXPECT_EQ(ParseSize(c.text, w, h), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
  }
}

}  // namespace
}  // namespace bq::foreign
