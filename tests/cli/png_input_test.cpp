// encode's PNG reader against Qt's: for every kind of PNG it reads, the same words as
// QImage gives; everything it leaves to Qt is left, not read differently.
#include <gtest/gtest.h>
#include <spng.h>

#include <QByteArray>
#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "PngInput.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One generated PNG; fields after bitDepth have defaults, so a case can give only its name, colour
// type and depth. readHere says whether DecodePng must return a picture for the file.
struct PngCase {
  const char* name;
  std::uint8_t colorType;
  std::uint8_t bitDepth;
  bool transparency = false;  // a tRNS chunk: the key grey or colour, or palette alphas
  bool interlaced = false;
  bool gamma = false;  // a gAMA chunk, which neither reader applies to the pixels
  bool readHere = true;  // else left to Qt
};

// Samples per pixel for each PNG colour type. Greyscale and indexed both fall to the default of
// one sample.
unsigned Channels(std::uint8_t colorType) {
  switch (colorType) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 1;
  }
}

// Deleter for std::unique_ptr, so the encoder context is freed on every way out of a scope, also
// after a failed ASSERT returns early.
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// A 13 x 7 PNG of random samples; the tRNS key is the first pixel's value, so that
// some pixels are transparent.
Bytes MakePng(const PngCase& c) {
  constexpr std::uint32_t kWidth = 13, kHeight = 7;
  // Rows are packed to whole bytes. For example, grey 1 gives 13 bits, rounded up to 2 bytes, and
  // rgba 8 gives 416 bits, which is 52 bytes.
  const std::size_t rowBytes = (kWidth * Channels(c.colorType) * c.bitDepth + 7) / 8;
  Bytes raw(rowBytes * kHeight);
  // The seed depends only on colour type and depth, so each run gives the same samples. Cases that
  // differ only in interlacing or chunks share their pixels; for example, rgba 8 and rgba 8
  // interlaced both use 6 * 100 + 8 = 608.
  std::mt19937 random(c.colorType * 100u + c.bitDepth);
  for (unsigned char& b : raw) b = static_cast<unsigned char>(random());
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  // The fields are width, height, depth, colour type, compression, filter and interlace method,
  // where 1 is Adam7.
  spng_ihdr header{kWidth, kHeight, c.bitDepth, c.colorType, 0, 0, static_cast<std::uint8_t>(c.interlaced ? 1 : 0)};
  EXPECT_EQ(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), 0);
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &header), 0) << c.name;
  if (c.colorType == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte palette{};
    // One entry for every index the depth allows, so no sample points past the palette; 4 bits
    // give 16 entries.
    palette.n_entries = 1u << c.bitDepth;
    for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
      palette.entries[i] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                            static_cast<std::uint8_t>(random()), 0};
    }
    EXPECT_EQ(spng_set_plte(ctx.get(), &palette), 0);
  }
  if (c.transparency) {
    spng_trns trns{};
    // For depth 8 the shift is 0. For depth 2 it is 6, so the top two bits of byte 0 are kept.
    const unsigned shift = 8 - c.bitDepth;  // the first sample, in the top bits of byte 0
    if (c.colorType == SPNG_COLOR_TYPE_GRAYSCALE) trns.gray = static_cast<std::uint16_t>(raw[0] >> shift);
    // At depth 8 the first three bytes are the first pixel's red, green and blue.
    if (c.colorType == SPNG_COLOR_TYPE_TRUECOLOR) trns = {0, raw[0], raw[1], raw[2], 0, {}};
    if (c.colorType == SPNG_COLOR_TYPE_INDEXED) {
      trns.n_type3_entries = (1u << c.bitDepth) - 1;  // the last entry stays opaque
      // The product wraps in the 8-bit cast: i = 7 gives 259, stored as 3, so the alphas are not
      // in order.
      for (std::uint32_t i = 0; i < trns.n_type3_entries; ++i) trns.type3_alpha[i] = static_cast<std::uint8_t>(i * 37);
    }
    EXPECT_EQ(spng_set_trns(ctx.get(), &trns), 0) << c.name;
  }
  if (c.gamma) {
    // gAMA is stored in units of 1/100000.
    EXPECT_EQ(spng_set_gama_int(ctx.get(), 100000), 0);  // 1.0 in the file: far from the screen's
  }
  // FINALIZE also writes IEND, so the buffer holds a whole file.
  EXPECT_EQ(spng_encode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0) << c.name;
  int error = 0;
  std::size_t length = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
  const auto* begin = static_cast<const unsigned char*>(buffer);
  Bytes png(begin, begin + length);
  // The buffer from spng_get_png_buffer is freed here, after its bytes are copied into png.
  std::free(buffer);
  return png;
}

