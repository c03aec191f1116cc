// Throughput of the picture data core, each beside a baseline over the same data:
// the reader against a memchr line count of the file's bytes, the damage check against
// the reader alone, a decode pass against a memcpy of its 4-byte-per-pixel output. The
// ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "Damage.h"
#include "ExamplePictures.h"
#include "PixelList.h"
#include "PixelStream.h"
#include "SourceReader.h"

namespace {

// Every benchmark here reads into this one picture state, so it always holds whatever the last
// read left. That is why the decode and check benchmarks call ReadSource themselves before their
// loops instead of relying on an earlier benchmark's read.
bq::PictureState g_state;

// Both the paths and the bytes are kept. The read benchmarks can then count throughput by file
// size, and the memchr baselines can scan the very same bytes from memory.
struct BenchFiles {
  std::filesystem::path dir;
  std::string plain, coded;
  std::string plainBytes, codedBytes;
};

// Reads the whole file in binary mode. A stream that failed to open gives no characters, so the
// result is then an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const BenchFiles& Files() {
  // The lambda runs once, on the first call. main makes that first call, so writing and slurping
  // the files is never inside a timed benchmark.
  static const BenchFiles files = [] {
    BenchFiles f;
    f.dir = std::filesystem::temp_directory_path() / "bq_bench_core";
    std::filesystem::create_directories(f.dir);
    f.plain = (f.dir / "largest_plain.c").string();
    f.coded = (f.dir / "largest_coded.c").string();
    // The || stops at the first failed write, so the coded file is not written when the plain one
    // fails. The process then exits with status 1 before any benchmark runs.
    if (!bq::WritePlainFile(f.plain, bq::LargestPlainPicture()) ||
        !bq::WriteCodedFile(f.coded, bq::LargestCodedPicture())) {
      std::cerr << "cannot write the benchmark files in " << f.dir << "\n";
      std::exit(1);
    }
    f.plainBytes = Slurp(f.plain);
    f.codedBytes = Slurp(f.coded);
    return f;
  }();
  return files;
}

