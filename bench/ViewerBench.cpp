#include "ViewerBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

namespace bq::bench {

std::unique_ptr<Viewer> ShownViewer() {
  auto v = std::make_unique<Viewer>();
  v->form = std::make_unique<TForm1>(*v->picture);
  v->form->resize(kAreaWidth + 117, kAreaHeight + 30 + 126);
  v->form->show();  // lays the controls out at that size
  QApplication::processEvents();
  if (v->form->TheImage->size() != QSize(kAreaWidth, kAreaHeight)) std::abort();
  return v;
}

std::string TempPicturePath(const char* fileName) {
  return QDir::temp().filePath(QString::fromLatin1(fileName)).toStdString();
}

int RunViewerBenchmarks(int argc, char** argv) {
  // Widgets without a screen, unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  QApplication app(argc, argv);
  // Loads remember their folder; not in the settings of the user who runs the benchmarks.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bq::bench
