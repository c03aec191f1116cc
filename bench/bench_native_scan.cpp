// The quick answer for native files (PlainlyNative), per byte of text: the pass every load
// makes over a native file before the native reader reads it, on the largest plain and
// coded files. Built with BQ_NATIVE_SCAN_BYTEWISE defined, the scan leaves out its sixteen
// bytes at a time and looks at eight: the two builds side by side show what that path wins.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>

#include "ExamplePictures.h"
#include "foreign/NativeScan.h"
#include "SourceWriter.h"

namespace {

enum Coding : std::int64_t { kPlain = 0, kCoded = 1 };

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The largest plain and coded files' text, written once for the whole run.
const std::string& Text(Coding coding) {
  static const std::array<std::string, 2> texts = [] {
    const auto folder = std::filesystem::temp_directory_path();
    const std::string plain = (folder / "bq_bench_scan_plain.c").string();
    const std::string coded = (folder / "bq_bench_scan_coded.c").string();
    if (!bq::WritePlainFile(plain, bq::LargestPlainPicture()) || !bq::WriteCodedFile(coded, bq::LargestCodedPicture())) {
      std::cerr << "cannot write the pictures into " << folder << "\n";
      std::exit(1);
    }
    std::array<std::string, 2> read{Slurp(plain), Slurp(coded)};
    std::filesystem::remove(plain);
    std::filesystem::remove(coded);
    return read;
  }();
  return texts[coding];
}

void BM_PlainlyNative(benchmark::State& state) {
  const std::string& text = Text(static_cast<Coding>(state.range(0)));
  const auto bytes = std::as_bytes(std::span(text));
  if (!bq::foreign::PlainlyNative(bytes)) state.SkipWithError("the native file is not plainly native");
  for (auto _ : state) benchmark::DoNotOptimize(bq::foreign::PlainlyNative(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PlainlyNative)->ArgNames({"coded"})->Arg(kPlain)->Arg(kCoded)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
