/*
 * Builds the German size messages: "W x H" alone, or after a prefix. DrawSizeMessage picks among
 * them by DrawSizeOf, with "" for a size that fits.
 */
#include "PictureFormat.h"

namespace bq {

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::string NoPixelsMessage(std::int64_t width, std::int64_t height) {
  return "Bild ohne Pixel: " + SizeText(width, height);
}

std::string TooLargeToDrawMessage(std::int64_t width, std::int64_t height) {
  return "Bild zu groß zum Darstellen: " + SizeText(width, height);
}

std::string DrawSizeMessage(std::int64_t width, std::int64_t height) {
  switch (DrawSizeOf(width, height)) {
    case DrawSize::Fits: return "";
    case DrawSize::NoPixels: return NoPixelsMessage(width, height);
    case DrawSize::TooLarge: return TooLargeToDrawMessage(width, height);
  }
  // Reached only for a DrawSize value outside the three named ones.
  return "";
}

}  // namespace bq
