// encode's PNG rows against Qt's reader: for every kind of PNG the row reader takes, the
// same words as QImage gives; every kind it declines is left to Qt whole, and damage is
// never read as a picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PngFast.h"
#include "PngRows.h"
#include "TempFile.h"

namespace {

using bq::cli::PngRows;
using Bytes = std::vector<unsigned char>;

// Keeps what the reader gives: the size from Begin and the rows' words end to end.
class CollectingSink : public bq::cli::RowSink {
 public:
  // The accept flag becomes Begin's answer, so a sink made with false tells the reader to stop
  // before any row, and the reader is expected to return Stopped.
  explicit CollectingSink(bool accept = true) : accept_(accept) {}

  // Counting calls lets the tests check that Begin comes exactly once for a taken picture and
  // never for a declined one. Clearing words and rows here means only what follows the latest
  // Begin is kept.
  bool Begin(int pictureWidth, int pictureHeight) override {
    ++begins;
    width = pictureWidth;
    height = pictureHeight;
    words.clear();
    rows = 0;
    return accept_;
  }
  // Every row must carry exactly the width given to Begin; the words are appended, so after h rows
  // of width w the vector holds w*h words in reading order.
  void Row(std::span<const std::uint32_t> argb) override {
    EXPECT_EQ(argb.size(), static_cast<std::size_t>(width));
    words.insert(words.end(), argb.begin(), argb.end());
    ++rows;
  }

  // Public so the tests read them directly; width and height stay -1 until Begin has been called.
  int begins = 0;
  int width = -1;
  int height = -1;
  int rows = 0;
  std::vector<std::uint32_t> words;

 private:
  bool accept_;
};

// One PNG to encode, and what ReadPngRows must do with it. The cases table fills fields by
// position, so {"grey 1 key", GRAYSCALE, 1, true, false, false, 0, false} means a tRNS key, not
// interlaced, no ancillary chunks, a full palette, and declined.
struct PngCase {
  const char* name;
  std::uint8_t colorType;
  std::uint8_t bitDepth;
  bool transparency = false;  // a tRNS chunk: the key grey or colour, or palette alphas
  bool interlaced = false;
  bool ancillary = false;     // gAMA and tEXt chunks, which neither reader applies
  unsigned paletteSize = 0;   // palette entries; 0: one for every index
  bool taken = true;          // read here, else declined for Qt to read
  // Thirteen pixels at 1 bit take 13 bits, which is 2 bytes with 3 bits left over, so rows of the
  // small bit depths end partway through a byte.
  std::uint32_t width = 13;
  std::uint32_t height = 7;
};

// Samples per pixel for each PNG colour type; grey and indexed both fall to the default of one.
unsigned Channels(std::uint8_t colorType) {
  switch (colorType) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 1;
  }
}

// Deleter that lets Encoder free the libspng context when it goes out of scope, on every return
// path.
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Encoder = std::unique_ptr<spng_ctx, ContextFree>;

// An encoder that writes into memory rather than a file, so EncodedBytes can take the finished PNG
// afterwards.
Encoder NewEncoder() {
  Encoder ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  EXPECT_EQ(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), 0);
  return ctx;
}

// Copies the encoded PNG out of libspng's buffer into a vector, then frees that buffer with
// std::free, since after spng_get_png_buffer it belongs to the caller.
Bytes EncodedBytes(spng_ctx* ctx) {
  int error = 0;
  std::size_t length = 0;
  void* buffer = spng_get_png_buffer(ctx, &length, &error);
  const auto* begin = static_cast<const unsigned char*>(buffer);
  Bytes png(begin, begin + length);
  std::free(buffer);
  return png;
}

