// The guess of width and format of raw bytes that state nothing, per MB of data: lengths
// whose pixel count has a divisor pair of a picture's shape (composite) beside lengths that
// have none (prime), where every width around the square is a candidate. The guess's cost
// must grow with the data alone, whatever its length: seconds per MB of both kinds alike.
//
// Strings of bytes from 1 to 16 MB, beyond which no byte format fits the pixel limit: of a
// prime length only gray is tried (no other format's pixels fill it), of four times a prime
// the same 13 formats as of 2^k, none with a divisor pair. Arrays of 32-bit values (the
// 4-byte formats) from 1 to 64 MB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "foreign/Guess.h"

namespace {

constexpr std::uint64_t kMB = 1024 * 1024;

bool IsPrime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

std::uint64_t LargestPrimeUpTo(std::uint64_t n) {
  while (n > 2 && !IsPrime(n)) --n;
  return n;
}

// A smooth picture about as wide as high with a little noise, `elementBytes` bytes a
// pixel, cut to `elements` pixels: what the guess sees in natural pictures.
std::vector<std::uint8_t> Picture(std::uint64_t elements, std::uint32_t elementBytes) {
  const auto width = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(elements))) | 1u;
  std::vector<std::uint8_t> bytes(elements * elementBytes);
  std::uint32_t noise = 12345;
  for (std::uint64_t i = 0; i < elements; ++i) {
    const std::uint64_t x = i % width;
    const std::uint64_t y = i / width;
    for (std::uint32_t b = 0; b < elementBytes; ++b) {
      noise = noise * 1103515245u + 12345u;
      const std::uint64_t level = (x * (b + 1) + y * (3 - b % 3)) / 4 + (noise >> 29);
      bytes[i * elementBytes + b] = static_cast<std::uint8_t>(level);
    }
  }
  return bytes;
}

enum class Length { Composite, Prime, FourTimesPrime };

void Guess(benchmark::State& state, std::uint32_t elementBytes, Length length) {
  const std::uint64_t mb = static_cast<std::uint64_t>(state.range(0));
  const std::uint64_t composite = mb * kMB / elementBytes;
  std::uint64_t elements = composite;
  if (length == Length::Prime) elements = LargestPrimeUpTo(composite);
  if (length == Length::FourTimesPrime) elements = 4 * LargestPrimeUpTo(composite / 4);
  const std::vector<std::uint8_t> bytes = Picture(elements, elementBytes);
  const std::vector<bq::foreign::PixelFormat> formats = bq::foreign::GuessFormats(elementBytes);
  bq::foreign::Guesser guesser;
  for (auto _ : state) {
    auto guess = guesser.Guess(bytes, formats, 0);
    benchmark::DoNotOptimize(guess);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["s_per_MB"] = benchmark::Counter(static_cast<double>(bytes.size()) / kMB,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_GuessBytesComposite(benchmark::State& s) { Guess(s, 1, Length::Composite); }
void BM_GuessBytesPrime(benchmark::State& s) { Guess(s, 1, Length::Prime); }
void BM_GuessBytesFourTimesPrime(benchmark::State& s) { Guess(s, 1, Length::FourTimesPrime); }
void BM_GuessLongsComposite(benchmark::State& s) { Guess(s, 4, Length::Composite); }
void BM_GuessLongsPrime(benchmark::State& s) { Guess(s, 4, Length::Prime); }

BENCHMARK(BM_GuessBytesComposite)->RangeMultiplier(2)->Range(1, 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessBytesPrime)->RangeMultiplier(2)->Range(1, 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessBytesFourTimesPrime)->RangeMultiplier(2)->Range(1, 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessLongsComposite)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessLongsPrime)->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
