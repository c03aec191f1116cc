// Times a whole DrawPicture of a 1024 x 1024 picture into a 1600 x 1000 picture area,
// plain and coded, at 1:1 and zoomed 1.5x, and beside it the decode pass alone.
#include <benchmark/benchmark.h>

#include <QFile>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ExamplePictures.h"
#include "PixelStream.h"
#include "SourceReader.h"
#include "SourceWriter.h"
#include "TForm1.h"
#include "ViewerBench.h"

namespace {

constexpr std::uint16_t kSide = 1024;

enum Coding : std::int64_t { kPlain = 0, kCoded = 1 };

using bq::bench::Viewer;

// One window per coding, its picture read from a file as a load would.
Viewer& DrawViewer(Coding coding) {
  static std::unique_ptr<Viewer> viewers[2];
  std::unique_ptr<Viewer>& v = viewers[coding];
  if (v) return *v;
  const std::string path = bq::bench::TempPicturePath(coding == kPlain ? "bq_bench_plain.c" : "bq_bench_coded.c");
  const bool written = coding == kPlain ? bq::WritePlainFile(path, bq::GradientPicture(kSide, kSide))
                                        : bq::WriteCodedFile(path, bq::RunsPicture(kSide, kSide));
  if (!written) std::abort();
  v = bq::bench::ShownViewer();
  v->form->TheImage->SetBrushColor(bq::kActiveBorderColor);
  const bq::ReadOutcome read = bq::ReadSource(*v->picture, path);
  QFile::remove(QString::fromStdString(path));
  if (read.Status == bq::ReadStatus::FileError || v->picture->PicWidth != kSide) std::abort();
  return *v;
}

void BM_DrawPicture(benchmark::State& state) {
  Viewer& v = DrawViewer(static_cast<Coding>(state.range(0)));
  const auto zoomed = static_cast<std::int32_t>(kSide * state.range(1) / 10);
  v.form->SetViewRect(bq::tk::Rect{0, 0, zoomed, zoomed});
  for (auto _ : state) {
    v.form->DrawPicture();
    benchmark::DoNotOptimize(v.form->TheImage->Surface().constBits());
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
  bq::PictureState& picture = *DrawViewer(static_cast<Coding>(state.range(0))).picture;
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

int main(int argc, char** argv) { return bq::bench::RunViewerBenchmarks(argc, argv); }
