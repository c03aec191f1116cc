// Times a whole DrawPicture of a 1024 x 1024 picture into a 1600 x 1000 picture area,
// plain and coded, at 1:1 and zoomed 1.5x, and beside it the decode pass alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <memory>
#include <string>
#include <vector>

#include "ExamplePictures.h"
#include "PixelStream.h"
#include "SourceReader.h"
#include "SourceWriter.h"
#include "TForm1.h"

namespace {

constexpr int kAreaWidth = 1600;
constexpr int kAreaHeight = 1000;
constexpr std::uint16_t kSide = 1024;

enum Coding : std::int64_t { kPlain = 0, kCoded = 1 };

struct Loaded {
  std::unique_ptr<bq::PictureState> picture = std::make_unique<bq::PictureState>();
  std::unique_ptr<bq::TForm1> form;
};

// One form per coding, its picture read from a file as a load would.
Loaded& Viewer(Coding coding) {
  static Loaded loaded[2];
  Loaded& l = loaded[coding];
  if (l.form) return l;
  const std::string path =
      QDir::temp().filePath(coding == kPlain ? "bq_bench_plain.c" : "bq_bench_coded.c").toStdString();
  const bool written = coding == kPlain ? bq::WritePlainFile(path, bq::GradientPicture(kSide, kSide))
                                        : bq::WriteCodedFile(path, bq::RunsPicture(kSide, kSide));
  if (!written) std::abort();
  l.form = std::make_unique<bq::TForm1>(*l.picture);
  // Window size that leaves a 1600 x 1000 picture area beside the list and above the panel.
  l.form->resize(kAreaWidth + 117, kAreaHeight + 30 + 126);
  l.form->show();  // lays the controls out at that size
  l.form->TheImage->SetBrushColor(bq::kActiveBorderColor);
  const bq::ReadOutcome read = bq::ReadSource(*l.picture, path);
  QFile::remove(QString::fromStdString(path));
  if (read.FileError || l.picture->PicWidth != kSide) std::abort();
  return l;
}

void BM_DrawPicture(benchmark::State& state) {
  Loaded& l = Viewer(static_cast<Coding>(state.range(0)));
  const auto zoomed = static_cast<std::int32_t>(kSide * state.range(1) / 10);
  l.form->SetViewRect(bq::tk::Rect{0, 0, zoomed, zoomed});
  for (auto _ : state) {
    l.form->DrawPicture();
    benchmark::DoNotOptimize(l.form->TheImage->Surface().constBits());
  }
}
BENCHMARK(BM_DrawPicture)
    ->ArgNames({"coded", "zoom10"})
    ->Args({kPlain, 10})
    ->Args({kPlain, 15})
    ->Args({kCoded, 10})
    ->Args({kCoded, 15})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The pass over the pixel colour stream alone, as the drawing takes it, into memory.
void BM_DecodePass(benchmark::State& state) {
  bq::PictureState& picture = *Viewer(static_cast<Coding>(state.range(0))).picture;
  std::vector<std::uint32_t> pixels(bq::PixelCount(picture));
  for (auto _ : state) {
    bq::ResetStream(picture);
    bq::DecodePixels(picture, pixels.data(), pixels.size(), bq::tk::ToQRgb);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_DecodePass)
    ->ArgNames({"coded"})
    ->Arg(kPlain)
    ->Arg(kCoded)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Widgets without a screen, unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
