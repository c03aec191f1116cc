#include "FuzzPixels.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "foreign/Decompress.h"
#include "foreign/Guess.h"
#include "foreign/PixelFormats.h"
#include "foreign/ReadForeign.h"

namespace bq::fuzz {

namespace {

using foreign::DecodedPicture;
using foreign::Description;
using foreign::PixelFormat;

constexpr std::size_t kMaxBytes = 4096;

std::uint32_t SwapRedBlue(std::uint32_t argb) {
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

// The array as C text, one byte an element.
std::string ArrayText(std::span<const std::uint8_t> bytes) {
  std::string text = "const uint8_t pixels[] = {";
  char item[8];
  for (const std::uint8_t b : bytes) {
    std::snprintf(item, sizeof item, "%u,", static_cast<unsigned>(b));
    text += item;
  }
  return text + "};\n";
}

std::string Check(bool holds, const char* what, const PixelFormat& f) {
  return holds ? std::string() : std::string(what) + " (" + std::string(f.name) + ")";
}

// The decoding keeps its bounds: one value and one colour per pixel, values within the
// format's bits, opaque where the format has no alpha.
std::string CheckDecoded(const DecodedPicture& p, const PixelFormat& f, const Description& d) {
  const std::size_t count = std::size_t{d.width} * d.height;
  if (p.argb.size() != count || p.stored.size() != count) return Check(false, "pixel count", f);
  const std::uint32_t limit = f.bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << f.bitsPerPixel) - 1;
  const std::span<const std::uint32_t> set(f.colours, f.colourCount);
  for (std::size_t i = 0; i < count; ++i) {
    if (p.stored[i] > limit) return Check(false, "stored value beyond the format's bits", f);
    if (!p.hasAlpha && p.argb[i] >> 24 != 0xFFu) return Check(false, "alpha without an alpha channel", f);
    // A panel's value shows a colour of its set, or black where the set has none.
    if (f.kind == foreign::PixelKind::Panel && p.argb[i] != 0xFF000000u &&
        std::find(set.begin(), set.end(), p.argb[i]) == set.end()) {
      return Check(false, "a colour outside the panel's set", f);
    }
  }
  return {};
}

// Whole rows read by the loops made for their format give what a pixel at a time gives;
// also with rows padded by a stride.
std::string CheckWholeRows(std::span<const std::uint8_t> bytes, const PixelFormat& f, const Description& d,
                           std::uint32_t padding) {
  Description padded = d;
  padded.stride = padding == 0 ? 0 : static_cast<std::uint32_t>(foreign::RowBytes(f, d.width, 0, 1) + padding);
  for (const Description& shape : {d, padded}) {
    DecodedPicture rows;
    DecodedPicture pixels;
    foreign::DecodePixels(bytes, f, shape, rows);
    foreign::DecodePixelsOneByOne(bytes, f, shape, pixels);
    if (rows.argb != pixels.argb || rows.stored != pixels.stored || rows.hasAlpha != pixels.hasAlpha) {
      return Check(false, "whole rows read otherwise than pixel by pixel", f);
    }
  }
  return {};
}

std::string CheckTwins(std::span<const std::uint8_t> bytes, const PixelFormat& f, const Description& d) {
  DecodedPicture straight;
  foreign::DecodePixels(bytes, f, d, straight);
  if (std::string broken = CheckDecoded(straight, f, d); !broken.empty()) return broken;
  if (f.blockBytes > 1) {
    std::vector<std::uint8_t> swapped(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at + f.blockBytes <= swapped.size(); at += f.blockBytes) {
      std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(at),
                   swapped.begin() + static_cast<std::ptrdiff_t>(at + f.blockBytes));
    }
    // A last block cut short is read with bytes of 0 in either order: leave it out.
    Description whole = d;
    whole.height = std::min<std::uint32_t>(d.height, static_cast<std::uint32_t>(bytes.size() / f.blockBytes * f.PixelsPerBlock() / std::max<std::uint32_t>(1, d.width)));
    if (whole.height > 0) {
      DecodedPicture a;
      DecodedPicture b;
      foreign::DecodePixels(bytes, f, whole, a);
      foreign::DecodePixels(swapped, foreign::Twin(f, true, false), whole, b);
      if (a.argb != b.argb) return Check(false, "byte-swapped twin reads the swapped bytes otherwise", f);
    }
  }
  if (f.kind == foreign::PixelKind::Rgb) {
    DecodedPicture twin;
    foreign::DecodePixels(bytes, foreign::Twin(f, false, true), d, twin);
    for (std::size_t i = 0; i < twin.argb.size(); ++i) {
      if (SwapRedBlue(twin.argb[i]) != straight.argb[i]) return Check(false, "red-blue twin", f);
    }
  }
  return {};
}

// The top-level read with --pixels and --size reads as the table's loop does; with the
// byte swap it reads as the twin.
std::string CheckTopLevel(foreign::ForeignReader& reader, std::span<const std::uint8_t> bytes, const PixelFormat& f,
                          const Description& d) {
  foreign::ReadOptions options;
  options.pixels = std::string(f.name);
  options.width = d.width;
  options.height = d.height;
  const auto& r = reader.Decode(options);
  if (bytes.empty()) return {};  // no array to read
  if (!r.foreign || !r.error.empty()) return Check(false, ("the top-level read refused a raw reading: " + r.error).c_str(), f);
  DecodedPicture direct;
  foreign::DecodePixels(bytes, f, d, direct);
  if (r.picture.argb != direct.argb || r.picture.stored != direct.stored) return Check(false, "top-level read", f);
  options.swapBytes = true;
  options.swapRedBlue = true;
  const auto& swapped = reader.Decode(options);
  foreign::DecodePixels(bytes, foreign::Twin(f, true, true), d, direct);
  if (swapped.picture.argb != direct.argb) return Check(false, "top-level read with swaps", f);
  return {};
}

std::string CheckDecompressors(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  for (const std::uint32_t pixelBytes : {1u, 2u, 3u, 4u}) {
    foreign::InflateLvgl(bytes, pixelBytes, 1024, out);
    if (out.size() > 1024) return "LVGL data inflated beyond its limit";
    foreign::InflateGimpRle(bytes, pixelBytes, 777, out);
    if (out.size() > 777) return "GIMP data inflated beyond the picture";
  }
  return {};
}

std::string CheckGuess(std::span<const std::uint8_t> bytes) {
  foreign::Guesser guesser;
  for (const std::uint32_t elementBytes : {1u, 2u, 4u}) {
    const auto formats = foreign::GuessFormats(elementBytes);
    const auto guess = guesser.Guess(bytes, formats, 0);
    if (!guess) continue;
    const std::uint64_t pixels = std::uint64_t{bytes.size()} * 8 / guess->format.bitsPerPixel;
    if (guess->width == 0 || std::uint64_t{guess->width} * guess->height > pixels) return "guessed beyond the bytes";
    // A display format is proposed only at a size whose bytes are exactly the array's.
    Description d;
    d.width = guess->width;
    d.height = guess->height;
    if (guess->format.bitsPerPixel < 8 && foreign::PictureBytes(guess->format, d) != bytes.size()) {
      return "a display format guessed at a size that is not the array's";
    }
  }
  return {};
}

}  // namespace