// A PNG of random samples; the tRNS key is the first pixel's value, so that some pixels
// are transparent, and palette indexes may lie past a short palette.
Bytes MakePng(const PngCase& c) {
  // Bits per row rounded up to whole bytes, with no filter byte because libspng filters the rows
  // itself: 13 pixels of 2-bit grey give 26 bits, and (26 + 7) / 8 = 4 bytes.
  const std::size_t rowBytes = (std::size_t{c.width} * Channels(c.colorType) * c.bitDepth + 7) / 8;
  Bytes raw(rowBytes * c.height);
  // Seeded from the colour type and depth, so each run makes the same bytes; cases that share
  // both, such as "grey 8" and "grey 8 key", also get the same samples.
  std::mt19937 random(c.colorType * 100u + c.bitDepth);
  for (unsigned char& b : raw) b = static_cast<unsigned char>(random());
  const Encoder ctx = NewEncoder();
  // Width, height, bit depth, colour type, compression 0, filter method 0, and interlace method 1
  // (Adam7) or 0.
  spng_ihdr header{c.width, c.height, c.bitDepth, c.colorType, 0, 0, static_cast<std::uint8_t>(c.interlaced ? 1 : 0)};
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &header), 0) << c.name;
  if (c.colorType == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte palette{};
    // Without a given size the palette has 2^depth entries, so every index names a colour; a
    // shorter palette, such as 3 entries at 2 bits, leaves index 3 pointing past its end.
    palette.n_entries = c.paletteSize != 0 ? c.paletteSize : 1u << c.bitDepth;
    for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
      palette.entries[i] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                            static_cast<std::uint8_t>(random()), 0};
    }
    EXPECT_EQ(spng_set_plte(ctx.get(), &palette), 0) << c.name;
  }
  if (c.transparency) {
    spng_trns trns{};
    const unsigned shift = c.bitDepth < 8 ? 8u - c.bitDepth : 0u;  // the first sample, in the top bits of byte 0
    // The grey key is the first sample: at depth 4 with raw[0] = 0xAB, the shift is 4 and the key
    // is 0xA, so at least that pixel matches it.
    if (c.colorType == SPNG_COLOR_TYPE_GRAYSCALE) trns.gray = static_cast<std::uint16_t>(raw[0] >> shift);
    // The first three bytes become the red, green and blue key; at 8 bits these are exactly the
    // first pixel's samples.
    if (c.colorType == SPNG_COLOR_TYPE_TRUECOLOR) trns = {0, raw[0], raw[1], raw[2], 0, {}};
    if (c.colorType == SPNG_COLOR_TYPE_INDEXED) {
      const unsigned entries = c.paletteSize != 0 ? c.paletteSize : 1u << c.bitDepth;
      trns.n_type3_entries = entries - 1;  // the last entry stays opaque
      // The alphas wrap in a byte: entry 7 gets 7 * 37 = 259, stored as 3.
      for (std::uint32_t i = 0; i < trns.n_type3_entries; ++i) trns.type3_alpha[i] = static_cast<std::uint8_t>(i * 37);
    }
    EXPECT_EQ(spng_set_trns(ctx.get(), &trns), 0) << c.name;
  }
  if (c.ancillary) {
    EXPECT_EQ(spng_set_gama_int(ctx.get(), 100000), 0);  // 1.0 in the file: far from the screen's
    // libspng keeps the text's address until the image is encoded.
    static char text[] = "nothing for the pixels";
    const char keyword[] = "Comment";
    spng_text entry{};
    // The copy includes the keyword's terminating zero, so the keyword field ends properly.
    std::copy(std::begin(keyword), std::end(keyword), entry.keyword);
    entry.type = SPNG_TEXT;
    // The length leaves out the string literal's trailing zero.
    entry.length = sizeof text - 1;
    entry.text = text;
    EXPECT_EQ(spng_set_text(ctx.get(), &entry, 1), 0);
  }
  // SPNG_FMT_PNG says the rows are already in the PNG's own sample layout; SPNG_ENCODE_FINALIZE
  // writes the IEND chunk, so the PNG is complete.
  EXPECT_EQ(spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0) << c.name;
  return EncodedBytes(ctx.get());
}

// What encode gets from Qt: the picture as RGB32 or ARGB32 words, row after row.
std::optional<std::vector<std::uint32_t>> QtWords(std::span<const unsigned char> png, int& width, int& height) {
  // Returns nullopt when Qt cannot load the bytes as a PNG. Any format other than RGB32 or ARGB32
  // is converted to ARGB32, so every word is 0xAARRGGBB, with alpha 0xFF in RGB32.
  QImage image;
  if (!image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) return std::nullopt;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
    image = image.convertToFormat(QImage::Format_ARGB32);
  }
  width = image.width();
  height = image.height();
  std::vector<std::uint32_t> words;
  words.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Copies width words from each scan line separately, so nothing relies on the row stride being
  // equal to the width.
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    words.insert(words.end(), row, row + width);
  }
  return words;
}

// The sink must match Qt in size, row count and every word. Each ASSERT here returns from this
// helper only, so the calling loop goes on to its next case.
void ExpectQtsWords(const std::string& name, std::span<const unsigned char> png, const CollectingSink& sink) {
  int width = 0, height = 0;
  const std::optional<std::vector<std::uint32_t>> qt = QtWords(png, width, height);
  ASSERT_TRUE(qt) << name << ": read here, refused by Qt";
  EXPECT_EQ(sink.begins, 1) << name;
  ASSERT_EQ(sink.width, width) << name;
  ASSERT_EQ(sink.height, height) << name;
  ASSERT_EQ(sink.rows, height) << name;
  for (std::size_t i = 0; i < qt->size(); ++i) {
    // The failure message turns the flat index back into a position: with width 13, index 30 is x
    // = 4, y = 2.
    ASSERT_EQ(sink.words[i], (*qt)[i]) << std::hex << name << " at " << std::dec << i % static_cast<std::size_t>(width)
                                       << "," << i / static_cast<std::size_t>(width);
  }
}

