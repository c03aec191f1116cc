#pragma once
// LVGL 8's image descriptor as its converter writes it: an array `NAME_map` of bytes and a
// `const lv_img_dsc_t NAME` that states the colour format, the width and the height.
//
//   LV_IMG_CF_TRUE_COLOR         one #if block per colour depth: 1 and 8 (RGB332), 16
//                                (RGB565 little-endian), 16 with LV_COLOR_16_SWAP (its
//                                bytes swapped) and 32 (B, G, R, 0xFF)
//   LV_IMG_CF_TRUE_COLOR_ALPHA   the same blocks, an alpha byte after each pixel's colour
//   LV_IMG_CF_INDEXED_nBIT       2^n palette entries B, G, R, A, then the indexes, most
//                                significant bits first, rows padded to whole bytes
//   LV_IMG_CF_ALPHA_nBIT         alpha levels packed the same way
//
// The reader takes the 16-bit block without swapped bytes, so the picture it shows is that
// block's; the other blocks hold the same picture at their own depth.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Reduce.h"
#include "TextBlocks.h"
#include "WritePixels.h"

namespace bq::foreign {

// The header's width and height are 11-bit fields.
inline constexpr std::uint32_t kLvgl8MostSide = 2047;

// The pixel format table's names lvgl-v8 writes, true colour first.
std::span<const std::string_view> Lvgl8PixelNames();

// The table's name for LVGL 8's own word ("CF_INDEXED_4BIT", "LV_IMG_CF_TRUE_COLOR_ALPHA",
// "ALPHA_2_BIT") or for ffmpeg's where it means the same ("rgb565le", "pal8"); none else.
std::optional<std::string_view> Lvgl8PixelsFor(std::string_view given);

// Writes picture after picture; its buffers are kept between them.
class Lvgl8Writer {
 public:
  // The picture, its transparency settled, in the format `pixels` (one of Lvgl8PixelNames).
  void Prepare(const ArgbPixels& picture, std::string_view pixels, Dither dither);
  // After Prepare: the file's text with the array called `name`.
  void WriteText(Text& text, std::string_view name) const;
  // After Prepare: each pixel as the reader shows the text.
  std::span<const std::uint32_t> Shown() const { return shown_; }

 private:
  void PrepareTrueColour(const ArgbPixels& picture, bool alpha, Dither dither);
  void PrepareIndexed(const ArgbPixels& picture, std::uint32_t bits, Dither dither);
  void PrepareAlphaOnly(const ArgbPixels& picture, std::uint32_t bits, Dither dither);
  void PackIndexes(std::span<const std::uint8_t> indexes, std::uint32_t bits);
  void WriteTrueColour(Text& text) const;
  void WritePacked(Text& text) const;

  std::string_view pixels_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool alpha_ = false;
  std::uint32_t bits_ = 0;  // indexed and alpha-only: bits a pixel
  // True colour: the blocks of depths 8, 16, 16 swapped and 32.
  PixelWriter depth8_;
  PixelWriter depth16_;
  std::vector<std::uint8_t> swapped16_;
  std::vector<std::uint8_t> depth32_;
  // Indexed and alpha-only: the palette (indexed only) and the packed rows.
  std::vector<std::uint32_t> palette_;
  std::vector<std::uint8_t> packed_;
  std::vector<std::uint32_t> shown_;
  ColourReduction reduction_;
};

}  // namespace bq::foreign
