#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "Commands.h"
#include "Output.h"
#include "PixelStream.h"

namespace bq::cli {

namespace {

// The colour value (red in the low byte) as the opaque pixel of a Format_RGB32 image.
std::uint32_t ToQRgb(Rgb c) { return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu); }

// Each pixel gets the colour the drawing puts into the off-screen bitmap.
void DecodeInto(PictureState& s, QImage& image) {
  ResetStream(s);
  const auto width = static_cast<std::size_t>(image.width());
  for (int y = 0; y < image.height(); ++y) {
    DecodePixels(s, reinterpret_cast<std::uint32_t*>(image.scanLine(y)), width, ToQRgb);
  }
}

}  // namespace

int Render(const std::string& path, const std::string& outputPath) {
  ReadOutcome outcome;
  if (!Load(path, outcome)) return kExitFailure;
  PictureState& s = State();
  const int width = s.PicWidth;
  const int height = s.PicHeight;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) return Fail("Bild ohne Pixel: " + size);
  if (!FitsDrawing(s)) {
    return Fail("Bild zu groß zum Darstellen: " + size);
  }
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return Fail("Bild kann nicht angelegt werden: " + size);
  DecodeInto(s, image);
  if (!image.save(QString::fromStdString(outputPath), "PNG")) {
    return Fail("PNG kann nicht geschrieben werden: " + outputPath);
  }
  return kExitOk;
}

}  // namespace bq::cli