// The CRC-32 of a chunk's type and data.
std::uint32_t Crc(std::span<const unsigned char> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only on a set bit, with no branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Views the same bytes as characters without copying them, for TempFile's contents.
std::string_view AsText(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only the result is wanted here; the sink and its words are discarded.
PngRows ReadBytes(std::span<const unsigned char> png) {
  CollectingSink sink;
  return bq::cli::ReadPngRows(png, sink);
}

PngRows ReadFile(const std::string& path, CollectingSink& sink) { return bq::cli::ReadPngFileRows(path, sink); }

}  // namespace

// For each kind of PNG, a taken case must give Qt's words, both from memory and from a file, and
// must decline damaged copies of itself; a declined case must never reach Begin, and Qt must still
// read it.
TEST(PngRows, EveryKindOfPngGivesQtsWordsOrIsLeftToQt) {
  const PngCase cases[] = {
      {"grey 1", SPNG_COLOR_TYPE_GRAYSCALE, 1},
      {"grey 2", SPNG_COLOR_TYPE_GRAYSCALE, 2},
      {"grey 4", SPNG_COLOR_TYPE_GRAYSCALE, 4},
      {"grey 8", SPNG_COLOR_TYPE_GRAYSCALE, 8},
      {"grey 8 ancillary", SPNG_COLOR_TYPE_GRAYSCALE, 8, false, false, true},
      {"grey 1 key", SPNG_COLOR_TYPE_GRAYSCALE, 1, true, false, false, 0, false},
      {"grey 4 key", SPNG_COLOR_TYPE_GRAYSCALE, 4, true, false, false, 0, false},
      {"grey 8 key", SPNG_COLOR_TYPE_GRAYSCALE, 8, true, false, false, 0, false},
      {"grey 8 interlaced", SPNG_COLOR_TYPE_GRAYSCALE, 8, false, true, false, 0, false},
      {"grey 16", SPNG_COLOR_TYPE_GRAYSCALE, 16, false, false, false, 0, false},
      {"grey alpha 8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8},
      {"grey alpha 16", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 16, false, false, false, 0, false},
      {"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8},
      {"rgb 8 key", SPNG_COLOR_TYPE_TRUECOLOR, 8, true},
      {"rgb 8 ancillary", SPNG_COLOR_TYPE_TRUECOLOR, 8, false, false, true},
      {"rgb 16", SPNG_COLOR_TYPE_TRUECOLOR, 16, false, false, false, 0, false},
      {"rgb 16 key", SPNG_COLOR_TYPE_TRUECOLOR, 16, true, false, false, 0, false},
      {"rgba 8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
      {"rgba 8 ancillary", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, false, true},
      {"rgba 8 interlaced", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, true, false, 0, false},
      {"rgba 16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, false, false, false, 0, false},
      {"rgba 8, 65535 wide", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, false, false, 0, true, 65535, 2},
      {"palette 1", SPNG_COLOR_TYPE_INDEXED, 1},
      {"palette 2", SPNG_COLOR_TYPE_INDEXED, 2},
      {"palette 4", SPNG_COLOR_TYPE_INDEXED, 4},
      {"palette 8", SPNG_COLOR_TYPE_INDEXED, 8},
      {"palette 1 alphas", SPNG_COLOR_TYPE_INDEXED, 1, true},
      {"palette 4 alphas", SPNG_COLOR_TYPE_INDEXED, 4, true},
      {"palette 8 alphas ancillary", SPNG_COLOR_TYPE_INDEXED, 8, true, false, true},
      // Indexes past the palette: Qt reads them as index 0.
      {"palette 2 of 3 colours", SPNG_COLOR_TYPE_INDEXED, 2, false, false, false, 3},
      {"palette 8 of 5 colours, alphas", SPNG_COLOR_TYPE_INDEXED, 8, true, false, false, 5},
      {"palette 1 of 1 colour", SPNG_COLOR_TYPE_INDEXED, 1, false, false, false, 1, false},
      {"palette 8 alphas interlaced", SPNG_COLOR_TYPE_INDEXED, 8, true, true, false, 0, false},
  };
  for (const PngCase& c : cases) {
    const Bytes png = MakePng(c);
    CollectingSink sink;
    ASSERT_EQ(bq::cli::ReadPngRows(png, sink), c.taken ? PngRows::Read : PngRows::Declined) << c.name;
    if (!c.taken) {
      // A declined PNG must not have started the sink, so Qt can read the whole picture with
      // nothing already delivered.
      EXPECT_EQ(sink.begins, 0) << c.name;
      int width = 0, height = 0;
      EXPECT_TRUE(QtWords(png, width, height)) << c.name << ": declined, and Qt does not read it either";
      continue;
    }
    ExpectQtsWords(c.name, png, sink);

    // The same bytes written to a temporary .png file must come through ReadPngFileRows as the
    // same words.
    const bq::test::TempFile file(AsText(png), ".png");
    CollectingSink fromFile;
    EXPECT_EQ(ReadFile(file.path(), fromFile), PngRows::Read) << c.name;
    EXPECT_EQ(fromFile.words, sink.words) << c.name << " from its file";

    // Damage is left to Qt: no end chunk, cut inside the image data, a byte changed.
    EXPECT_EQ(ReadBytes(std::span(png).first(png.size() - 12)), PngRows::Declined) << c.name << " without IEND";
    EXPECT_EQ(ReadBytes(std::span(png).first(png.size() / 2)), PngRows::Declined) << c.name << " cut";
    Bytes changed = png;
    // Flips one bit of the middle byte; the result must be declined wherever that byte falls.
    changed[changed.size() / 2] ^= 0x10;
    EXPECT_EQ(ReadBytes(changed), PngRows::Declined) << c.name << " changed";
  }
}

// The rows must match Qt's words for PNGs saved by Qt itself, from memory and from a file.
TEST(PngRows, PngsWrittenByQtGiveQtsWords) {
  // A picture of about encode's size whose rows need every filter: smooth gradients,
  // noise, and alpha.
  QImage photo(1024, 1000, QImage::Format_ARGB32);
  std::mt19937 random(11);
  for (int y = 0; y < photo.height(); ++y) {
    for (int x = 0; x < photo.width(); ++x) {
      // Noise from 0 to 23 is added to red and blue, so neighbouring pixels differ by small uneven
      // steps.
      const int noise = static_cast<int>(random() % 24);
      // Alpha falls from 255 to 255 - 999 / 8 = 131 over the rows, so every row of the photo is
      // partly transparent.
      photo.setPixel(x, y, qRgba((x + noise) % 256, (y / 4 + x / 8) % 256, (x * y / 512 + noise) % 256, 255 - y / 8));
    }
  }
  // A small 17 by 5 picture whose colours step by fixed amounts per column and row, for the
  // converted formats.
  QImage colours(17, 5, QImage::Format_ARGB32);
  for (int y = 0; y < colours.height(); ++y) {
    for (int x = 0; x < colours.width(); ++x) colours.setPixel(x, y, qRgba(x * 15, y * 60, 255 - x * 7, x * 16));
  }
  // Qt saves each of these from a different QImage format: 32-bit with alpha, opaque 32-bit, 8-bit
  // indexed, 1-bit mono and 8-bit grey.
  const QImage kinds[] = {photo,
                          photo.convertToFormat(QImage::Format_RGB32),
                          colours.convertToFormat(QImage::Format_Indexed8),
                          colours.convertToFormat(QImage::Format_Mono),
                          colours.convertToFormat(QImage::Format_Grayscale8)};
  for (const QImage& image : kinds) {
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const Bytes png(data.begin(), data.end());
    // The name carries the QImage::Format number, to tell the cases apart in failure messages.
    const std::string name = "format " + std::to_string(image.format());
    CollectingSink sink;
    ASSERT_EQ(bq::cli::ReadPngRows(png, sink), PngRows::Read) << name;
    ExpectQtsWords(name, png, sink);

    const bq::test::TempFile file(AsText(png), ".png");
    CollectingSink fromFile;
    ASSERT_EQ(ReadFile(file.path(), fromFile), PngRows::Read) << name;
    EXPECT_TRUE(fromFile.words == sink.words) << name << " from its file";
  }
}

// A sink that refuses must end the read as Stopped, after exactly one Begin with the header's size
// and no rows.
TEST(PngRows, ASinkThatRefusesThePictureGetsNoRow) {
  const Bytes png = MakePng({"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8});
  CollectingSink refusing(false);
  EXPECT_EQ(bq::cli::ReadPngRows(png, refusing), PngRows::Stopped);
  EXPECT_EQ(refusing.begins, 1);
  EXPECT_EQ(refusing.width, 13);
  EXPECT_EQ(refusing.height, 7);
  EXPECT_EQ(refusing.rows, 0);

  // The size comes from the header, before anything of the picture's size exists: a
  // header of a million by a million pixels (0x000F4240), and image data that ends at
  // its start.
  Bytes huge{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  // IHDR type and data: width and height of 1,000,000 each, depth 8, colour type 6, then
  // compression, filter and interlace all 0.
  const Bytes ihdr{'I', 'H', 'D', 'R', 0, 0x0F, 0x42, 0x40, 0, 0x0F, 0x42, 0x40, 8, 6, 0, 0, 0};
  huge.insert(huge.end(), ihdr.begin(), ihdr.end());
  // The CRC covers the type and data and is appended big-endian, so the header itself is valid.
  const std::uint32_t crc = Crc(ihdr);
  huge.insert(huge.end(), {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                           static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)});
  // An IDAT chunk that announces 0x1000 bytes but stops right after its type.
  huge.insert(huge.end(), {0, 0, 0x10, 0, 'I', 'D', 'A', 'T'});
  CollectingSink refusingHuge(false);
  // Begin gets the full width from the header although the image data ends at once, so the size is
  // known before any buffer of that size exists.
  EXPECT_EQ(bq::cli::ReadPngRows(huge, refusingHuge), PngRows::Stopped);
  EXPECT_EQ(refusingHuge.width, 1000000);
  CollectingSink acceptingHuge;
  // A sink that accepts the picture leads only to Declined, since the image data never comes, and
  // it receives no row.
  EXPECT_EQ(bq::cli::ReadPngRows(huge, acceptingHuge), PngRows::Declined);
  EXPECT_EQ(acceptingHuge.rows, 0);
}

// A GIF header and empty input are both declined before Begin; a FIFO, a directory and a missing
// path are declined without reading.
TEST(PngRows, WhatIsNoPngFileIsLeftToQt) {
  const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  for (const Bytes& bytes : {gif, Bytes{}}) {
    CollectingSink sink;
    EXPECT_EQ(bq::cli::ReadPngRows(bytes, sink), PngRows::Declined);
    EXPECT_EQ(sink.begins, 0);
  }

  const Bytes png = MakePng({"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8});
  // The folder name carries the process ID, so two test processes running at once use different
  // folders.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("bq_png_rows_test_" + std::to_string(::getpid()));
  std::filesystem::create_directory(folder);
  const std::filesystem::path fifo = folder / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO's bytes could not be read again by Qt; it must not be waited on either.
  for (const std::filesystem::path& path : {fifo, folder, folder / "missing.png"}) {
    CollectingSink sink;
    EXPECT_EQ(ReadFile(path.string(), sink), PngRows::Declined) << path;
    EXPECT_EQ(sink.begins, 0) << path;
  }
  std::filesystem::remove_all(folder);
}

// The fast reader in front of libpng (PngFast.h): what it takes comes out exactly as
// libpng alone gives it; what is not ordinary it declines, and ReadPngRows then gives
// what libpng alone gives.
namespace {

// One filtered PNG: 8-bit RGB or RGBA of a given size, and the filter types the encoder may use.
struct FastCase {
  const char* name;
  std::uint8_t colorType;
  std::uint32_t width;
  std::uint32_t height;
  int filters;  // the filter types libspng may choose from
};

// Rows where each filter has something to do: flat runs (ties between the Paeth
// neighbours), gradients and noise side by side.
Bytes MakeFilteredPng(const FastCase& c) {
  // At 8 bits a row is width times channels bytes, and libspng adds the filter byte itself.
  const std::size_t channels = Channels(c.colorType);
  const std::size_t rowBytes = std::size_t{c.width} * channels;
  Bytes raw(rowBytes * c.height);
  std::mt19937 random(c.width * 7u + c.height);
  for (std::size_t y = 0; y < c.height; ++y) {
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const std::size_t x = i / channels;
      // Pixels form three-wide bands that shift by one each row: kind 0 is a flat 200, kind 1 a
      // gradient, kind 2 noise. For x = 4 and y = 0, (1 + 0) % 3 = 1, so each channel gets 20 plus
      // 40 per channel index.
      const std::size_t kind = (x / 3 + y) % 3;
      const std::size_t value = kind == 0 ? 200 : kind == 1 ? x * 5 + y * 3 + i % channels * 40 : random();
      raw[y * rowBytes + i] = static_cast<unsigned char>(value);
    }
  }
  const Encoder ctx = NewEncoder();
  spng_ihdr header{c.width, c.height, 8, c.colorType, 0, 0, 0};
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &header), 0) << c.name;
  // Limits libspng's choice to the given filter types; with a single type, every row uses that
  // filter.
  EXPECT_EQ(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, c.filters), 0) << c.name;
  EXPECT_EQ(spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0) << c.name;
  return EncodedBytes(ctx.get());
}

// The reader's answer with everything it gave; the result stays Declined until a read sets it.
struct Reading {
  PngRows result = PngRows::Declined;
  CollectingSink sink;
};

// The fast reader alone, from memory, with no fallback behind it.
Reading ReadFast(std::span<const unsigned char> png) {
  Reading reading;
  reading.result = bq::cli::ReadPngRowsFast(png, reading.sink);
  return reading;
}

// libpng alone, as the reference for the fast reader.
Reading ReadLibpng(std::span<const unsigned char> png) {
  Reading reading;
  reading.result = bq::cli::ReadPngRowsLibpng(png, reading.sink);
  return reading;
}

// The fast reader from a file's descriptor, as ReadPngFileRows uses it.
Reading ReadFastFromFile(std::span<const unsigned char> png) {
  const bq::test::TempFile file(AsText(png), ".png");
  Reading reading;
  const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  reading.result = bq::cli::ReadPngFdRowsFast(fd, reading.sink);
  ::close(fd);
  return reading;
}

// Both readers must take the PNG; the fast one must begin once with libpng's size and then give
// one row per row of libpng's height, with exactly the same words.
void ExpectSameRows(const std::string& name, const Reading& fast, const Reading& libpng) {
  ASSERT_EQ(fast.result, PngRows::Read) << name;
  ASSERT_EQ(libpng.result, PngRows::Read) << name;
  EXPECT_EQ(fast.sink.begins, 1) << name;
  EXPECT_EQ(fast.sink.width, libpng.sink.width) << name;
  EXPECT_EQ(fast.sink.height, libpng.sink.height) << name;
  EXPECT_EQ(fast.sink.rows, libpng.sink.height) << name;
  EXPECT_TRUE(fast.sink.words == libpng.sink.words) << name << ": other words than libpng's";
}

// A PNG taken apart into its chunks and put together again, each CRC made anew.
struct Chunk {
  std::string type;
  Bytes data;
};

// Walks the chunks after the 8-byte signature: 4 bytes of length, 4 of type, the data, then 4 of
// CRC. Fewer than 12 bytes left ends the walk, so short trailing bytes are dropped, and the CRCs
// are not kept.
std::vector<Chunk> SplitChunks(const Bytes& png) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    chunks.push_back({std::string(AsText(std::span(png).subspan(at + 4, 4))),
                      Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length))});
    at += 12 + length;
  }
  return chunks;
}

// Appends a word big-endian, as PNG lengths and CRCs are stored.
void AppendWord(Bytes& bytes, std::uint32_t word) {
  bytes.insert(bytes.end(), {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                             static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)});
}

// Writes the signature, then every chunk with a CRC computed afresh over its type and data, so
// edited chunks stay valid and only deliberate damage remains.
Bytes JoinChunks(const std::vector<Chunk>& chunks) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& chunk : chunks) {
    AppendWord(png, static_cast<std::uint32_t>(chunk.data.size()));
    Bytes typeAndData(chunk.type.begin(), chunk.type.end());
    typeAndData.insert(typeAndData.end(), chunk.data.begin(), chunk.data.end());
    png.insert(png.end(), typeAndData.begin(), typeAndData.end());
    AppendWord(png, Crc(typeAndData));
  }
  return png;
}

