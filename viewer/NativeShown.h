#pragma once
// A picture of the native format as the window shows it: the one picture state the
// native reader fills, and what the reading and the pixel check found in it.
#include "Damage.h"
#include "PictureState.h"
#include "ShownPicture.h"

namespace bq {

class NativeShown final : public ShownPicture {
 public:
  explicit NativeShown(PictureState& picture) : picture_(picture) {}

  // Where the reader records what it meets in the file.
  DamageReport* Damage() { return &damage_; }
  // After a read that gave a picture: its status text for panel 2, and the pixel check.
  void Loaded(const QString& statusText);

  QPoint Size() const override { return QPoint(picture_.PicWidth, picture_.PicHeight); }
  std::int64_t ColorCount() const override { return picture_.ColorCount; }
  QString StatusText() const override { return status_; }
  qsizetype ProblemCount() const override;
  QStringList ProblemLines(qsizetype most) const override;

  bool FitsDrawing() const override { return bq::FitsDrawing(picture_); }
  QString TooLargeText() const override;
  bool Paint(QImage& bitmap) override;

  std::optional<Rgb> PaletteCell(std::size_t entry) const override;
  QString PaletteEntryText(Rgb c) const override;
  // The drawn colour is the picture's own: nothing to add.
  std::optional<PixelDetail> DetailAt(QPoint) const override { return std::nullopt; }

  std::int32_t List() override;
  QString ListRow(int index) const override;

 private:
  PictureState& picture_;
  DamageReport damage_;  // filled by every read and the pixel check after it
  QString status_;
};

}  // namespace bq
