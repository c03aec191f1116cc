// encode's PNG rows against Qt's reader: for every kind of PNG the row reader takes, the
// same words as QImage gives; every kind it declines is left to Qt whole, and damage is
// never read as a picture.
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PngRows.h"
#include "TempFile.h"

namespace {

using bq::cli::PngRows;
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
  bool taken = true;          // read here, else declined for Qt to read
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
    if (c.colorType == SPNG_COLOR_TYPE_GRAYSCALE) trns.gray = static_cast<std::uint16_t>(raw[0] >> shift);
    if (c.colorType == SPNG_COLOR_TYPE_TRUECOLOR) trns = {0, raw[0], raw[1], raw[2], 0, {}};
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

PngRows ReadBytes(std::span<const unsigned char> png) {
  CollectingSink sink;
  return bq::cli::ReadPngRows(png, sink);
}

PngRows ReadFile(const std::string& path, CollectingSink& sink) { return bq::cli::ReadPngFileRows(path, sink); }

}  // namespace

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
      EXPECT_EQ(sink.begins, 0) << c.name;
      int width = 0, height = 0;
      EXPECT_TRUE(QtWords(png, width, height)) << c.name << ": declined, and Qt does not read it either";
      continue;
    }
    ExpectQtsWords(c.name, png, sink);

    const bq::test::TempFile file(AsText(png), ".png");
    CollectingSink fromFile;
    EXPECT_EQ(ReadFile(file.path(), fromFile), PngRows::Read) << c.name;
    EXPECT_EQ(fromFile.words, sink.words) << c.name << " from its file";

    // Damage is left to Qt: no end chunk, cut inside the image data, a byte changed.
    EXPECT_EQ(ReadBytes(std::span(png).first(png.size() - 12)), PngRows::Declined) << c.name << " without IEND";
    EXPECT_EQ(ReadBytes(std::span(png).first(png.size() / 2)), PngRows::Declined) << c.name << " cut";
    Bytes changed = png;
    changed[changed.size() / 2] ^= 0x10;
    EXPECT_EQ(ReadBytes(changed), PngRows::Declined) << c.name << " changed";
  }
}

TEST(PngRows, PngsWrittenByQtGiveQtsWords) {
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
                          colours.convertToFormat(QImage::Format_Indexed8),
                          colours.convertToFormat(QImage::Format_Mono),
                          colours.convertToFormat(QImage::Format_Grayscale8)};
  for (const QImage& image : kinds) {
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const Bytes png(data.begin(), data.end());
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
  const Bytes ihdr{'I', 'H', 'D', 'R', 0, 0x0F, 0x42, 0x40, 0, 0x0F, 0x42, 0x40, 8, 6, 0, 0, 0};
  huge.insert(huge.end(), ihdr.begin(), ihdr.end());
  const std::uint32_t crc = Crc(ihdr);
  huge.insert(huge.end(), {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                           static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)});
  huge.insert(huge.end(), {0, 0, 0x10, 0, 'I', 'D', 'A', 'T'});
  CollectingSink refusingHuge(false);
  EXPECT_EQ(bq::cli::ReadPngRows(huge, refusingHuge), PngRows::Stopped);
  EXPECT_EQ(refusingHuge.width, 1000000);
  CollectingSink acceptingHuge;
  EXPECT_EQ(bq::cli::ReadPngRows(huge, acceptingHuge), PngRows::Declined);
  EXPECT_EQ(acceptingHuge.rows, 0);
}

TEST(PngRows, WhatIsNoPngFileIsLeftToQt) {
  const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  for (const Bytes& bytes : {gif, Bytes{}}) {
    CollectingSink sink;
    EXPECT_EQ(bq::cli::ReadPngRows(bytes, sink), PngRows::Declined);
    EXPECT_EQ(sink.begins, 0);
  }

  const Bytes png = MakePng({"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8});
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
