#include "PictureFormat.h"

namespace bq {

namespace {

std::string Size(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::string NoPixelsMessage(std::int64_t width, std::int64_t height) {
  return "Bild ohne Pixel: " + Size(width, height);
}

std::string TooLargeToDrawMessage(std::int64_t width, std::int64_t height) {
  return "Bild zu groß zum Darstellen: " + Size(width, height);
}

std::string DrawSizeMessage(std::int64_t width, std::int64_t height) {
  switch (DrawSizeOf(width, height)) {
    case DrawSize::Fits: return "";
    case DrawSize::NoPixels: return NoPixelsMessage(width, height);
    case DrawSize::TooLarge: return TooLargeToDrawMessage(width, height);
  }
  return "";
}

}  // namespace bq
