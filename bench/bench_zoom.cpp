// Times one step of a zoom drag (the move handler with its DrawPicture) on a 1024 x 1024
// picture in a 1600 x 1000 picture area at factors 0.5, 1.5 and 3, and a listing of
// 2,097,152 pixels together with the first paint of the list after it.
#include <benchmark/benchmark.h>

#include <QFile>
#include <cstdlib>
#include <memory>
#include <string>

#include "ExamplePictures.h"
#include "SourceWriter.h"
#include "TForm1.h"
#include "ViewerBench.h"

namespace {

using bq::bench::Viewer;

// A shown window with a 1600 x 1000 picture area, the picture loaded by its load command.
std::unique_ptr<Viewer> LoadedViewer(const char* fileName, bool (*write)(const std::string&)) {
  const std::string path = bq::bench::TempPicturePath(fileName);
  if (!write(path)) std::abort();
  auto v = bq::bench::ShownViewer();
  v->form->OpenDialog->SetChooser([path](const bq::tk::OpenDialog&) { return QString::fromStdString(path); });
  v->form->LadeButton->click();
  QFile::remove(QString::fromStdString(path));
  return v;
}

bq::TForm1& ZoomViewer() {
  static const auto viewer = LoadedViewer("bq_bench_zoom.c", [](const std::string& path) {
    return bq::WritePlainFile(path, bq::GradientPicture(1024, 1024));
  });
  if (viewer->picture->PicWidth != 1024) std::abort();
  return *viewer->form;
}

bq::TForm1& ListViewer() {
  static const auto viewer = LoadedViewer("bq_bench_list.c", [](const std::string& path) {
    return bq::WriteCodedFile(path, bq::LargestCodedPicture());
  });
  if (bq::PixelCount(*viewer->picture) != 2'097'152) std::abort();
  return *viewer->form;
}

// Arg: the factor in tenths. The drag starts at (1, 1) and every iteration is one move.
void BM_ZoomStep(benchmark::State& state) {
  bq::TForm1& form = ZoomViewer();
  const int to = static_cast<int>(1024 * state.range(0) / 10);
  form.TheImageMouseDown(Qt::LeftButton, Qt::LeftButton, {}, QPoint(1, 1));
  for (auto _ : state) {
    form.TheImageMouseMove(Qt::LeftButton, {}, QPoint(to, to));
    benchmark::DoNotOptimize(form.TheImage->Surface().constBits());
  }
  form.TheImageMouseUp(Qt::LeftButton, Qt::NoButton, {}, QPoint(to, to));
  if (form.ViewRect().Right != to) state.SkipWithError("zoom did not take the expected size");
}
BENCHMARK(BM_ZoomStep)
    ->ArgName("factor10")
    ->Arg(5)
    ->Arg(15)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The list button's whole work, then the list box's first paint, which asks for the
// texts of the rows it shows.
void BM_ListPixelsAndFirstPaint(benchmark::State& state) {
  bq::TForm1& form = ListViewer();
  for (auto _ : state) {
    form.PixListButton->click();
    form.PxLiBo->viewport()->repaint();
  }
  if (form.PxLiBo->Count() != 2'097'152) state.SkipWithError("listing is not complete");
}
BENCHMARK(BM_ListPixelsAndFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bq::bench::RunViewerBenchmarks(argc, argv); }