void ReadFile(benchmark::State& state, const std::string& path, const std::string& bytes) {
  for (auto _ : state) {
    auto outcome = bq::ReadSource(g_state, path);
    benchmark::DoNotOptimize(outcome);
  }
  // The throughput is the file's size times the iterations, whatever the reader actually consumed.
  // For example, 50 iterations of a 10 MB file report 500 MB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

// The read as the damage check makes it: the same reader, given a report.
void ReadReported(benchmark::State& state, const std::string& path, const std::string& bytes) {
  for (auto _ : state) {
    // A fresh report for each read, so no read sees the findings of the one before. Its
    // construction is part of the timed cost.
    bq::DamageReport report;
    auto outcome = bq::ReadSource(g_state, path, &report);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(report);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

// This is the baseline: one memchr scan that counts newlines and does nothing else.
void CountLines(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    std::size_t lines = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    // The ++p steps past each found newline, so end - p shrinks every time. For "a\nb\n" the loop
    // counts 2, then searches zero bytes and gets nullptr.
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void BM_ReadPlain(benchmark::State& s) { ReadFile(s, Files().plain, Files().plainBytes); }
void BM_ReadPlainBaseline(benchmark::State& s) { CountLines(s, Files().plainBytes); }
void BM_ReadCoded(benchmark::State& s) { ReadFile(s, Files().coded, Files().codedBytes); }
void BM_ReadPlainReported(benchmark::State& s) { ReadReported(s, Files().plain, Files().plainBytes); }
void BM_ReadCodedReported(benchmark::State& s) { ReadReported(s, Files().coded, Files().codedBytes); }
void BM_ReadCodedBaseline(benchmark::State& s) { CountLines(s, Files().codedBytes); }

// 64 MB of comment lines without any "{": the reader skips them all looking for the
// brace line, then reads the header from the last line and the lines past the end.
const std::string& LinesWithoutBrace() {
  // 64 << 20 is 67,108,864 bytes. The line is exactly 40 bytes, so 1,677,721 whole lines fit,
  // giving 67,108,840 bytes that end with a newline.
  static const std::string text = [] {
    const std::string line = "// a line of comment text, forty bytes.\n";
    std::string t;
    t.reserve(std::size_t{64} << 20);
    while (t.size() + line.size() <= (std::size_t{64} << 20)) t += line;
    return t;
  }();
  return text;
}

void BM_SkipToBrace(benchmark::State& state) {
  const std::string& text = LinesWithoutBrace();
  for (auto _ : state) {
    // The bytes come straight from memory, so no file access is timed.
    auto outcome = bq::ReadSourceBytes(g_state, std::as_bytes(std::span(text)));
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
void BM_SkipToBraceBaseline(benchmark::State& s) { CountLines(s, LinesWithoutBrace()); }

// 64 MB that hold no picture, each read from memory to its end: NUL bytes; random bytes
// without a byte 26 (which ends the file) or a "{" (after which a few lines end the read);
// one endless line of hexadecimal letters; a coded header and palette whose closing line
// is endless NUL bytes.
enum class NoPicture : int { NulBytes, RandomBytes, EndlessLine, EndlessPaletteEnd };

// Each case produces about 64 MiB, so the four labelled runs report comparable byte rates.
std::string MakeBytesWithoutPicture(NoPicture kind) {
  constexpr std::size_t kSize = std::size_t{64} << 20;
  std::string t;
  switch (kind) {
    case NoPicture::NulBytes:
      t.assign(kSize, '\0');
      break;
    case NoPicture::RandomBytes: {
      // A fixed seed gives the same bytes on every run.
      std::mt19937_64 random(20261217);
      t.resize(kSize);
      for (char& c : t) {
        // Takes the top 8 bits of each 64-bit draw as one byte.
        auto b = static_cast<unsigned char>(random() >> 56);
        // Replacing the byte in place keeps the length at kSize.
        if (b == 26 || b == '{') b = 'x';
        c = static_cast<char>(b);
      }
      break;
    }
    case NoPicture::EndlessLine:
      while (t.size() < kSize) t += "deadbeef";
      break;
    case NoPicture::EndlessPaletteEnd:
      t = "{ 0x0402,\n0,\n3,\n2,\n// Palette\n3,\n0x001F,\n0x07E0,\n0xF800,\n";
      // The header text stays at the front, and NUL bytes pad it to kSize.
      t.resize(kSize, '\0');
      break;
  }
  return t;
}

// These names are indexed by range(0), so their order must match the NoPicture enumerators.
const char* const kNoPictureNames[] = {"NUL bytes", "random bytes", "endless line", "endless palette end line"};

void BM_ReadWithoutPicture(benchmark::State& state) {
  const auto kind = static_cast<NoPicture>(state.range(0));
  // The text is built outside the timed loop. Because it is not static, it is rebuilt each time
  // the library calls this function.
  const std::string text = MakeBytesWithoutPicture(kind);
  for (auto _ : state) {
    auto outcome = bq::ReadSourceBytes(g_state, std::as_bytes(std::span(text)));
    benchmark::DoNotOptimize(outcome);
  }
  state.SetLabel(kNoPictureNames[state.range(0)]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// This is 1024 × 1024, that is 2^20 pixels.
constexpr std::size_t kDecodePixels = 1'048'576;

// One pass as the drawing makes it: every pixel's colour value into a 32-bit buffer.
void DecodePass(benchmark::State& state, const std::string& path) {
  // The file is read once, untimed. ResetStream then rewinds the stream each iteration so every
  // pass decodes from the first pixel.
  bq::ReadSource(g_state, path);
  std::vector<std::uint32_t> out(kDecodePixels);
  for (auto _ : state) {
    bq::ResetStream(g_state);
    bq::DecodePixels(g_state, out.data(), out.size(), [](bq::Rgb c) { return c; });
    benchmark::DoNotOptimize(out.data());
    // ClobberMemory forces the buffer writes to count as done, so the compiler cannot drop the
    // decode.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDecodePixels));
}

// The pixel half of the damage check over as many pixels as a decode pass takes.
void BM_CheckPixelData(benchmark::State& state) {
  bq::ReadSource(g_state, Files().coded);
  const std::uint16_t height = g_state.PicHeight;
  // Temporarily shrinks the height so that width × height is about kDecodePixels. For the
  // 2048-wide coded picture that is 1,048,576 / 2048 = 512 rows. The integer division gives fewer
  // pixels when the width does not divide evenly.
  g_state.PicHeight = static_cast<std::uint16_t>(kDecodePixels / g_state.PicWidth);
  bq::DamageReport report;
  report.PixelDataRead = true;
  for (auto _ : state) {
    bq::CheckPixelData(g_state, report);
    benchmark::DoNotOptimize(report);
  }
  // Puts back the height that the read produced, so the shared state again matches its file.
  g_state.PicHeight = height;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDecodePixels));
}

void BM_DecodePlain(benchmark::State& s) { DecodePass(s, Files().plain); }
void BM_DecodeCoded(benchmark::State& s) { DecodePass(s, Files().coded); }
void BM_DecodeBaseline(benchmark::State& state) {
  // The copy moves 1,048,576 × 4 = 4,194,304 bytes, the same size as a decode pass's output.
  std::vector<std::uint32_t> in(kDecodePixels, 0x123456), out(kDecodePixels);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kDecodePixels * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDecodePixels));
}

void BM_ListPixels(benchmark::State& state) {
  bq::ReadSource(g_state, Files().coded);  // 2048 x 1024 = 2,097,152 pixels
  for (auto _ : state) benchmark::DoNotOptimize(bq::ListPixels(g_state));
  // Items are counted as the list's capacity, not as the picture's 2,097,152 pixels.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bq::kPixelListCapacity));
}

BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCodedBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainReported)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCodedReported)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckPixelData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkipToBrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkipToBraceBaseline)->Unit(benchmark::kMillisecond);
// DenseRange(0, 3) makes four runs, one for each NoPicture kind.
BENCHMARK(BM_ReadWithoutPicture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Prints as usual, and afterwards each measured operation against its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The library calls this once per benchmark. It records the time of a plain iteration run or of
  // a median aggregate. Every run of BM_ReadWithoutPicture shares one function name, so its last
  // argument overwrites the earlier ones.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        // The adjusted time is in the run's own unit. That is milliseconds here because every
        // benchmark above is registered with kMillisecond.
        msPerIteration_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  // This runs after all benchmarks, so every recorded time is available. A pair that a filter left
  // out prints nothing.
  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintRatio("ReadSource plain vs memchr line count (target < 12x)", "BM_ReadPlain", "BM_ReadPlainBaseline");
    PrintRatio("ReadSource coded vs memchr line count (target < 12x)", "BM_ReadCoded", "BM_ReadCodedBaseline");
    PrintRatio("search for the brace line vs memchr line count (target: at least 1 GB/s)", "BM_SkipToBrace",
               "BM_SkipToBraceBaseline");
    PrintRatio("ReadSource plain with vs without a damage report (target < 1.1x)", "BM_ReadPlainReported",
               "BM_ReadPlain");
    PrintRatio("ReadSource coded with vs without a damage report (target < 1.1x)", "BM_ReadCodedReported",
               "BM_ReadCoded");
    PrintRatio("CheckPixelData vs a decode pass, both over 1,048,576 coded pixels", "BM_CheckPixelData",
               "BM_DecodeCoded");
    PrintRatio("decode pass plain vs memcpy (target < 6x)", "BM_DecodePlain", "BM_DecodeBaseline");
    PrintRatio("decode pass coded vs memcpy (target < 6x)", "BM_DecodeCoded", "BM_DecodeBaseline");
    if (auto it = msPerIteration_.find("BM_ListPixels"); it != msPerIteration_.end()) {
      std::cout << "ListPixels of 2,097,152 pixels: " << it->second << " ms (target < 16 ms)\n";
    }
  }

 private:
  void PrintRatio(const char* what, const std::string& measured, const std::string& baseline) {
    const auto m = msPerIteration_.find(measured);
    const auto b = msPerIteration_.find(baseline);
    // Returns when either name is missing, and refuses a zero baseline so the division below
    // cannot divide by zero.
    if (m == msPerIteration_.end() || b == msPerIteration_.end() || b->second <= 0) return;
    // For example, a 60 ms read against a 5 ms line count prints "12x".
    std::cout << what << ": " << m->second / b->second << "x\n";
  }
  std::map<std::string, double> msPerIteration_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Unknown flags end the program with status 1 before any file is written.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Writes the files before the first timed run, so a write failure exits before any output.
  Files();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code form does not throw, so a failed cleanup still returns 0.
  std::filesystem::remove_all(Files().dir, ignored);
  return 0;
}
