// How long the window is busy when it loads the largest pictures again by itself after
// the file changed on disk, beside how long the first load of the same file keeps it
// busy. Target: a reload freezes the window no longer than the first load did.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ExamplePictures.h"
#include "SourceWriter.h"
#include "TForm1.h"
#include "ViewerBench.h"

namespace {

enum Coding : std::int64_t { kPlain = 0, kCoded = 1 };

// The largest plain and coded pictures, written once for the whole run.
const std::string& PicturePath(Coding coding) {
  static const std::string paths[2] = {bq::bench::TempPicturePath("bq_bench_reload_plain.c"),
                                       bq::bench::TempPicturePath("bq_bench_reload_coded.c")};
  static const bool written = bq::WritePlainFile(paths[kPlain], bq::LargestPlainPicture()) &&
                              bq::WriteCodedFile(paths[kCoded], bq::LargestCodedPicture());
  if (!written) std::abort();
  return paths[coding];
}

// Runs the event loop until the window has finished a load.
void WaitForLoad(bq::TForm1& form) {
  bool loaded = false;
  const auto connection = QObject::connect(&form, &bq::TForm1::SourceLoaded, [&loaded] { loaded = true; });
  while (!loaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QObject::disconnect(connection);
}

// Lets change notices that are still on their way arrive and run out.
void Settle(bq::TForm1& form) {
  for (int i = 0; i < 20 || form.ReloadTimer->isActive(); ++i) QCoreApplication::processEvents();
}

// The load command's steps on a window that has not loaded this file before.
void BM_FirstLoad(benchmark::State& state) {
  const std::string& path = PicturePath(static_cast<Coding>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto viewer = bq::bench::ShownViewer();
    state.ResumeTiming();
    viewer->form->LoadSourceFile(QString::fromStdString(path));
    benchmark::DoNotOptimize(viewer->form->TheImage->Surface().constBits());
    state.PauseTiming();
    viewer.reset();
    state.ResumeTiming();
  }
}

// The file is written again and its change notice taken in (not timed); timed is the
// rest: the quiet wait, set to 1 ms here, and the reload. At most that 1 ms of the figure
// is not the window's work.
void BM_AutomaticReload(benchmark::State& state) {
  const std::string& path = PicturePath(static_cast<Coding>(state.range(0)));
  auto viewer = bq::bench::ShownViewer();
  bq::TForm1& form = *viewer->form;
  form.LoadSourceFile(QString::fromStdString(path));
  form.ReloadTimer->setInterval(1);
  const auto rewrite = std::filesystem::path(path).replace_extension(".neu");
  for (auto _ : state) {
    state.PauseTiming();
    Settle(form);
    std::filesystem::copy_file(path, rewrite, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(rewrite, path);  // a new file under the same name
    while (!form.ReloadTimer->isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.ResumeTiming();
    WaitForLoad(form);
  }
}

// Both loads are measured alike, for the largest plain and the largest coded picture.
void BothCodings(benchmark::internal::Benchmark* b) {
  b->ArgNames({"coded"})
      ->Arg(kPlain)
      ->Arg(kCoded)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(20)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_FirstLoad)->Apply(BothCodings);
BENCHMARK(BM_AutomaticReload)->Apply(BothCodings);

}  // namespace

int main(int argc, char** argv) {
  const int status = bq::bench::RunViewerBenchmarks(argc, argv);
  for (Coding c : {kPlain, kCoded}) QFile::remove(QString::fromStdString(PicturePath(c)));
  return status;
}