std::string RunPixelsInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  static foreign::ForeignReader reader;
  const std::span<const std::uint8_t> bytes(data + 1, std::min(size - 1, kMaxBytes));
  const std::uint32_t width = 1u + data[0] % 64u;
  const std::string text = ArrayText(bytes);
  // The text is read once; each format decodes it again, as the viewer does.
  foreign::ReadOptions raw;
  raw.pixels = "gray";
  reader.Read(std::as_bytes(std::span(text)), raw);
  for (const PixelFormat& f : foreign::RawPixelFormats()) {
    Description d;
    d.width = width;
    // Rows enough for every byte, and one beyond: bytes past the end read as 0.
    const std::uint64_t rowBytes = foreign::RowBytes(f, width, 0, 1);
    d.height = static_cast<std::uint32_t>(bytes.size() / std::max<std::uint64_t>(1, rowBytes) + 1);
    if (std::string broken = CheckTwins(bytes, f, d); !broken.empty()) return broken;
    if (std::string broken = CheckTopLevel(reader, bytes, f, d); !broken.empty()) return broken;
  }
  // Every row of the table, the layouts' own too: indexes beyond a short palette.
  for (const PixelFormat& f : foreign::PixelFormats()) {
    Description d;
    d.width = width;
    d.height = static_cast<std::uint32_t>(bytes.size() / std::max<std::uint64_t>(1, foreign::RowBytes(f, width, 0, 1)) + 1);
    d.palette = {0xFF102030u, 0x80405060u, 0x00000000u};
    if (std::string broken = CheckWholeRows(bytes, f, d, data[0] / 64u); !broken.empty()) return broken;
  }
  if (std::string broken = CheckDecompressors(bytes); !broken.empty()) return broken;
  return CheckGuess(bytes);
}

}  // namespace bq::fuzz