// What encode got from Qt: the image as RGB32 or ARGB32 words.
std::optional<QImage> QtWords(const Bytes& png) {
  QImage image;
  // No format is named, so Qt picks its reader from the bytes.
  if (!image.loadFromData(png.data(), static_cast<int>(png.size()))) return std::nullopt;
  // Every other format is converted, so each pixel is one 32-bit word, the same unit as
  // DecodedPng::Pixels.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
    image = image.convertToFormat(QImage::Format_ARGB32);
  }
  return image;
}

void ExpectSameAsQt(const std::string& name, const Bytes& png) {
  const std::optional<bq::cli::DecodedPng> ours = bq::cli::DecodePng(png);
  // When DecodePng refuses the bytes there is nothing to compare, so refused damaged files pass
  // without any check here.
  if (!ours) return;  // left to Qt
  const std::optional<QImage> qt = QtWords(png);
  // ASSERT stops the function before qt is dereferenced below.
  ASSERT_TRUE(qt) << name << ": read here, refused by Qt";
  ASSERT_EQ(ours->Width, qt->width()) << name;
  ASSERT_EQ(ours->Height, qt->height()) << name;
  for (int y = 0; y < qt->height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(qt->constScanLine(y));
    for (int x = 0; x < qt->width(); ++x) {
      // Pixels is row after row with no padding. At width 13, pixel (2,1) is at index 15.
      ASSERT_EQ(ours->Pixels[static_cast<std::size_t>(y * ours->Width + x)], row[x])
          << name << " at " << x << "," << y;
    }
  }
}

}  // namespace

