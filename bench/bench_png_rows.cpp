// encode's PNG reading, 1024 x 1024: the fast reader (cli/PngFast.h) beside libpng alone
// (cli/PngRows.h) on the same bytes in memory, RGB and RGBA. The picture is smooth with
// a little noise, like a photo, and written by libspng choosing each row's filter, so
// that Paeth, Average and Up rows all come up.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <vector>

#include "PngFast.h"
#include "PngRows.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes PhotoPng(std::uint8_t colorType) {
  constexpr std::uint32_t kSide = 1024;
  const std::size_t channels = colorType == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4 : 3;
  Bytes raw(kSide * kSide * channels);
  std::mt19937 random(11);
  for (std::size_t y = 0; y < kSide; ++y) {
    for (std::size_t x = 0; x < kSide; ++x) {
      for (std::size_t c = 0; c < channels; ++c) {
        const double wave = std::sin(static_cast<double>(x) / (40.0 + 10.0 * static_cast<double>(c))) *
                            std::cos(static_cast<double>(y) / 55.0);
        const int value = 128 + static_cast<int>(100.0 * wave) + static_cast<int>(random() % 2);
        raw[(y * kSide + x) * channels + c] = static_cast<unsigned char>(value);
      }
    }
  }
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{kSide, kSide, 8, colorType, 0, 0, 0};
  spng_set_ihdr(ctx, &header);
  spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t length = 0;
  int error = 0;
  auto* buffer = static_cast<unsigned char*>(spng_get_png_buffer(ctx, &length, &error));
  Bytes png(buffer, buffer + length);
  std::free(buffer);
  spng_ctx_free(ctx);
  return png;
}

// Sums the words, so that no row goes unread.
class SummingSink : public bq::cli::RowSink {
 public:
  bool Begin(int, int) override { return true; }
  void Row(std::span<const std::uint32_t> argb) override {
    for (const std::uint32_t word : argb) sum += word;
  }
  std::uint64_t sum = 0;
};

// BQ_BENCH_PNG names a PNG to read instead of the made ones.
Bytes BenchPng(std::int64_t channels) {
  if (const char* path = std::getenv("BQ_BENCH_PNG")) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return PhotoPng(channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR);
}

template <bq::cli::PngRows (*kRead)(std::span<const unsigned char>, bq::cli::RowSink&)>
void BM_ReadPng(benchmark::State& state) {
  const Bytes png = BenchPng(state.range(0));
  for (auto _ : state) {
    SummingSink sink;
    if (kRead(png, sink) != bq::cli::PngRows::Read) state.SkipWithError("not read");
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024 * 1024 * state.range(0));
}

BENCHMARK_TEMPLATE(BM_ReadPng, bq::cli::ReadPngRowsFast)->Name("Fast")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadPng, bq::cli::ReadPngRowsLibpng)->Name("Libpng")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
