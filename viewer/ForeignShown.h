#pragma once
// A picture written by another tool as the window shows it, handed over by its reading.
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "foreign/ReadForeign.h"
#include "ShownPicture.h"

namespace bq {

// What the window shows of a foreign picture: the result of the reading that made it,
// the palette strip's colours and the colour count. Its own, so that the window keeps
// showing it while the next reading runs elsewhere; its buffers keep their room.
class ForeignShown final : public ShownPicture {
 public:
  const foreign::ForeignResult& Result() const { return result_; }
  const foreign::DecodedPicture& Picture() const { return result_.picture; }
  bool Failed() const { return !result_.error.empty(); }

  // The palette strip: an indexed picture's palette, else the first 255 distinct colours
  // in pixel order; each $00RRGGBB.
  const std::vector<std::uint32_t>& StripColors() const { return strip_; }
  // The picture as PaintDecoded paints it, painted by the reading; null when there is no
  // picture or no memory for its bitmap.
  QImage Bitmap() const { return painted_ ? bitmap_ : QImage(); }

  QPoint Size() const override;
  std::int64_t ColorCount() const override { return colorCount_; }
  // The summary of what is shown, or the reader's message.
  QString StatusText() const override;
  qsizetype ProblemCount() const override { return static_cast<qsizetype>(result_.findings.size()); }
  // The check's first findings, one German line each: "Zeile 3: ...".
  QStringList ProblemLines(qsizetype most) const override;

  // The reader keeps every picture it decodes within what can be drawn.
  bool FitsDrawing() const override { return true; }
  QString TooLargeText() const override { return QString(); }
  // Shares the bitmap the reading painted; nothing is copied.
  bool Paint(QImage& bitmap) override;

  std::optional<Rgb> PaletteCell(std::size_t entry) const override;
  QString PaletteEntryText(Rgb c) const override;
  // The picture's own colour at p (not the checkerboard behind it), its stored value and
  // its alpha.
  std::optional<PixelDetail> DetailAt(QPoint p) const override;

  // The stored values are kept as listed, as the native listing is, until the next one.
  std::int32_t List() override;
  QString ListRow(int index) const override;

 private:
  friend class ForeignView;
  foreign::ForeignResult result_;
  QImage bitmap_;
  bool painted_ = false;
  std::vector<std::uint32_t> strip_;
  std::int64_t colorCount_ = 0;

  std::vector<std::uint32_t> listedValues_;
  std::uint32_t listedWidth_ = 0;
  std::uint32_t listedDigits_ = 4;
};

}  // namespace bq
