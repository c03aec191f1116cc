#include "PngInput.h"

#include <spng.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "PictureState.h"

namespace bq::cli {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxSide = 65535;  // a width or height the header word can hold
// Ancillary chunks are skipped, not kept; this only bounds what one may make libspng hold.
constexpr std::size_t kMaxChunkBytes = std::size_t{64} << 20;

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Bytes R, G, B, A in memory to the word 0xAARRGGBB.
std::uint32_t ArgbOfRgbaBytes(std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  return std::rotr(word, 8);  // 0xRRGGBBAA
}

}  // namespace

bool IsPng(std::span<const unsigned char> bytes) {
  return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

namespace {

// The picture of a context whose input is set.
std::optional<DecodedPng> Decode(spng_ctx* ctx) {
  spng_ihdr header{};
  if (spng_set_image_limits(ctx, kMaxSide, kMaxSide) != 0 ||
      spng_set_chunk_limits(ctx, kMaxChunkBytes, kMaxChunkBytes) != 0 || spng_get_ihdr(ctx, &header) != 0) {
    return std::nullopt;
  }
  // Qt rounds 16-bit samples to 8 bits its own way, and gives grey pixels transparent by
  // a tRNS key as transparent black. The limit on pixels is checked before anything of
  // the picture's size is allocated.
  spng_trns key{};
  if (header.bit_depth > 8 || std::uint64_t{header.width} * header.height > kMaxDrawPixels ||
      (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && spng_get_trns(ctx, &key) == 0)) {
    return std::nullopt;
  }
  std::size_t size = 0;
  const std::size_t count = std::size_t{header.width} * header.height;
  if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) != 0 || size != count * 4) return std::nullopt;
  DecodedPng picture{static_cast<int>(header.width), static_cast<int>(header.height),
                     std::make_unique_for_overwrite<std::uint32_t[]>(count)};
  std::uint32_t* const words = picture.Pixels.get();
  // The chunks after the image data are read up to the end chunk as well: Qt refuses a
  // file without it.
  if (spng_decode_image(ctx, words, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0 ||
      spng_decode_chunks(ctx) != 0) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < count; ++i) words[i] = ArgbOfRgbaBytes(words[i]);
  return picture;
}

}  // namespace

std::optional<DecodedPng> DecodePng(std::span<const unsigned char> bytes) {
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!IsPng(bytes) || !ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  return Decode(ctx.get());
}

// The file is read as the decoder goes, never held whole. Only a regular file: what is
// read from a pipe could not be read again by Qt.
std::optional<DecodedPng> DecodePngFile(const std::string& path) {
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  struct stat status {};
  if (!file || fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  unsigned char start[sizeof kSignature];
  if (std::fread(start, 1, sizeof start, file.get()) != sizeof start || !IsPng(start) ||
      std::fseek(file.get(), 0, SEEK_SET) != 0) {
    return std::nullopt;
  }
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!ctx || spng_set_png_file(ctx.get(), file.get()) != 0) return std::nullopt;
  return Decode(ctx.get());
}

}  // namespace bq::cli
