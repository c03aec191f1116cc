// Reading other tools' arrays beside the native reader, per byte of C text: an xxd dump
// and an array of 16-bit words, both 1024 x 1024 rgb565le, against the native reader on
// the largest plain file. And what the viewer does when the user picks another format or
// width: a decode again of 320 x 240 pixels, with the size given and with the guess; and
// the same for the layouts whose pixels are their own code (XPM, GIMP's C header).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <span>
#include <string>

#include "ExamplePictures.h"
#include "foreign/ReadForeign.h"
#include "SourceReader.h"
#include "SourceWriter.h"

namespace {

bq::PictureState g_state;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& NativeText() {
  static const std::string text = [] {
    const auto path = std::filesystem::temp_directory_path() / "bq_bench_foreign_plain.c";
    if (!bq::WritePlainFile(path.string(), bq::LargestPlainPicture())) {
      std::cerr << "cannot write " << path << "\n";
      std::exit(1);
    }
    std::string t = Slurp(path.string());
    std::filesystem::remove(path);
    return t;
  }();
  return text;
}

// A smooth picture, so that the guess sees what it sees in natural ones.
std::uint16_t Pixel(std::uint32_t x, std::uint32_t y, std::uint32_t width) {
  const std::uint32_t r = (x * 31 / width) & 31u;
  const std::uint32_t g = (y * 63 / width) & 63u;
  const std::uint32_t b = ((x + y) * 15 / width) & 31u;
  return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

// As `xxd -i` writes it: 12 bytes a line.
std::string XxdText(std::uint32_t width, std::uint32_t height) {
  std::string t = "unsigned char logo_raw[] = {\n";
  char item[8];
  std::uint64_t n = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint16_t p = Pixel(x, y, width);
      for (const int byte : {p & 0xFF, p >> 8}) {
        t += n % 12 == 0 ? "  " : " ";
        std::snprintf(item, sizeof item, "0x%02x,", byte);
        t += item;
        if (++n % 12 == 0) t += "\n";
      }
    }
  }
  t += "\n};\nunsigned int logo_raw_len = " + std::to_string(n) + ";\n";
  return t;
}

// As the 16-bit converters write it: 8 values a line.
std::string WordText(std::uint32_t width, std::uint32_t height) {
  std::string t = "const uint16_t logo[] = {\n";
  char item[10];
  std::uint64_t n = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::snprintf(item, sizeof item, "0x%04X,", Pixel(x, y, width));
      t += item;
      t += ++n % 8 == 0 ? "\n" : " ";
    }
  }
  t += "};\n";
  return t;
}

const std::string& Xxd() {
  static const std::string text = XxdText(1024, 1024);
  return text;
}
const std::string& Words() {
  static const std::string text = WordText(1024, 1024);
  return text;
}

void SetBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_NativeRead(benchmark::State& state) {
  const std::string& text = NativeText();
  bq::ReadSourceBytes(g_state, std::as_bytes(std::span(text)));  // as warm as the foreign reader
  for (auto _ : state) {
    auto outcome = bq::ReadSourceBytes(g_state, std::as_bytes(std::span(text)));
    benchmark::DoNotOptimize(outcome);
  }
  SetBytes(state, text);
}

void ForeignRead(benchmark::State& state, const std::string& text) {
  bq::foreign::ForeignReader reader;
  bq::foreign::ReadOptions options;
  options.pixels = "rgb565le";
  options.width = 1024;
  options.height = 1024;
  // The reader is long-lived: its buffers are those of an earlier read.
  reader.Read(std::as_bytes(std::span(text)), options);
  for (auto _ : state) {
    const auto& r = reader.Read(std::as_bytes(std::span(text)), options);
    benchmark::DoNotOptimize(r.picture.argb.data());
  }
  SetBytes(state, text);
}

void BM_ForeignReadXxd(benchmark::State& s) { ForeignRead(s, Xxd()); }
void BM_ForeignReadWords(benchmark::State& s) { ForeignRead(s, Words()); }

