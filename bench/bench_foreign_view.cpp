// The window with other tools' pictures: how long opening a large LVGL array keeps it
// busy until the picture is drawn, and how long a redraw after "Bytes tauschen" takes.
// Target: the redraw of a 320 x 240 picture well under 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "StartUp.h"
#include "TForm1.h"
#include "ViewerBench.h"

namespace {

// A smooth picture with soft alpha, one value per byte: blue, green, red, alpha.
std::uint8_t Channel(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
  switch (c) {
    case 0: return static_cast<std::uint8_t>((x * 255u) / 800u);
    case 1: return static_cast<std::uint8_t>((y * 255u) / 480u);
    case 2: return static_cast<std::uint8_t>(((x + y) * 3u) & 0xFFu);
    default: return static_cast<std::uint8_t>(255u - ((x ^ y) & 0x7Fu));
  }
}

// An 800 x 480 ARGB8888 array as LVGL 9's converter writes it: 20 bytes a line.
const std::string& LvglPath() {
  static const std::string path = [] {
    const std::string p = bq::bench::TempPicturePath("bq_bench_lvgl_800x480_argb8888.c");
    std::ofstream out(p, std::ios::binary);
    out << "#include \"lvgl/lvgl.h\"\n\nstatic const\nuint8_t big_map[] = {\n";
    char item[8];
    std::uint32_t n = 0;
    for (std::uint32_t y = 0; y < 480; ++y) {
      for (std::uint32_t x = 0; x < 800; ++x) {
        for (std::uint32_t c = 0; c < 4; ++c) {
          if (n % 20 == 0) out << "\n    ";
          std::snprintf(item, sizeof item, "0x%02x,", Channel(x, y, c));
          out << item;
          ++n;
        }
      }
    }
    out << "\n\n};\n\nconst lv_image_dsc_t big = {\n  .header = {\n    .magic = LV_IMAGE_HEADER_MAGIC,\n"
           "    .cf = LV_COLOR_FORMAT_ARGB8888,\n    .flags = 0,\n    .w = 800,\n    .h = 480,\n"
           "    .stride = 3200,\n    .reserved_2 = 0,\n  },\n  .data_size = sizeof(big_map),\n"
           "  .data = big_map,\n  .reserved = NULL,\n};\n";
    if (!out) std::abort();
    return p;
  }();
  return path;
}

// A 320 x 240 rgb565le array as `xxd -i` writes it.
const std::string& RawPath() {
  static const std::string path = [] {
    const std::string p = bq::bench::TempPicturePath("bq_bench_raw_320x240_rgb565le.c");
    std::ofstream out(p, std::ios::binary);
    out << "unsigned char pic_raw[] = {";
    char item[8];
    std::uint32_t n = 0;
    for (std::uint32_t y = 0; y < 240; ++y) {
      for (std::uint32_t x = 0; x < 320; ++x) {
        const auto word = static_cast<std::uint16_t>((x * 31u / 320u) << 11 | (y * 63u / 240u) << 5 | ((x + y) & 31u));
        for (const std::uint32_t byte : {std::uint32_t{word} & 0xFFu, std::uint32_t{word} >> 8u}) {
          out << (n % 12 == 0 ? "\n  " : " ");
          std::snprintf(item, sizeof item, "0x%02x,", byte);
          out << item;
          ++n;
        }
      }
    }
    out << "\n};\nunsigned int pic_raw_len = " << n << ";\n";
    if (!out) std::abort();
    return p;
  }();
  return path;
}

// From the load command's read to the picture on the surface.
void BM_OpenLvglArgb8888_800x480(benchmark::State& state) {
  const std::string& path = LvglPath();
  auto viewer = bq::bench::ShownViewer();
  for (auto _ : state) {
    viewer->form->LoadSourceFile(QString::fromStdString(path));
    benchmark::DoNotOptimize(viewer->form->TheImage->Surface().constBits());
  }
  if (!viewer->form->ShowsForeign()) state.SkipWithError("the array was not read as another tool's picture");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  state.SetLabel(viewer->form->StaBar->PanelText(2).toStdString());
}
BENCHMARK(BM_OpenLvglArgb8888_800x480)->Unit(benchmark::kMillisecond);

// One click on "Bytes tauschen": the picture decoded anew and drawn.
void BM_RedrawAfterSwapBytes_320x240(benchmark::State& state) {
  auto viewer = bq::bench::ShownViewer();
  bq::foreign::ReadOptions options;
  options.pixels = "rgb565le";
  options.width = 320;
  viewer->form->SetReadOptions(options);
  viewer->form->LoadSourceFile(QString::fromStdString(RawPath()));
  if (!viewer->form->ShowsForeign()) state.SkipWithError("the array was not read as another tool's picture");
  for (auto _ : state) {
    viewer->form->Foreign->SwapBytes->click();
    benchmark::DoNotOptimize(viewer->form->TheImage->Surface().constBits());
  }
  state.SetLabel(viewer->form->StaBar->PanelText(2).toStdString());
}
BENCHMARK(BM_RedrawAfterSwapBytes_320x240)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bq::bench::RunViewerBenchmarks(argc, argv);
  std::error_code ignored;
  for (const char* name : {"bq_bench_lvgl_800x480_argb8888.c", "bq_bench_raw_320x240_rgb565le.c"}) {
    std::filesystem::remove(bq::bench::TempPicturePath(name), ignored);
  }
  return status;
}