TEST(CliPngInput, EveryKindOfPngGivesQtsWords) {
  const PngCase cases[] = {
      {"grey 1", SPNG_COLOR_TYPE_GRAYSCALE, 1},
      {"grey 2", SPNG_COLOR_TYPE_GRAYSCALE, 2},
      {"grey 4", SPNG_COLOR_TYPE_GRAYSCALE, 4},
      {"grey 8", SPNG_COLOR_TYPE_GRAYSCALE, 8},
      {"grey 2 key", SPNG_COLOR_TYPE_GRAYSCALE, 2, true, false, false, false},
      {"grey 8 key", SPNG_COLOR_TYPE_GRAYSCALE, 8, true, false, false, false},
      {"grey alpha 8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8},
      {"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8},
      {"rgb 8 key", SPNG_COLOR_TYPE_TRUECOLOR, 8, true},
      {"rgb 8 gamma", SPNG_COLOR_TYPE_TRUECOLOR, 8, false, false, true},
      {"rgba 8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
      {"rgba 8 interlaced", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, true},
      {"palette 1", SPNG_COLOR_TYPE_INDEXED, 1},
      {"palette 4", SPNG_COLOR_TYPE_INDEXED, 4},
      {"palette 8", SPNG_COLOR_TYPE_INDEXED, 8},
      {"palette 4 alphas", SPNG_COLOR_TYPE_INDEXED, 4, true},
      {"palette 8 alphas interlaced", SPNG_COLOR_TYPE_INDEXED, 8, true, true},
  };
  for (const PngCase& c : cases) {
    const Bytes png = MakePng(c);
    // Checks that DecodePng accepts or refuses the file exactly as the case's readHere says.
    ASSERT_EQ(bq::cli::DecodePng(png).has_value(), c.readHere) << c.name;
    ExpectSameAsQt(c.name, png);
    // Cut short: without its end chunk, and inside the image data.
    ExpectSameAsQt(std::string(c.name) + " without IEND", Bytes(png.begin(), png.end() - 12));
    ExpectSameAsQt(std::string(c.name) + " cut", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
  }
}

TEST(CliPngInput, PngsWrittenByQtGiveQtsWords) {
  QImage colours(17, 5, QImage::Format_ARGB32);
  for (int y = 0; y < colours.height(); ++y) {
    for (int x = 0; x < colours.width(); ++x) colours.setPixel(x, y, qRgba(x * 15, y * 60, 255 - x * 7, x * 16));
  }
  // Qt chooses the PNG colour type and depth for each format when it saves. Every result must be
  // read here (checked below), not left to Qt.
  const QImage kinds[] = {colours, colours.convertToFormat(QImage::Format_RGB32),
                          colours.convertToFormat(QImage::Format_Indexed8),
                          colours.convertToFormat(QImage::Format_Mono),
                          colours.convertToFormat(QImage::Format_Grayscale8)};
  for (const QImage& image : kinds) {
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const Bytes png(data.begin(), data.end());
    const std::string name = "format " + std::to_string(image.format());
    ASSERT_TRUE(bq::cli::DecodePng(png)) << name;
    ExpectSameAsQt(name, png);
  }
}

TEST(CliPngInput, LeavesToQtWhatItDoesNotRead) {
  // Depth 16 is refused for both grey and RGBA.
  EXPECT_FALSE(bq::cli::DecodePng(MakePng({"grey 16", SPNG_COLOR_TYPE_GRAYSCALE, 16})));
  EXPECT_FALSE(bq::cli::DecodePng(MakePng({"rgba 16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16})));
  // A GIF signature and an empty input are refused as well.
  EXPECT_FALSE(bq::cli::DecodePng(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}));
  EXPECT_FALSE(bq::cli::DecodePng(Bytes{}));
  // Headers beyond the limits are refused before the picture is allocated: a side over
  // 65535, and 5000 x 5000 pixels (over 4096 x 4096).
  for (const auto& [width, height] : {std::pair{70000u, 1u}, std::pair{5000u, 5000u}}) {
    const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    // There is no IDAT after this header, so only the header's size can cause the refusal.
    spng_ihdr header{width, height, 8, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    ASSERT_EQ(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), 0);
    ASSERT_EQ(spng_set_ihdr(ctx.get(), &header), 0);
    ASSERT_EQ(spng_encode_chunks(ctx.get()), 0);  // the signature and IHDR only
    int error = 0;
    std::size_t length = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    const auto* begin = static_cast<const unsigned char*>(buffer);
    const Bytes png(begin, begin + length);
    std::free(buffer);
    EXPECT_FALSE(bq::cli::DecodePng(png)) << width << " x " << height;
  }
}

TEST(CliPngInput, AFileReadsAsItsBytes) {
  const Bytes png = MakePng({"palette 4 alphas", SPNG_COLOR_TYPE_INDEXED, 4, true});
  // The file sits in the temporary directory under a fixed name.
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "bq_png_input_test.png";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
  const std::optional<bq::cli::DecodedPng> fromFile = bq::cli::DecodePngFile(path.string());
  const std::optional<bq::cli::DecodedPng> fromBytes = bq::cli::DecodePng(png);
  std::filesystem::remove(path);
  ASSERT_TRUE(fromFile && fromBytes);
  // 13 * 7 is the fixed size that MakePng writes.
  EXPECT_TRUE(std::equal(fromFile->Pixels.get(), fromFile->Pixels.get() + 13 * 7, fromBytes->Pixels.get()));
  // The file was removed a few lines above, so this reads a path that no longer exists.
  EXPECT_FALSE(bq::cli::DecodePngFile(path.string()));  // gone: Qt words the error
  EXPECT_FALSE(bq::cli::DecodePngFile(std::filesystem::temp_directory_path().string()));  // a folder
}