// The zlib stream of all IDAT chunks.
Bytes ImageData(const std::vector<Chunk>& chunks) {
  Bytes data;
  for (const Chunk& chunk : chunks) {
    if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
  }
  return data;
}

// The chunks with the image data in IDAT chunks of `piece` bytes, where the first was.
std::vector<Chunk> WithImageData(const std::vector<Chunk>& chunks, const Bytes& data, std::size_t piece) {
  std::vector<Chunk> out;
  for (const Chunk& chunk : chunks) {
    if (chunk.type != "IDAT") {
      out.push_back(chunk);
    } else if (out.empty() || out.back().type != "IDAT") {
      for (std::size_t at = 0; at < data.size(); at += piece) {
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(at);
        out.push_back({"IDAT", Bytes(begin, begin + static_cast<std::ptrdiff_t>(std::min(piece, data.size() - at)))});
      }
    }
  }
  return out;
}

Bytes Inflated(const Bytes& stream, std::size_t size) {
  // Room for 64 bytes more than expected, so a stream that inflates a little long still succeeds
  // and shows up in the size instead of as a zlib error.
  Bytes raw(size + 64);
  uLongf length = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &length, stream.data(), stream.size()), Z_OK);
  raw.resize(length);
  return raw;
}

Bytes Deflated(const Bytes& raw) {
  // compressBound is zlib's largest possible output; compress writes the zlib header and Adler-32
  // that IDAT data needs.
  Bytes stream(compressBound(raw.size()));
  uLongf length = stream.size();
  EXPECT_EQ(compress(stream.data(), &length, raw.data(), raw.size()), Z_OK);
  stream.resize(length);
  return stream;
}

