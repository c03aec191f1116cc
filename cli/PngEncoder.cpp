/*
 * Encodes a QImage as a PNG in memory with libspng. EncodePng configures an encoder context to
 * write into its own buffer and sets the header, then starts progressive encoding with no pixels,
 * so EncodeRows supplies the rows one at a time. The finished buffer is copied into a string and
 * freed. Any failed step yields an empty string.
 */
#include "PngEncoder.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace bq::cli {

namespace {

constexpr int kZlibLevel = 6;

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The image's rows one at a time as 8-bit RGB, so that no second picture is held.
bool EncodeRows(spng_ctx* ctx, const QImage& image) {
  std::vector<unsigned char> row(static_cast<std::size_t>(image.width()) * 3);
  for (int y = 0; y < image.height(); ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const auto i = static_cast<std::size_t>(x) * 3;
      row[i] = static_cast<unsigned char>(qRed(pixels[x]));
      row[i + 1] = static_cast<unsigned char>(qGreen(pixels[x]));
      row[i + 2] = static_cast<unsigned char>(qBlue(pixels[x]));
    }
    const int result = spng_encode_row(ctx, row.data(), row.size());
    // spng answers the last row with SPNG_EOI rather than 0. With height 3, SPNG_EOI at y == 2 is
    // success, but at y == 1 it is a failure.
    if (result != 0 && !(result == SPNG_EOI && y == image.height() - 1)) return false;
  }
  return true;
}

}  // namespace

std::string EncodePng(const QImage& image) {
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return {};
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(image.width());
  header.height = static_cast<std::uint32_t>(image.height());
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  if (spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 ||
      spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kZlibLevel) != 0 ||
      spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE) != 0 ||
      spng_set_ihdr(ctx.get(), &header) != 0 ||
      spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0 ||
      !EncodeRows(ctx.get(), image)) {
    return {};
  }
  int error = 0;
  std::size_t length = 0;
  // The caller owns the returned buffer and frees it, including on an error.
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
  if (buffer == nullptr || error != 0) {
    std::free(buffer);
    return {};
  }
  std::string bytes(static_cast<const char*>(buffer), length);
  std::free(buffer);
  return bytes;
}

}  // namespace bq::cli
