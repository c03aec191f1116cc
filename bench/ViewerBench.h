#pragma once
// What the viewer benchmarks share: a shown window whose picture area has a fixed size,
// picture files in the temporary folder, and a main that runs without a screen.
#include <memory>
#include <string>

#include "TForm1.h"

namespace bq::bench {

// The picture area every viewer benchmark draws into.
constexpr int kAreaWidth = 1600;
constexpr int kAreaHeight = 1000;

// A window and the picture state it shows.
struct Viewer {
  std::unique_ptr<PictureState> picture = std::make_unique<PictureState>();
  std::unique_ptr<TForm1> form;
};

// A shown window sized so that its picture area is kAreaWidth x kAreaHeight, beside the
// list and above the panel; aborts when the layout gives the area another size.
std::unique_ptr<Viewer> ShownViewer();

// Where a benchmark writes a picture file of the given name for a load.
std::string TempPicturePath(const char* fileName);

// Runs the registered benchmarks on Qt's offscreen platform unless the caller chose
// another; the whole of a viewer benchmark's main.
int RunViewerBenchmarks(int argc, char** argv);

}  // namespace bq::bench