// A copy of the chunks with the new chunk placed before index at.
std::vector<Chunk> Inserted(std::vector<Chunk> chunks, std::size_t at, Chunk chunk) {
  chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
  return chunks;
}

}  // namespace

// For every filter and for edge sizes, the fast reader must give exactly libpng's rows, both from
// memory and from a descriptor.
TEST(PngFast, RgbAndRgbaWithEveryFilterComeOutAsLibpngGivesThem) {
  const FastCase cases[] = {
      {"rgb none", SPNG_COLOR_TYPE_TRUECOLOR, 13, 7, SPNG_FILTER_CHOICE_NONE},
      {"rgb sub", SPNG_COLOR_TYPE_TRUECOLOR, 13, 7, SPNG_FILTER_CHOICE_SUB},
      {"rgb up", SPNG_COLOR_TYPE_TRUECOLOR, 13, 7, SPNG_FILTER_CHOICE_UP},
      {"rgb average", SPNG_COLOR_TYPE_TRUECOLOR, 13, 7, SPNG_FILTER_CHOICE_AVG},
      {"rgb paeth", SPNG_COLOR_TYPE_TRUECOLOR, 13, 7, SPNG_FILTER_CHOICE_PAETH},
      {"rgb any", SPNG_COLOR_TYPE_TRUECOLOR, 300, 40, SPNG_FILTER_CHOICE_ALL},
      {"rgba none", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 13, 7, SPNG_FILTER_CHOICE_NONE},
      {"rgba sub", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 13, 7, SPNG_FILTER_CHOICE_SUB},
      {"rgba up", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 13, 7, SPNG_FILTER_CHOICE_UP},
      {"rgba average", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 13, 7, SPNG_FILTER_CHOICE_AVG},
      {"rgba paeth", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 13, 7, SPNG_FILTER_CHOICE_PAETH},
      {"rgba any", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 301, 40, SPNG_FILTER_CHOICE_ALL},
      {"rgb 1 x 1", SPNG_COLOR_TYPE_TRUECOLOR, 1, 1, SPNG_FILTER_CHOICE_ALL},
      {"rgba 1 x 1", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 1, 1, SPNG_FILTER_CHOICE_ALL},
      {"rgb one column, paeth", SPNG_COLOR_TYPE_TRUECOLOR, 1, 9, SPNG_FILTER_CHOICE_PAETH},
      {"rgba one column, average", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 1, 9, SPNG_FILTER_CHOICE_AVG},
      // Rows of 15,001 bytes: the reader inflates two at a time.
      {"rgb 5000 wide, paeth", SPNG_COLOR_TYPE_TRUECOLOR, 5000, 7, SPNG_FILTER_CHOICE_PAETH},
      {"rgb 65535 wide, paeth", SPNG_COLOR_TYPE_TRUECOLOR, 65535, 2, SPNG_FILTER_CHOICE_PAETH},
      {"rgba 65535 wide", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 65535, 2, SPNG_FILTER_CHOICE_ALL},
  };
  for (const FastCase& c : cases) {
    const Bytes png = MakeFilteredPng(c);
    const Reading libpng = ReadLibpng(png);
    ExpectSameRows(c.name, ReadFast(png), libpng);
    ExpectSameRows(std::string(c.name) + " from its file", ReadFastFromFile(png), libpng);
  }
}

