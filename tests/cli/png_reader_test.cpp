// encode's PNG reader against Qt's reader: for every kind of PNG the same words as QImage
// gives; damage is never read as a picture, and no chunk is believed beyond the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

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

#include "InputBytes.h"
#include "PngReader.h"
#include "TempFile.h"

namespace {

using bq::cli::PngStatus;
using Bytes = std::vector<unsigned char>;

// Keeps what the reader gives: the size from Begin and the rows' words end to end.
class CollectingSink : public bq::cli::RowSink {
 public:
  explicit CollectingSink(bool accept = true) : accept_(accept) {}

  bool Begin(int pictureWidth, int pictureHeight) override {
    ++begins;
    width = pictureWidth;
    height = pictureHeight;
    words.clear();
    rows = 0;
    return accept_;
  }
  void Row(std::span<const std::uint32_t> argb) override {
    EXPECT_EQ(argb.size(), static_cast<std::size_t>(width));
    words.insert(words.end(), argb.begin(), argb.end());
    ++rows;
  }

  int begins = 0;
  int width = -1;
  int height = -1;
  int rows = 0;
  std::vector<std::uint32_t> words;

 private:
  bool accept_;
};

struct PngCase {
  const char* name;
  std::uint8_t colorType;
  std::uint8_t bitDepth;
  bool transparency = false;  // a tRNS chunk: the key grey or colour, or palette alphas
  bool interlaced = false;
  bool ancillary = false;     // gAMA and tEXt chunks, which neither reader applies
  unsigned paletteSize = 0;   // palette entries; 0: one for every index
  std::uint32_t width = 13;
  std::uint32_t height = 7;
};

unsigned Channels(std::uint8_t colorType) {
  switch (colorType) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 1;
  }
}

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Encoder = std::unique_ptr<spng_ctx, ContextFree>;

Encoder NewEncoder() {
  Encoder ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  EXPECT_EQ(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), 0);
  return ctx;
}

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
  const std::size_t rowBytes = (std::size_t{c.width} * Channels(c.colorType) * c.bitDepth + 7) / 8;
  Bytes raw(rowBytes * c.height);
  std::mt19937 random(c.colorType * 100u + c.bitDepth);
  for (unsigned char& b : raw) b = static_cast<unsigned char>(random());
  const Encoder ctx = NewEncoder();
  spng_ihdr header{c.width, c.height, c.bitDepth, c.colorType, 0, 0, static_cast<std::uint8_t>(c.interlaced ? 1 : 0)};
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &header), 0) << c.name;
  if (c.colorType == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte palette{};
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
    // 16-bit samples are big-endian pairs of bytes.
    const auto sample = [&](std::size_t i) {
      return static_cast<std::uint16_t>(c.bitDepth == 16 ? raw[2 * i] << 8 | raw[2 * i + 1] : raw[i] >> shift);
    };
    if (c.colorType == SPNG_COLOR_TYPE_GRAYSCALE) trns.gray = sample(0);
    if (c.colorType == SPNG_COLOR_TYPE_TRUECOLOR) trns = {0, sample(0), sample(1), sample(2), 0, {}};
    if (c.colorType == SPNG_COLOR_TYPE_INDEXED) {
      const unsigned entries = c.paletteSize != 0 ? c.paletteSize : 1u << c.bitDepth;
      trns.n_type3_entries = entries - 1;  // the last entry stays opaque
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
    std::copy(std::begin(keyword), std::end(keyword), entry.keyword);
    entry.type = SPNG_TEXT;
    entry.length = sizeof text - 1;
    entry.text = text;
    EXPECT_EQ(spng_set_text(ctx.get(), &entry, 1), 0);
  }
  EXPECT_EQ(spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0) << c.name;
  return EncodedBytes(ctx.get());
}

// What encode gets from Qt: the picture as RGB32 or ARGB32 words, row after row.
std::optional<std::vector<std::uint32_t>> QtWords(std::span<const unsigned char> png, int& width, int& height) {
  QImage image;
  if (!image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) return std::nullopt;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
    image = image.convertToFormat(QImage::Format_ARGB32);
  }
  width = image.width();
  height = image.height();
  std::vector<std::uint32_t> words;
  words.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    words.insert(words.end(), row, row + width);
  }
  return words;
}

