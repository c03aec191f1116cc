#pragma once
// A picture written by another tool, as the window shows it: the door its file comes in
// by, with the reader that decodes it (kept from load to load, with its buffers), and what
// the drawing, the palette strip and the mouse reports take from the decoded pixels.
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "ColorValue.h"
#include "ForeignShown.h"
#include "FrontDoor.h"
#include "foreign/ReadForeign.h"

namespace bq {

// The checkerboard behind pictures with alpha: squares of this many picture pixels in
// two greys, as picture editors show transparency.
inline constexpr int kCheckerSquare = 8;
inline constexpr std::uint32_t kCheckerLight = 0x999999;
inline constexpr std::uint32_t kCheckerDark = 0x666666;

// The colour shown for $AARRGGBB over the checkerboard at picture pixel (x, y), as
// $00RRGGBB.
std::uint32_t OverCheckerboard(std::uint32_t argb, std::uint32_t x, std::uint32_t y);

// Paints the picture into an RGB32 image of its size (reused when the size is the same),
// over the checkerboard where the picture has alpha. False when no memory is left for it.
bool PaintDecoded(const foreign::DecodedPicture& picture, QImage& out);

// "$F800": a stored value with as many hexadecimal digits as the layout gives it.
QString StoredValueText(std::uint32_t value, std::uint32_t digits);

// The reading of a file: the door it comes in by, with the file's bytes and the reader
// that decodes another tool's picture, all kept from load to load with their buffers.
class ForeignView {
 public:
  // Reads the file once and, when it is another tool's, decodes it. False when the file is
  // for the native reader: ReadNative then reads it.
  bool ReadFile(const std::string& path, const foreign::ReadOptions& options);
  // The native reading of the file last read, from the bytes taken (where none could be
  // taken, from the file, which says why it cannot be read).
  ReadOutcome ReadNative(PictureState& s, DamageReport* damage) const;
  // The picture of the last read again with other options.
  void Decode(const foreign::ReadOptions& options);

  const foreign::ForeignResult& Result() const { return door_.Reader().Result(); }
  // Hands the reading over to what the window shows: the pixels change places with the
  // shown ones (whose buffers the next decoding reuses), the rest is copied. Result() then
  // holds no pixels until the next ReadFile or Decode.
  void Show(ForeignShown& shown);

 private:
  void Summarise();
  void Paint();

  FrontDoor door_;
  QImage bitmap_;                        // the picture painted, kept for the next one
  bool painted_ = false;
  std::vector<std::uint32_t> strip_;
  std::vector<std::uint32_t> sorted_;    // scratch for counting colours
  std::int64_t colorCount_ = 0;
};

}  // namespace bq
