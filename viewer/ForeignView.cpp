/*
 * Turns a decoded foreign picture into what the window draws and reports. OverCheckerboard and
 * PaintDecoded blend ARGB pixels onto an opaque RGB32 bitmap, and StoredValueText formats stored
 * values. ForeignView wraps a FrontDoor: ReadFile (for a foreign file) and Decode both run
 * Summarise and then Paint on Result(). Show then passes the result to a ForeignShown, swapping
 * bitmaps so each side's buffer is reused.
 */
#include "ForeignView.h"

#include <algorithm>
#include <array>
#include <utility>

namespace bq {

namespace {

constexpr std::size_t kStripColors = 255;

std::uint32_t Blend(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
  // Integer blend; adding 127 before dividing by 255 rounds to nearest. Example: over 255, under
  // 153, alpha 128 gives (32640 + 19431 + 127) / 255 = 204.
  return (over * alpha + under * (255u - alpha) + 127u) / 255u;
}

}  // namespace

std::uint32_t OverCheckerboard(std::uint32_t argb, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t alpha = argb >> 24;
  // A fully opaque pixel is returned as it is, with only its alpha byte cleared.
  if (alpha == 255) return argb & 0xFFFFFFu;
  // Squares are kCheckerSquare pixels wide: (0, 0) falls on a light square and (8, 0) on a dark
  // one.
  const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
  // The low byte serves as the grey level for all three channels.
  const std::uint32_t grey = (light ? kCheckerLight : kCheckerDark) & 0xFFu;
  std::uint32_t shown = 0;
  for (const std::uint32_t shift : {0u, 8u, 16u}) shown |= Blend(argb >> shift & 0xFFu, grey, alpha) << shift;
  return shown;
}

bool PaintDecoded(const foreign::DecodedPicture& picture, QImage& out) {
  const int w = static_cast<int>(picture.width);
  const int h = static_cast<int>(picture.height);
  // Returns false without touching out unless there is exactly one ARGB value per pixel.
  if (picture.argb.size() != std::size_t{picture.width} * picture.height) return false;
  // Allocates only when the size or format differs; otherwise the previous bitmap's memory is
  // overwritten.
  if (out.width() != w || out.height() != h || out.format() != QImage::Format_RGB32) {
    out = QImage(w, h, QImage::Format_RGB32);
    // A null image here means the allocation failed.
    if (out.isNull()) return false;
  }
  const std::uint32_t* in = picture.argb.data();
  for (int y = 0; y < h; ++y, in += w) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    if (!picture.hasAlpha) {
      // Without alpha, the stored alpha byte is ignored and the pixel is shown opaque.
      for (int x = 0; x < w; ++x) line[x] = in[x] | 0xFF000000u;
      continue;
    }
    for (int x = 0; x < w; ++x) {
      line[x] = OverCheckerboard(in[x], static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) | 0xFF000000u;
    }
  }
  return true;
}

QString StoredValueText(std::uint32_t value, std::uint32_t digits) {
  // Digits are clamped to between 1 and 8 and padded with zeros: value 0x1F with 4 digits gives
  // "$001F", and 0 digits acts as 1.
  return QStringLiteral("$%1").arg(value, static_cast<int>(std::clamp<std::uint32_t>(digits, 1, 8)), 16, QLatin1Char('0')).toUpper();
}

bool ForeignView::ReadFile(const std::string& path, const foreign::ReadOptions& options) {
  // A native file returns here, leaving the strip, colour count and bitmap as the last foreign
  // reading left them.
  if (door_.OpenFile(path, options) != Entry::Foreign) return false;
  Summarise();
  Paint();
  return true;
}

ReadOutcome ForeignView::ReadNative(PictureState& s, DamageReport* damage) const { return door_.ReadNative(s, damage); }

void ForeignView::Decode(const foreign::ReadOptions& options) {
  door_.Reader().Decode(options);
  Summarise();
  Paint();
}

void ForeignView::Show(ForeignShown& shown) {
  door_.Reader().HandOver(shown.result_);
  // The bitmap the window showed comes back here, so the next Paint can reuse its memory.
  std::swap(shown.bitmap_, bitmap_);
  // Cleared so the view does not claim the bitmap it just received from the window.
  shown.painted_ = std::exchange(painted_, false);
  shown.strip_ = strip_;
  shown.colorCount_ = colorCount_;
}

// The bitmap the window draws, painted here rather than on the window's thread.
void ForeignView::Paint() {
  const foreign::ForeignResult& r = Result();
  // A failed or zero-width result is not painted, and PaintDecoded is not called for it.
  painted_ = r.error.empty() && r.picture.width != 0 && PaintDecoded(r.picture, bitmap_);
}

// The strip's colours and the colour count, once per decoding.
void ForeignView::Summarise() {
  strip_.clear();
  colorCount_ = 0;
  // A failed reading leaves the strip empty and the colour count at 0.
  if (!Result().error.empty()) return;
  const std::vector<std::uint32_t>& argb = Result().picture.argb;
  const std::vector<std::uint32_t>& palette = Result().description.palette;
  if (!palette.empty()) {
    // Up to 256 palette entries are taken, with their alpha byte dropped.
    for (std::size_t i = 0; i < palette.size() && i < kStripColors + 1; ++i) strip_.push_back(palette[i] & 0xFFFFFFu);
  } else {
    // Which colours the strip holds, in an open-addressed table of 1024 slots: at most 255
    // are ever stored, so a probe always ends at the colour or an empty slot.
    constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    constexpr std::uint32_t kSlots = 1024;
    std::array<std::uint32_t, kSlots> seen;
    seen.fill(kEmpty);
    for (const std::uint32_t c : argb) {
      if (strip_.size() == kStripColors) break;
      const std::uint32_t rgb = c & 0xFFFFFFu;
      // A multiplicative hash: the top 10 bits of the wrapped 32-bit product give a slot from 0 to
      // 1023.
      std::uint32_t slot = (rgb * 2654435761u) >> 22;
      while (seen[slot] != kEmpty && seen[slot] != rgb) slot = (slot + 1) % kSlots;
      // A colour already in the strip is skipped, so the strip keeps first appearances in pixel
      // order.
      if (seen[slot] == rgb) continue;
      seen[slot] = rgb;
      strip_.push_back(rgb);
    }
  }
  // Counts distinct full ARGB values, alpha included, by sorting a copy and counting the unique
  // run; sorted_ keeps its capacity for the next count.
  sorted_.assign(argb.begin(), argb.end());
  std::sort(sorted_.begin(), sorted_.end());
  colorCount_ = std::unique(sorted_.begin(), sorted_.end()) - sorted_.begin();
}

}  // namespace bq