void ExpectQtsWords(const std::string& name, std::span<const unsigned char> png, const CollectingSink& sink) {
  int width = 0, height = 0;
  const std::optional<std::vector<std::uint32_t>> qt = QtWords(png, width, height);
  ASSERT_TRUE(qt) << name << ": read here, refused by Qt";
  EXPECT_EQ(sink.begins, 1) << name;
  ASSERT_EQ(sink.width, width) << name;
  ASSERT_EQ(sink.height, height) << name;
  ASSERT_EQ(sink.rows, height) << name;
  for (std::size_t i = 0; i < qt->size(); ++i) {
    ASSERT_EQ(sink.words[i], (*qt)[i]) << std::hex << name << " at " << std::dec << i % static_cast<std::size_t>(width)
                                       << "," << i / static_cast<std::size_t>(width);
  }
}

// The CRC-32 of a chunk's type and data.
std::uint32_t Crc(std::span<const unsigned char> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string_view AsText(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The PNG from a file's descriptor, as encode reads a named file.
bq::cli::PngResult ReadFile(std::span<const unsigned char> png, CollectingSink& sink) {
  const bq::test::TempFile file(AsText(png), ".png");
  const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  bq::cli::InputBytes input(fd, png.size());
  const bq::cli::PngResult result = bq::cli::ReadPng(input, png.size(), sink);
  ::close(fd);
  return result;
}

void AppendWord(Bytes& bytes, std::uint32_t word) {
  bytes.insert(bytes.end(), {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                             static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)});
}

// A chunk with the length it claims, its type, the data it has and its CRC.
void AppendChunk(Bytes& png, std::uint32_t claimed, std::string_view type, const Bytes& data) {
  AppendWord(png, claimed);
  Bytes typeAndData(type.begin(), type.end());
  typeAndData.insert(typeAndData.end(), data.begin(), data.end());
  png.insert(png.end(), typeAndData.begin(), typeAndData.end());
  AppendWord(png, Crc(typeAndData));
}

// The signature and a header of 8-bit RGBA.
Bytes PngStart(std::uint32_t width, std::uint32_t height) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  AppendWord(ihdr, width);
  AppendWord(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  AppendChunk(png, 13, "IHDR", ihdr);
  return png;
}

}  // namespace