// Unusual but valid chunk arrangements must still be taken by the fast reader and give libpng's
// rows.
TEST(PngFast, OrdinaryChunkLayoutsAreTaken) {
  const std::vector<Chunk> chunks = SplitChunks(MakeFilteredPng({"rgb", SPNG_COLOR_TYPE_TRUECOLOR, 21, 9, SPNG_FILTER_CHOICE_ALL}));
  const Bytes data = ImageData(chunks);
  const Chunk text{"tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}};
  // Index 1 is right after IHDR, and the last index is IEND's, so inserting there places a chunk
  // just before the end.
  const std::size_t afterHeader = 1, beforeEnd = chunks.size() - 1;
  std::vector<Chunk> emptyIdats;  // image data a byte a chunk, an empty chunk after every third
  for (std::size_t at = 0; at < data.size(); ++at) {
    emptyIdats.push_back({"IDAT", Bytes{data[at]}});
    if (at % 3 == 0) emptyIdats.push_back({"IDAT", {}});
  }
  // Empty data removes every IDAT; the one-byte and empty IDATs are then put right after IHDR.
  std::vector<Chunk> byteChunks = WithImageData(chunks, {}, 1);
  byteChunks.insert(byteChunks.begin() + 1, emptyIdats.begin(), emptyIdats.end());
  // Four bytes after IEND, too few to form a chunk, which the readers must ignore.
  Bytes trailing = JoinChunks(chunks);
  trailing.insert(trailing.end(), {'m', 'o', 'r', 'e'});
  const std::pair<const char*, Bytes> layouts[] = {
      {"image data in 1-byte and empty IDAT chunks", JoinChunks(byteChunks)},
      {"image data in 7-byte IDAT chunks", JoinChunks(WithImageData(chunks, data, 7))},
      {"an empty IDAT chunk after the image data", JoinChunks(Inserted(chunks, beforeEnd, {"IDAT", {}}))},
      {"text before the image data", JoinChunks(Inserted(chunks, afterHeader, text))},
      {"text after the image data", JoinChunks(Inserted(chunks, beforeEnd, text))},
      {"a suggested palette", JoinChunks(Inserted(chunks, afterHeader, {"PLTE", Bytes{1, 2, 3, 4, 5, 6}}))},
      {"an unknown ancillary chunk", JoinChunks(Inserted(chunks, afterHeader, {"quUx", Bytes(100, 7)}))},
      {"bytes after the end chunk", trailing},
  };
  for (const auto& [name, png] : layouts) ExpectSameRows(name, ReadFast(png), ReadLibpng(png));
}

// Each damaged or unusual PNG must be declined by the fast reader, from memory and from a file,
// and ReadPngRows must then give whatever libpng alone gives.
TEST(PngFast, WhatIsNotOrdinaryIsLeftToLibpng) {
  const FastCase base{"rgba", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 11, 6, SPNG_FILTER_CHOICE_ALL};
  const Bytes png = MakeFilteredPng(base);
  const std::vector<Chunk> chunks = SplitChunks(png);
  ASSERT_EQ(chunks.size(), 3u);  // IHDR, IDAT, IEND
  // A filter byte plus 11 RGBA pixels of 4 bytes: 45 bytes a row, 270 for the 6 rows.
  const std::size_t rowBytes = 1 + 11 * 4;
  const Bytes raw = Inflated(chunks[1].data, rowBytes * 6);
  ASSERT_EQ(raw.size(), rowBytes * 6);
  // Recompresses edited raw rows into a single IDAT, since 1 << 16 is larger than this stream.
  auto withRaw = [&](Bytes changed) { return JoinChunks(WithImageData(chunks, Deflated(changed), 1 << 16)); };
  auto withChunk = [&](std::size_t at, Chunk chunk) { return JoinChunks(Inserted(chunks, at, std::move(chunk))); };
  // Flips bits in the finished file without fixing any CRC, so the chunk hit no longer matches its
  // CRC.
  auto changedAt = [&](std::size_t at, unsigned char mask) {
    Bytes changed = png;
    changed.at(at) ^= mask;
    return changed;
  };
  // Sets one IHDR data byte and recomputes the CRC: bytes 0 to 3 are the width, 4 to 7 the height,
  // 8 the depth, 9 the colour type, 11 the filter method, 12 the interlace method.
  auto withHeader = [&](std::size_t at, unsigned char value) {
    std::vector<Chunk> changed = chunks;
    changed[0].data.at(at) = value;
    return JoinChunks(changed);
  };
  Bytes badFilter = raw;
  // Row 3's filter byte, at 3 * 45 = 135, becomes 5, beyond the types 0 to 4.
  badFilter[3 * rowBytes] = 5;
  Bytes extraRow = raw;
  // A seventh row copied from the first, more data than the header's six rows.
  extraRow.insert(extraRow.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(rowBytes));
  Bytes streamAndMore = Deflated(raw);
  // One extra byte after the zlib stream's end.
  streamAndMore.push_back(0);
  Bytes unendedStream = Deflated(raw);
  unendedStream.resize(unendedStream.size() - 4);  // without its Adler-32
  Bytes wrongAdler = Deflated(raw);
  // Flips the low bit of the Adler-32's last byte.
  wrongAdler.back() ^= 1;
  // Splits the image data into two IDATs, the second 5 bytes long, then puts a tEXt between them:
  // IHDR, IDAT, tEXt, IDAT, IEND.
  std::vector<Chunk> idatAfterText = WithImageData(chunks, chunks[1].data, chunks[1].data.size() - 5);
  idatAfterText.insert(idatAfterText.end() - 2, {"tEXt", Bytes{'a', 0, 'b'}});
  std::vector<Chunk> endWithData = chunks;
  // IEND given one byte of data.
  endWithData.back().data = {0};
  // IDAT begins after the 8-byte signature and the 25-byte IHDR chunk (12 + 13); IEND begins 12
  // bytes before the end.
  const std::size_t idatStart = 8 + 25, endStart = png.size() - 12;

  const std::pair<std::string, Bytes> damaged[] = {
      {"cut in the signature", Bytes(png.begin(), png.begin() + 5)},
      {"cut in the header", Bytes(png.begin(), png.begin() + 20)},
      {"cut in the image data", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(idatStart + 20))},
      {"no end chunk", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(endStart))},
      {"cut in the end chunk", Bytes(png.begin(), png.end() - 1)},
      {"a wrong header CRC", changedAt(8 + 21, 1)},
      {"a wrong image data CRC", changedAt(endStart - 1, 1)},
      {"a wrong end chunk CRC", changedAt(png.size() - 1, 1)},
      {"a wrong text CRC", [&] { Bytes b = withChunk(1, {"tEXt", Bytes{'a', 0, 'b'}}); b[idatStart + 14] ^= 1; return b; }()},
      {"a changed image data byte", changedAt(idatStart + 8 + 10, 0x10)},
      {"a chunk type of other than letters", changedAt(idatStart + 4, 0x40)},
      {"a filter type of 5", withRaw(badFilter)},
      {"a byte too few", withRaw(Bytes(raw.begin(), raw.end() - 1))},
      {"a row too many", withRaw(extraRow)},
      {"bytes after the stream", JoinChunks(WithImageData(chunks, streamAndMore, 1 << 16))},
      {"a stream without its end", JoinChunks(WithImageData(chunks, unendedStream, 1 << 16))},
      {"a wrong Adler-32", JoinChunks(WithImageData(chunks, wrongAdler, 1 << 16))},
      {"a transparent colour", withChunk(1, {"tRNS", Bytes{0, 200, 0, 200, 0, 200}})},
      {"two palettes", JoinChunks(Inserted(Inserted(chunks, 1, {"PLTE", Bytes{1, 2, 3}}), 1, {"PLTE", Bytes{4, 5, 6}}))},
      {"a palette after the image data", withChunk(2, {"PLTE", Bytes{1, 2, 3}})},
      {"a palette of 4 bytes", withChunk(1, {"PLTE", Bytes{1, 2, 3, 4}})},
      {"an unknown critical chunk", withChunk(1, {"QUUX", Bytes{1}})},
      {"text among the image data", JoinChunks([&] {
         // Image data in 10-byte IDATs with a tEXt after the first of them, inside the run of
         // IDATs.
         std::vector<Chunk> split = WithImageData(chunks, chunks[1].data, 10);
         split.insert(split.begin() + 2, {"tEXt", Bytes{'a', 0, 'b'}});
         return split;
       }())},
      {"image data after text after the image data", JoinChunks(idatAfterText)},
      {"an end chunk with data", JoinChunks(endWithData)},
      {"a second header", withChunk(2, chunks[0])},
      {"width 0", withHeader(3, 0)},
      {"16-bit samples", withHeader(8, 16)},
      {"grey", withHeader(9, 0)},
      {"interlaced", withHeader(12, 1)},
      {"filter method 1", withHeader(11, 1)},
  };
  // For each damaged input, the fast reader must decline, and the whole of ReadPngRows must match
  // libpng alone, in its result and, when libpng reads the input, in its words.
  for (const auto& [name, bytes] : damaged) {
    const Bytes& input = bytes;
    const Reading fast = ReadFast(input);
    EXPECT_EQ(fast.result, PngRows::Declined) << name;
    EXPECT_EQ(ReadFastFromFile(input).result, PngRows::Declined) << name << " from its file";
    // Overall, exactly what libpng alone makes of it.
    const Reading libpng = ReadLibpng(input);
    CollectingSink overall;
    EXPECT_EQ(bq::cli::ReadPngRows(input, overall), libpng.result) << name;
    if (libpng.result == PngRows::Read) {
      EXPECT_TRUE(overall.words == libpng.sink.words) << name;
    }
  }
}
