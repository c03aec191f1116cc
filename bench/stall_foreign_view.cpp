// How long the window stops answering while it reads a large foreign array whose format
// and width are guessed, and while it reads it again after "Breite" changed: a timer
// that should fire every millisecond records the longest gap between its ticks. The
// window answers when no gap exceeds 100 ms. On a busy machine a gap also holds the time
// the window's thread waited for a processor, so the longest gap is given beside the
// most processor time the window's thread spent within one gap: the work that kept it
// from answering.
//
//   build/bench/stall_foreign_view [MB ...]     (default: 4 64; offscreen unless set)
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "TForm1.h"
#include "ViewerBench.h"

namespace {

// About `megabytes` of C text as `xxd -i` writes it: a smooth 16-bit picture whose format
// and width nothing states.
std::string WriteGuessedArray(int megabytes) {
  const std::string path = bq::bench::TempPicturePath(("bq_stall_" + std::to_string(megabytes) + "mb.c").c_str());
  std::ofstream out(path, std::ios::binary);
  out << "unsigned char guessed[] = {";
  const std::uint64_t bytes = std::uint64_t(megabytes) * 1024 * 1024 / 6;  // "0x12, " a byte
  const std::uint64_t width = 512;
  char item[8];
  for (std::uint64_t i = 0; i < bytes; ++i) {
    const std::uint64_t pixel = i / 2;
    const std::uint64_t x = pixel % width;
    const std::uint64_t y = pixel / width;
    const auto word = static_cast<std::uint16_t>((x * 31 / width) << 11 | (y % 64) << 5 | ((x + y) & 31));
    std::snprintf(item, sizeof item, "0x%02x,", i % 2 == 0 ? word & 0xFFu : word >> 8u);
    out << (i % 12 == 0 ? "\n  " : " ") << item;
  }
  out << "\n};\nunsigned int guessed_len = " << bytes << ";\n";
  if (!out) std::abort();
  return path;
}

// Runs the action inside the event loop and gives the longest gap between the ticks of a
// 1 ms timer from then until the window has shown the outcome, in milliseconds.
struct Stall {
  double longestMs = 0;
  double busiestMs = 0;  // the window thread's processor time within one gap
  double totalMs = 0;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Stall Measure(bq::TForm1& form, const std::function<void()>& action) {
  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  Stall stall;
  bool started = false;
  QEventLoop loop;
  QTimer beat;
  beat.setInterval(1);
  double cpuAtTick = ThreadCpuMs();
  QObject::connect(&beat, &QTimer::timeout, [&] {
    stall.longestMs = std::max(stall.longestMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.start();
    const double cpu = ThreadCpuMs();
    stall.busiestMs = std::max(stall.busiestMs, cpu - cpuAtTick);
    cpuAtTick = cpu;
    if (started && !form.StaBar->PanelText(2).contains(QStringLiteral("wird"))) {
      stall.totalMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      loop.quit();
    }
  });
  QTimer::singleShot(5, [&] {
    clock.start();
    action();
    started = true;
  });
  sinceTick.start();
  cpuAtTick = ThreadCpuMs();
  beat.start();
  loop.exec();
  return stall;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {4, 64};
  for (const int mb : sizes) {
    const std::string path = WriteGuessedArray(mb);
    auto viewer = bq::bench::ShownViewer();
    bq::TForm1& form = *viewer->form;
    const Stall load = Measure(form, [&] { form.LoadSourceFile(QString::fromStdString(path)); });
    std::printf("%3d MB load:   longest gap %8.1f ms, busiest %8.1f ms, shown after %8.1f ms  [%s]\n", mb,
                load.longestMs, load.busiestMs, load.totalMs, form.StaBar->PanelText(2).toStdString().c_str());
    const int width = form.Foreign->Width->value();
    const Stall breite = Measure(form, [&] { form.Foreign->Width->setValue(width + 1); });
    std::printf("%3d MB Breite: longest gap %8.1f ms, busiest %8.1f ms, shown after %8.1f ms  [%s]\n", mb,
                breite.longestMs, breite.busiestMs, breite.totalMs, form.StaBar->PanelText(2).toStdString().c_str());
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return 0;
}
