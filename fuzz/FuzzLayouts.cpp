/*
 * Builds a small picture from each fuzz input, writes it in a chosen foreign layout and pixel
 * format, reads the written text back with default read options and returns the first mismatch as
 * text. The first six bytes pick layout, pixel name, dither, background or key, compression,
 * alignment and size, and the rest become pixels. One writer, one reader and one pixel buffer live
 * for the whole process and are reused by every input. The read-back pixels are compared with the
 * writer's Shown, so that comparison needs the Prepare and WriteText made on that same writer just
 * before.
 */
#include "FuzzLayouts.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "foreign/Layouts.h"
#include "foreign/ReadForeign.h"
#include "foreign/WriteLayouts.h"

namespace bq::fuzz {

namespace {

// Bytes 0 to 5 choose the options and size; shorter inputs are skipped with an empty result.
constexpr std::size_t kHeaderBytes = 6;
// Sides run from 1 to 48: data[4] = 100 gives width 1 + 100 % 48 = 5.
constexpr std::uint32_t kMostSide = 48;

// One writer and one reader for the process: their buffers are kept between inputs.
foreign::ForeignWriter& Writer() {
  static const auto writer = std::make_unique<foreign::ForeignWriter>();
  return *writer;
}

foreign::ForeignReader& Reader() {
  static const auto reader = std::make_unique<foreign::ForeignReader>();
  return *reader;
}

// Pixels from the bytes, four a pixel (alpha last), repeated; into one buffer for the process.
std::span<const std::uint32_t> PixelsFrom(std::span<const std::uint8_t> bytes, std::size_t count) {
  // Static, so the returned span outlives the call but is overwritten by the next one.
  static std::vector<std::uint32_t> pixels;
  // With fewer than four bytes every pixel stays opaque black.
  pixels.assign(count, 0xFF000000u);
  if (bytes.size() < 4) return pixels;
  // Bytes that do not make a whole pixel are dropped and the rest wrap: with 10 bytes usable is 8,
  // so pixel 2 reads bytes 0 to 3 again.
  const std::size_t usable = bytes.size() - bytes.size() % 4;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = (i * 4) % usable;
    pixels[i] = std::uint32_t{bytes[at + 3]} << 24 | std::uint32_t{bytes[at]} << 16 | std::uint32_t{bytes[at + 1]} << 8 |
                bytes[at + 2];
  }
  return pixels;
}

}  // namespace

std::string RunLayoutInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return "";
  const std::span<const foreign::Layout> layouts = foreign::WritableLayouts();
  foreign::WriteOptions options;
  options.layout = layouts[data[0] % layouts.size()];
  const std::vector<std::string_view> names = foreign::LayoutPixelNames(options.layout);
  options.pixels = std::string(names[data[1] % names.size()]);
  options.dither = static_cast<foreign::Dither>(data[2] % 4);
  // Bit 7 sets a grey background and bit 6 a key colour only when bit 7 is clear, so at most one
  // of them is set.
  if (data[2] & 0x80) {
    options.background = std::uint32_t{data[3]} * 0x010101u;
  } else if (data[2] & 0x40) {
    options.key = std::uint32_t{data[3]} * 0x030507u & 0xFFFFFFu;
  }
  // lvgl-v9: plain, run-length coded or LZ4-compressed, rows aligned to 1 to 8 bytes.
  constexpr foreign::Compression kCompressions[] = {foreign::Compression::None, foreign::Compression::LvglRle,
                                                    foreign::Compression::LvglLz4};
  // Byte 2 also drives dither and bits 6 to 7; e.g. 0x5C gives (0x5C >> 2) % 3 = 2, LZ4, and
  // alignment 1 + 5 = 6.
  options.compression = kCompressions[(data[2] >> 2) % 3];
  options.align = 1u + (data[2] >> 4 & 7u);
  options.name = "fuzz";
  const std::uint32_t width = 1 + data[4] % kMostSide;
  const std::uint32_t height = 1 + data[5] % kMostSide;
  const std::span<const std::uint32_t> pixels =
      PixelsFrom({data + kHeaderBytes, size - kHeaderBytes}, std::size_t{width} * height);
  const foreign::WriteResult written = Writer().Prepare({width, height, pixels}, options);
  // A transparency refusal passes only when some pixel has alpha below 0x80 and neither background
  // nor key was set.
  if (written.refusal == foreign::WriteRefusal::Transparent) {
    const bool anyTransparent = std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 < 0x80; });
    return anyTransparent && !options.background && !options.key ? ""
                                                                 : "refused as transparent without a transparent pixel";
  }
  if (written.refusal != foreign::WriteRefusal::None) return "refused a picture of " + std::to_string(width) + " x " + std::to_string(height);
  std::string text;
  // WriteText hands the output over in parts, joined here before the read.
  Writer().WriteText([&text](std::string_view part) { text.append(part); });
  const foreign::ForeignResult& r =
      Reader().Read(std::as_bytes(std::span<const char>(text.data(), text.size())), foreign::ReadOptions{});
  const std::string what = std::string(foreign::LayoutName(options.layout)) + " " + options.pixels + ": ";
  if (!r.foreign || !r.error.empty()) return what + "not read back: " + r.error;
  if (!r.findings.empty()) return what + "read back with findings: " + r.summary;
  // lvgl-v9 states LVGL's name of the format, the others are read as the table's.
  const bool lvgl = options.layout == foreign::Layout::LvglV9;
  const std::string& format = lvgl ? r.description.statedFormat : r.description.pixels;
  if (r.description.layout != options.layout || format != options.pixels || r.description.pixelsGuessed) {
    return what + "read back as " + foreign::LayoutName(r.description.layout) + " " + format;
  }
  if (lvgl && r.description.compression != options.compression) return what + "read back with another compression";
  if (r.picture.width != width || r.picture.height != height) return what + "read back at another size";
  // The writer's shown pixels are the reference, not the input, since dither and format may change
  // them.
  const std::span<const std::uint32_t> shown = Writer().Shown();
  if (!std::equal(r.picture.argb.begin(), r.picture.argb.end(), shown.begin(), shown.end())) {
    return what + "read back to other pixels than written";
  }
  return "";
}

}  // namespace bq::fuzz