// The viewer's switch of format: the text read once, decoded again.
void Redecode(benchmark::State& state, bool sizeGiven) {
  static const std::string text = XxdText(320, 240);
  bq::foreign::ForeignReader reader;
  bq::foreign::ReadOptions options;
  reader.Read(std::as_bytes(std::span(text)), options);
  if (sizeGiven) {
    options.width = 320;
    options.height = 240;
  }
  bool swap = false;
  for (auto _ : state) {
    options.pixels = swap ? "rgb565be" : "rgb565le";
    swap = !swap;
    const auto& r = reader.Decode(options);
    benchmark::DoNotOptimize(r.picture.argb.data());
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}
void BM_Redecode320x240(benchmark::State& s) { Redecode(s, true); }
void BM_Redecode320x240GuessWidth(benchmark::State& s) { Redecode(s, false); }

// Everything guessed: width and format of a 320 x 240 xxd dump.
void BM_Guess320x240(benchmark::State& state) {
  static const std::string text = XxdText(320, 240);
  bq::foreign::ForeignReader reader;
  reader.Read(std::as_bytes(std::span(text)), {});
  for (auto _ : state) {
    const auto& r = reader.Decode({});
    benchmark::DoNotOptimize(r.picture.argb.data());
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}

// An XPM of 320 x 240 pixels, two characters each naming one of 64 colour lines.
std::string XpmText(std::uint32_t width, std::uint32_t height) {
  static constexpr char kKeys[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";
  std::string t = "static char *logo[] = {\n\"" + std::to_string(width) + " " + std::to_string(height) + " 64 2\",\n";
  char line[32];
  for (std::uint32_t c = 0; c < 64; ++c) {
    std::snprintf(line, sizeof line, "\"%c%c c #%06X\",\n", kKeys[c], kKeys[63 - c], c * 0x040404u);
    t += line;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    t += '"';
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t c = Pixel(x, y, width) % 64u;
      t += kKeys[c];
      t += kKeys[63 - c];
    }
    t += y + 1 < height ? "\",\n" : "\"};\n";
  }
  return t;
}

// GIMP's C header of 320 x 240 pixels: four characters a pixel.
std::string GimpHeaderText(std::uint32_t width, std::uint32_t height) {
  std::string t = "static unsigned int width = " + std::to_string(width) + ";\nstatic unsigned int height = " +
                  std::to_string(height) + ";\nstatic char *header_data =\n";
  for (std::uint32_t y = 0; y < height; ++y) {
    t += '"';
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t rgb = Pixel(x, y, width) * 0x101u;
      for (std::uint32_t k = 0; k < 4; ++k) {
        const char c = static_cast<char>(33 + (rgb >> (18 - 6 * k) & 63u));
        if (c == '"' || c == '\\') t += '\\';
        t += c;
      }
    }
    t += "\"\n";
  }
  t += ";\n";
  return t;
}

void RedecodeOwnCode(benchmark::State& state, const std::string& text) {
  bq::foreign::ForeignReader reader;
  if (!reader.Read(std::as_bytes(std::span(text)), {}).error.empty() || reader.Result().picture.argb.empty()) {
    state.SkipWithError("the text does not read as its layout");
    return;
  }
  for (auto _ : state) {
    const auto& r = reader.Decode({});
    benchmark::DoNotOptimize(r.picture.argb.data());
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
}
void BM_RedecodeXpm320x240(benchmark::State& s) {
  static const std::string text = XpmText(320, 240);
  RedecodeOwnCode(s, text);
}
void BM_RedecodeGimpHeader320x240(benchmark::State& s) {
  static const std::string text = GimpHeaderText(320, 240);
  RedecodeOwnCode(s, text);
}

BENCHMARK(BM_NativeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForeignReadXxd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForeignReadWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redecode320x240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redecode320x240GuessWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Guess320x240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedecodeXpm320x240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedecodeGimpHeader320x240)->Unit(benchmark::kMillisecond);

// Prints as usual, then the foreign reads' time per byte of text against the native one's.
class PerByteReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        const auto bytes = run.counters.find("bytes_per_second");
        if (bytes != run.counters.end()) perSecond_[run.run_name.function_name] = bytes->second.value;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    Print("xxd dump", "BM_ForeignReadXxd");
    Print("16-bit words", "BM_ForeignReadWords");
  }

 private:
  void Print(const char* what, const std::string& name) {
    if (perSecond_.count(name) == 0 || perSecond_.count("BM_NativeRead") == 0) return;
    std::printf("foreign read, %s, time per byte of text vs native (target <= 1x): %.2fx\n", what,
                perSecond_["BM_NativeRead"] / perSecond_[name]);
  }
  std::map<std::string, double> perSecond_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PerByteReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
