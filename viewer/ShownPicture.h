#pragma once
// The picture the window shows, whichever reader made it: what the status bar, the
// drawing, the palette strip, the mouse reports and the pixel list take from it.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "Convert.h"

namespace bq {

// What a picture tells of one of its pixels beyond the colour drawn there.
struct PixelDetail {
  Rgb color = 0;  // the picture's own colour, not what is drawn under or behind it
  QString extra;  // appended to the report: " Wert $F800 Alpha 128"
};

class ShownPicture {
 public:
  virtual ~ShownPicture() = default;

  // Width and height in pixels.
  virtual QPoint Size() const = 0;
  // How many distinct colours panel 1 reports.
  virtual std::int64_t ColorCount() const = 0;
  // Panel 2 after the load: what the reading found.
  virtual QString StatusText() const = 0;
  // The problems the warning sign reports: how many, and the first lines, at most `most`.
  virtual qsizetype ProblemCount() const = 0;
  virtual QStringList ProblemLines(qsizetype most) const = 0;

  // False when the picture is too large to draw; TooLargeText() then says so.
  virtual bool FitsDrawing() const = 0;
  virtual QString TooLargeText() const = 0;
  // Makes the bitmap the picture: reuses its memory when the size is the same, leaves it
  // null when there is nothing to draw. False when no memory was left for it.
  virtual bool Paint(QImage& bitmap) = 0;

  // The colour of cell `entry` of the palette strip; none for a cell the picture does not fill.
  virtual std::optional<Rgb> PaletteCell(std::size_t entry) const = 0;
  // " Palette[i]" for the first entry of colour c, " Palette: fehlt" when none has it.
  virtual QString PaletteEntryText(Rgb c) const = 0;
  // What the picture holds at pixel p beyond the drawn colour; none when the drawn colour
  // says it all.
  virtual std::optional<PixelDetail> DetailAt(QPoint p) const = 0;

  // Makes the pixel list, kept as it is until this picture's next listing; the row count.
  virtual std::int32_t List() = 0;
  // The text of a row of that listing; empty for a row it does not have.
  virtual QString ListRow(int index) const = 0;
};

}  // namespace bq
