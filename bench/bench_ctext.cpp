// The C-text reader of other tools' arrays beside the native reader, per byte of text:
// the same native file read by both, and the common foreign forms (bytes in hexadecimal,
// 16-bit values, a string of octal escapes) read by the C-text reader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "SourceReader.h"
#include "foreign/CText.h"

namespace {

constexpr int kWords = 1024 * 1024;

std::string Hex(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "0x";
  for (int i = digits - 1; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 15u];
  return out;
}

// A plain native picture of 1024 x 1024 words, 16 to a line.
const std::string& NativeText() {
  static const std::string text = [] {
    std::string t = "// 1024 x 1024 Pixel\nconst unsigned short bild[] = {0x0000, // Format\n0xF81F,\n1024,\n1024,\n";
    std::uint32_t seed = 1;
    for (int i = 0; i < kWords; ++i) {
      seed = seed * 1103515245u + 12345u;
      t += Hex(seed >> 16 & 0xFFFFu, 4) + (i % 16 == 15 ? ",\n" : ", ");
    }
    return t + "};\n";
  }();
  return text;
}

// LVGL's and xxd's form: bytes in hexadecimal, 16 to a line.
const std::string& ByteText() {
  static const std::string text = [] {
    std::string t = "const uint8_t logo_map[] = {\n";
    std::uint32_t seed = 2;
    for (int i = 0; i < 2 * kWords; ++i) {
      seed = seed * 1103515245u + 12345u;
      t += Hex(seed >> 16 & 0xFFu, 2) + (i % 16 == 15 ? ",\n" : ", ");
    }
    return t + "};\n";
  }();
  return text;
}

// GIMP's form: one string of octal escapes and printable characters, in lines of literals.
const std::string& StringText() {
  static const std::string text = [] {
    std::string t = "static const unsigned char GIMP_IMAGE_pixel_data[] =\n(\"";
    std::uint32_t seed = 3;
    for (int i = 0; i < 2 * kWords; ++i) {
      seed = seed * 1103515245u + 12345u;
      const std::uint32_t b = seed >> 16 & 0xFFu;
      if (b >= 'A' && b <= 'z' && b != '\\') {
        t += static_cast<char>(b);
      } else {
        t += '\\';
        t += static_cast<char>('0' + (b >> 6));
        t += static_cast<char>('0' + (b >> 3 & 7));
        t += static_cast<char>('0' + (b & 7));
      }
      if (i % 64 == 63) t += "\"\n \"";
    }
    return t + "\");\n";
  }();
  return text;
}

void ReadForeign(benchmark::State& state, const std::string& text) {
  bq::foreign::CTextReader reader;
  bq::foreign::CFacts facts;
  std::string error;
  for (auto _ : state) {
    const bool ok = bq::foreign::ReadCTextBytes(reader, std::as_bytes(std::span(text)), facts, error);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(facts.arrays.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_NativeReader(benchmark::State& state) {
  static const auto picture = std::make_unique<bq::PictureState>();
  const std::string& text = NativeText();
  for (auto _ : state) {
    auto outcome = bq::ReadSourceBytes(*picture, std::as_bytes(std::span(text)));
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_CTextNativeFile(benchmark::State& state) { ReadForeign(state, NativeText()); }
void BM_CTextBytes(benchmark::State& state) { ReadForeign(state, ByteText()); }
void BM_CTextString(benchmark::State& state) { ReadForeign(state, StringText()); }

}  // namespace

BENCHMARK(BM_NativeReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTextNativeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTextBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTextString)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
