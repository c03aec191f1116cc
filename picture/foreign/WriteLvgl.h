#pragma once
// LVGL 9's image descriptor written as LVGL's own converter writes it: a byte array
// `NAME_map[]`, one stride of bytes a row (the rows' bytes rounded up to whole multiples
// of `align`), and `const lv_image_dsc_t NAME` whose header states the magic, the colour
// format, the flags, width, height and stride.
//
// The colour formats and what each keeps of a pixel:
//   RGB565, RGB565_SWAPPED  5-6-5 bits, each channel's low bits cut; little- or big-endian
//   RGB888, XRGB8888        B, G, R (and 0xff)
//   ARGB8888                B, G, R, A
//   L8                      the grey of BT.709 luminance in linear light, cut to a level
//   AL88                    that grey, then A
//   A1, A2, A4, A8          the alpha alone, its low bits cut (with a dither: the nearest
//                           levels, dithered), the first pixel in the highest bits of a byte
//   I1, I2, I4, I8          a palette of 2^bits entries B, G, R, A, then the indexes; a
//                           picture of more colours is reduced by ColourReduction (Reduce.h)
//                           with the dither asked for
//   RGB565A8                the RGB565 rows, then a plane of one alpha byte a pixel whose
//                           rows are stride / 2 bytes apart
//   ARGB8565                the RGB565 word (low byte first), then A
// Opaque pixels keep their exact colours. Formats without alpha take pixels of half opacity
// and more as opaque and refuse pictures with others; a background takes every pixel under
// it as the converter lays them (c * a + b * (255 - a)) >> 8, and the picture is opaque.
//
// Compressed data (flags | LV_IMAGE_FLAGS_COMPRESSED) begins with three little-endian
// 32-bit words, the method (1 run-length, 2 LZ4), the compressed and the raw length.
// The run-length code works on pixels of (bits + 7) / 8 bytes, the data padded with zero
// bytes to whole pixels: a control byte below 0x80 repeats the next pixel that many times,
// one with bit 7 set is followed by (control & 0x7f) literal pixels.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foreign.h"
#include "Reduce.h"
#include "WritePixels.h"

namespace bq::foreign {

// The colour formats in the order the help names them, the default first.
std::span<const std::string_view> LvglV9FormatNames();

// The format's name for what the user gave: LVGL's own name, or a name of the pixel
// format table (ffmpeg's and the reader's) that stores the same bytes.
std::optional<std::string_view> LvglV9FormatFor(std::string_view given);

// The grey LVGL's converter gives a colour: BT.709 luminance of the linear channels, back
// to sRGB and cut to a level. `exactGreys`: a grey colour keeps its level, which the
// converter's arithmetic loses for some (3 becomes 2).
std::uint32_t LvglGrey(std::uint32_t argb, bool exactGreys);

// The run-length code of the converter over `data` in pixels of `pixelBytes` bytes
// (data.size() a multiple of it), appended to `out`.
void LvglRleCompress(std::span<const std::uint8_t> data, std::uint32_t pixelBytes, std::vector<std::uint8_t>& out);

struct LvglV9Options {
  std::string_view format;                      // one of LvglV9FormatNames
  Compression compression = Compression::None;  // None, LvglRle or LvglLz4
  std::uint32_t align = 1;                      // rows padded to whole multiples of this many bytes
  Dither dither = Dither::None;                 // indexed formats' reduction and alpha levels
  std::optional<std::uint32_t> background;      // 0xRRGGBB under translucent pixels
};

// The header's width, height and stride are 16-bit fields.
inline constexpr std::uint32_t kLvglV9MostSide = 0xFFFF;

enum class LvglV9Refusal : std::uint8_t {
  None,
  SideTooLarge,  // width, height or stride beyond the header's 16 bits, or the data beyond
                 // the 64 MiB a reader takes of an array
  Transparent,   // pixels below half opacity, a format without alpha and no background
};

// One writer serves many pictures: its buffers are kept between them.
class LvglV9Writer {
 public:
  // Brings the picture to the format and lays out the bytes. `transparent` gets the count
  // of pixels below half opacity.
  LvglV9Refusal Prepare(const ArgbPixels& picture, const LvglV9Options& options, std::uint64_t& transparent);
  // After a Prepare without refusal: the file's text, in blocks; the array is NAME_map.
  void WriteText(std::string_view name, const std::function<void(std::string_view)>& out) const;
  // Each pixel as the reader shows the bytes.
  std::span<const std::uint32_t> Shown() const { return shown_; }
  // The bytes of the data array (compressed: with its 12-byte header).
  std::span<const std::uint8_t> Data() const {
    return compressed_.empty() ? std::span<const std::uint8_t>(raw_) : compressed_;
  }
  std::uint32_t Stride() const { return stride_; }

  struct Format;  // a row of the colour formats' table

 private:
  // The picture, its transparency settled, into the format's bytes.
  LvglV9Refusal LayOut(const ArgbPixels& picture);
  ArgbPixels DitheredColours(const ArgbPixels& picture);
  void PackReduced(const Reduced& reduced, std::uint32_t bits);
  LvglV9Refusal Compress();

  const Format* format_ = nullptr;
  LvglV9Options options_;
  std::uint32_t width_ = 0, height_ = 0, stride_ = 0;
  std::vector<std::uint8_t> raw_;         // palette, rows, alpha plane
  std::vector<std::uint8_t> compressed_;  // empty unless compressed
  std::vector<std::uint32_t> shown_;
  std::vector<std::uint32_t> prepared_;  // laid over the background
  ColourReduction reduction_;            // indexed formats, and alpha levels with a dither
  PixelWriter dither565_;                // RGB565 colours with a dither
  std::vector<std::uint32_t> dithered_;  // the picture in RGB565 levels, its own alpha
  std::vector<std::uint64_t> lz4State_;  // an LZ4 stream's state, 8-byte aligned
};

}  // namespace bq::foreign
