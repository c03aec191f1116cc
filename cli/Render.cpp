#include <QImage>
#include <QString>

#include "Commands.h"
#include "Output.h"
#include "PixelStream.h"

namespace bq::cli {

namespace {

// Each pixel gets the colour the drawing puts into the off-screen bitmap.
void DecodeInto(PictureState& s, QImage& image) {
  ResetStream(s);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const Rgb c = NextPixelColor(s);  // red in the low byte
      row[x] = qRgb(static_cast<int>(c & 0xFFu), static_cast<int>(c >> 8 & 0xFFu),
                    static_cast<int>(c >> 16 & 0xFFu));
    }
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