TEST(PngReader, EveryKindOfPngGivesQtsWords) {
  const PngCase cases[] = {
      {"grey 1", SPNG_COLOR_TYPE_GRAYSCALE, 1},
      {"grey 2", SPNG_COLOR_TYPE_GRAYSCALE, 2},
      {"grey 4", SPNG_COLOR_TYPE_GRAYSCALE, 4},
      {"grey 8", SPNG_COLOR_TYPE_GRAYSCALE, 8},
      {"grey 8 ancillary", SPNG_COLOR_TYPE_GRAYSCALE, 8, false, false, true},
      // Qt's key grey is transparent black, in 1-bit pictures transparent white where the key is white.
      {"grey 1 key", SPNG_COLOR_TYPE_GRAYSCALE, 1, true},
      {"grey 2 key", SPNG_COLOR_TYPE_GRAYSCALE, 2, true},
      {"grey 4 key", SPNG_COLOR_TYPE_GRAYSCALE, 4, true},
      {"grey 8 key", SPNG_COLOR_TYPE_GRAYSCALE, 8, true},
      {"grey 16 key", SPNG_COLOR_TYPE_GRAYSCALE, 16, true},
      {"grey 2 interlaced", SPNG_COLOR_TYPE_GRAYSCALE, 2, false, true},
      {"grey 8 interlaced", SPNG_COLOR_TYPE_GRAYSCALE, 8, false, true},
      {"grey 16", SPNG_COLOR_TYPE_GRAYSCALE, 16},
      {"grey alpha 8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8},
      {"grey alpha 16", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 16},
      {"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8},
      {"rgb 8 key", SPNG_COLOR_TYPE_TRUECOLOR, 8, true},
      {"rgb 8 ancillary", SPNG_COLOR_TYPE_TRUECOLOR, 8, false, false, true},
      {"rgb 8 interlaced", SPNG_COLOR_TYPE_TRUECOLOR, 8, false, true},
      {"rgb 16", SPNG_COLOR_TYPE_TRUECOLOR, 16},
      {"rgb 16 interlaced", SPNG_COLOR_TYPE_TRUECOLOR, 16, false, true},
      {"rgba 8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
      {"rgba 8 ancillary", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, false, true},
      {"rgba 8 interlaced", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, true},
      {"rgba 16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16},
      {"rgba 8, 65535 wide", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, false, false, 0, 65535, 2},
      {"rgba 8, 1 x 1 interlaced", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, true, false, 0, 1, 1},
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
      {"palette 1 of 1 colour", SPNG_COLOR_TYPE_INDEXED, 1, false, false, false, 1},
      {"palette 4 interlaced", SPNG_COLOR_TYPE_INDEXED, 4, false, true},
      {"palette 8 alphas interlaced", SPNG_COLOR_TYPE_INDEXED, 8, true, true},
  };
  for (const PngCase& c : cases) {
    const Bytes png = MakePng(c);
    CollectingSink sink;
    const bq::cli::PngResult read = bq::cli::ReadPng(png, sink);
    ASSERT_EQ(read.Status, PngStatus::Read) << c.name << ": " << read.Reason;
    ExpectQtsWords(c.name, png, sink);

    CollectingSink fromFile;
    EXPECT_EQ(ReadFile(png, fromFile).Status, PngStatus::Read) << c.name;
    EXPECT_EQ(fromFile.words, sink.words) << c.name << " from its file";

    // Damage: no end chunk and a cut in the image data are refused, as Qt refuses them; a
    // changed byte is refused where Qt refuses it and passed over where Qt passes over it
    // (in an ancillary chunk, whose CRC then fails).
    Bytes changed = png;
    changed[changed.size() / 2] ^= 0x10;
    const std::pair<const char*, Bytes> damaged[] = {
        {"without IEND", Bytes(png.begin(), png.end() - 12)},
        {"cut", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2))},
        {"changed", changed},
    };
    for (const auto& [damage, bytes] : damaged) {
      const std::string name = std::string(c.name) + " " + damage;
      int width = 0, height = 0;
      CollectingSink damagedSink;
      const PngStatus status = bq::cli::ReadPng(bytes, damagedSink).Status;
      if (QtWords(bytes, width, height)) {
        ASSERT_EQ(status, PngStatus::Read) << name << ": Qt reads it";
        ExpectQtsWords(name, bytes, damagedSink);
      } else {
        EXPECT_EQ(status, PngStatus::Damaged) << name;
      }
    }
  }
}

// Qt reads 16-bit colour with a tRNS key as three samples a pixel into four, and leaves
// the last quarter of each row unset; here the key pixels are transparent, the others
// opaque, the samples rounded as elsewhere.
TEST(PngReader, SixteenBitColourWithAKeyIsTransparentAtTheKey) {
  const std::uint16_t samples[] = {1000, 64535, 3000, 0xFFFF, 0x8080, 0x017F, 1000, 64535, 3001};
  const Encoder ctx = NewEncoder();
  spng_ihdr header{3, 1, 16, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
  ASSERT_EQ(spng_set_ihdr(ctx.get(), &header), 0);
  spng_trns trns{};
  trns.red = 1000;
  trns.green = 64535;
  trns.blue = 3000;
  ASSERT_EQ(spng_set_trns(ctx.get(), &trns), 0);
  ASSERT_EQ(spng_encode_image(ctx.get(), samples, sizeof samples, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  const Bytes png = EncodedBytes(ctx.get());
  CollectingSink sink;
  ASSERT_EQ(bq::cli::ReadPng(png, sink).Status, PngStatus::Read);
  const std::vector<std::uint32_t> expected = {0x0004FB0Cu, 0xFFFF8001u, 0xFF04FB0Cu};
  EXPECT_EQ(sink.words, expected);
}

TEST(PngReader, PngsWrittenByQtGiveQtsWords) {
  // A picture of about encode's size whose rows need every filter: smooth gradients,
  // noise, and alpha.
  QImage photo(1024, 1000, QImage::Format_ARGB32);
  std::mt19937 random(11);
  for (int y = 0; y < photo.height(); ++y) {
    for (int x = 0; x < photo.width(); ++x) {
      const int noise = static_cast<int>(random() % 24);
      photo.setPixel(x, y, qRgba((x + noise) % 256, (y / 4 + x / 8) % 256, (x * y / 512 + noise) % 256, 255 - y / 8));
    }
  }
  QImage colours(17, 5, QImage::Format_ARGB32);
  for (int y = 0; y < colours.height(); ++y) {
    for (int x = 0; x < colours.width(); ++x) colours.setPixel(x, y, qRgba(x * 15, y * 60, 255 - x * 7, x * 16));
  }
  const QImage kinds[] = {photo,
                          photo.convertToFormat(QImage::Format_RGB32),
                          photo.convertToFormat(QImage::Format_RGBA64),
                          colours.convertToFormat(QImage::Format_Indexed8),
                          colours.convertToFormat(QImage::Format_Mono),
                          colours.convertToFormat(QImage::Format_Grayscale8),
                          colours.convertToFormat(QImage::Format_Grayscale16)};
  for (const QImage& image : kinds) {
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const Bytes png(data.begin(), data.end());
    const std::string name = "format " + std::to_string(image.format());
    CollectingSink sink;
    ASSERT_EQ(bq::cli::ReadPng(png, sink).Status, PngStatus::Read) << name;
    ExpectQtsWords(name, png, sink);
  }
}

TEST(PngReader, ASinkThatRefusesThePictureGetsNoRow) {
  const Bytes png = MakePng({"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8});
  CollectingSink refusing(false);
  EXPECT_EQ(bq::cli::ReadPng(png, refusing).Status, PngStatus::Stopped);
  EXPECT_EQ(refusing.begins, 1);
  EXPECT_EQ(refusing.width, 13);
  EXPECT_EQ(refusing.height, 7);
  EXPECT_EQ(refusing.rows, 0);

  // The size comes from the header, before anything of the picture's size exists.
  Bytes huge = PngStart(1000000, 1000000);
  AppendChunk(huge, 0, "IDAT", {});
  CollectingSink refusingHuge(false);
  EXPECT_EQ(bq::cli::ReadPng(huge, refusingHuge).Status, PngStatus::Stopped);
  EXPECT_EQ(refusingHuge.width, 1000000);
}

// Lengths and sizes a file cannot hold are refused before anything of their size is
// allocated or decoded.
TEST(PngReader, WhatTheFileCannotHoldIsRefused) {
  Bytes shortText = PngStart(1, 1);  // 44 bytes: a text chunk of almost 2 GiB, and nothing more
  AppendWord(shortText, 2147483632u);
  shortText.insert(shortText.end(), {'t', 'E', 'X', 't', 'a', 0, 'b'});
  ASSERT_EQ(shortText.size(), 44u);
  Bytes longText = shortText;  // the same with some text, so that the chunk's start is there
  longText.insert(longText.end(), 400, 'c');
  Bytes longIdat = PngStart(1, 1);
  AppendWord(longIdat, 0x7FFFFFF0u);
  longIdat.insert(longIdat.end(), {'I', 'D', 'A', 'T', 0x78, 0x9C});
  Bytes manyPixels = PngStart(4096, 4096);  // 64 MiB of pixels from a few bytes
  AppendChunk(manyPixels, 2, "IDAT", {0x78, 0x9C});
  AppendChunk(manyPixels, 0, "IEND", {});
  const std::pair<const char*, Bytes> cases[] = {
      {"a text chunk longer than the file", shortText},
      {"a text chunk longer than the file, begun", longText},
      {"image data longer than the file", longIdat},
      {"more pixels than the file can inflate to", manyPixels},
      {"no PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
      {"nothing", Bytes{}},
  };
  for (const auto& [name, bytes] : cases) {
    CollectingSink sink;
    const bq::cli::PngResult read = bq::cli::ReadPng(bytes, sink);
    EXPECT_EQ(read.Status, PngStatus::Damaged) << name;
    EXPECT_EQ(sink.rows, 0) << name;
    CollectingSink fromFile;
    EXPECT_EQ(ReadFile(bytes, fromFile).Status, PngStatus::Damaged) << name << " from its file";
  }
  CollectingSink sink;
  const std::string reason = ReadFile(longText, sink).Reason;
  EXPECT_NE(reason.find("länger als die Datei"), std::string::npos) << reason;
}
