#pragma once
// Pictures written as other tools' C arrays, each as its tools write it and as the
// layouts here recognise it, so that the reader takes it back without options:
//
//   tft        `const unsigned short NAME[W*H] PROGMEM` of RGB565 values (red in the high
//              bits) with `NAMEWidth` and `NAMEHeight`; rgb565be swaps each value's bytes
//              and says so in a comment ("Pixels : rgb565be")
//   image2cpp  `// 'NAME', WxHpx` and the draw mode in a comment, then 1-bit rows (monob:
//              most significant bit first, 1 = white), pages (mono-pages) or rows least
//              significant bit first (monob-lsb, the order of drawXBitmap)
//   xbm        `#define NAME_width`, `NAME_height` and `NAME_bits[]`, 1 = black, LSB first
//   xpm        an array of strings: size line, one colour line a colour ("None" for
//              transparent pixels), one string a row
//   lvgl-v9    LVGL 9's lv_image_dsc_t as its converter writes it (WriteLvgl.h)
//   raw        `xxd -i` style bytes of any `--pixels` format with `NAME_len`, `NAME_width`,
//              `NAME_height` and `NAME_pixels[]`, the format's name as a string
//   lvgl-v8    `const lv_img_dsc_t NAME` and its `NAME_map[]` (WriteLvgl8.h)
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foreign.h"
#include "Reduce.h"
#include "WriteLvgl.h"
#include "WriteLvgl8.h"
#include "WritePixels.h"

namespace bq::foreign {

struct WriteOptions {
  Layout layout = Layout::Raw;
  std::string pixels;  // a name of the pixel format table the layout writes; "": its first
  Dither dither = Dither::None;
  // 0xRRGGBB: every pixel laid over this colour, the result opaque; none: see Prepare.
  std::optional<std::uint32_t> background;
  // 0xRRGGBB: pixels below half opacity take this colour, the others are opaque.
  std::optional<std::uint32_t> key;
  std::string name = "bild";  // the array's name, a C identifier
  // lvgl-v9: LvglRle or LvglLz4 compress the data; rows padded to multiples of `align` bytes.
  Compression compression = Compression::None;
  std::uint32_t align = 1;
};

// The layouts that can be written, in the order the help names them.
std::span<const Layout> WritableLayouts();

// The pixel format table's names a layout writes, its default first.
std::vector<std::string_view> LayoutPixelNames(Layout layout);

// The table's name for what the user gave as `--pixels` for the layout: the table's own
// names and the layouts' words for the same thing ("RGB565"); none when the layout does
// not write it.
std::optional<std::string_view> PixelsFor(Layout layout, std::string_view given);

enum class WriteRefusal : std::uint8_t {
  None,
  NoPixels,      // width or height 0
  TooLarge,      // more than kMaxDrawPixels
  Transparent,   // pixels below half opacity, a format without alpha and no background
  SideTooLarge,  // beyond what the layout's header holds: lvgl-v8 a side beyond 2047;
                 // lvgl-v9 width, height or bytes of a row beyond 65535, or the data beyond
                 // the bytes a reader takes of an array
};

struct WriteResult {
  WriteRefusal refusal = WriteRefusal::None;
  std::uint64_t transparent = 0;  // pixels below half opacity
  std::string pixels;             // the format written
  std::uint32_t mostSide = 0;     // SideTooLarge: the largest width and height the layout holds
};

// Writes picture after picture; its buffers are kept between them.
class ForeignWriter {
 public:
  // Brings the picture to the layout's format. Transparency: with a background every pixel
  // is laid over it; with a key, pixels below half opacity take the key and the rest are
  // opaque, as in the native encoder; without either, a format with alpha keeps it (an
  // indexed one in its palette; XPM: below half opacity is "None", the rest opaque), and a
  // format without alpha takes pixels of half opacity and more as opaque and refuses the
  // picture when any is below, as the native encoder does. XPM with a dither other than
  // none keeps at most 256 colours.
  WriteResult Prepare(const ArgbPixels& picture, const WriteOptions& options);

  // After a Prepare without refusal: the file's text, in blocks.
  void WriteText(const std::function<void(std::string_view)>& out) const;

  // After Prepare: each pixel as the reader shows the text.
  std::span<const std::uint32_t> Shown() const;

 private:
  void PrepareXpm();
  WriteResult PrepareLvglV9(const ArgbPixels& picture, WriteResult result);

  WriteOptions options_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  PixelFormat format_;
  std::vector<std::uint32_t> prepared_;  // after the background or the alpha rule
  PixelWriter pixels_;
  // XPM: the distinct colours (0 for transparent) and each pixel's index among them.
  std::vector<std::uint32_t> colours_;
  std::vector<std::uint32_t> indexes_;
  std::uint32_t charsPerPixel_ = 1;
  ColourReduction reduction_;
  Lvgl8Writer lvgl8_;
  LvglV9Writer lvgl_;
};

}  // namespace bq::foreign
