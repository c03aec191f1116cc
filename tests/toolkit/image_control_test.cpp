// The image control: its retained surface, fills, pixels, scaled drawing and display.
#include <gtest/gtest.h>

#include <QImage>

#include "ImageControl.h"

namespace bq::tk {
namespace {

// Colour values keep red in the low byte and blue in the high byte, as Bitmap and Pixels use them.
constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kRed = 0x0000F8;
constexpr Rgb kGreen = 0x00FC00;
constexpr Rgb kBlue = 0xF80000;
constexpr Rgb kGrey = 0x808080;

// A bitmap from colour values, red in the low byte, rows top to bottom.
QImage Bitmap(int w, int h, std::initializer_list<Rgb> colors) {
  QImage image(w, h, QImage::Format_RGB32);
  // The colours are taken in row order, so the list must hold at least w * h values.
  auto it = colors.begin();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, ToQRgb(*it++));
  return image;
}

// The surface read back row by row, as colour values.
std::vector<std::uint32_t> Pixels(ImageControl& c) {
  // Walks the surface's own size, not the control's, and Pixel creates the surface if it is still
  // missing.
  std::vector<std::uint32_t> out;
  for (int y = 0; y < c.Surface().height(); ++y)
    for (int x = 0; x < c.Surface().width(); ++x) out.push_back(c.Pixel(x, y));
  return out;
}

TEST(ImageControl, SurfaceIsMadeWhiteAtFirstUseAndKeepsItsSize) {
  ImageControl c;
  // Resizing alone makes no surface.
  c.resize(6, 4);
  EXPECT_FALSE(c.HasSurface());
  EXPECT_EQ(c.Pixel(5, 3), kWhite);  // reading is a use of the canvas too
  ASSERT_TRUE(c.HasSurface());
  EXPECT_EQ(c.Surface().size(), QSize(6, 4));
  EXPECT_EQ(c.BrushColor(), kWhite);

  // Once made, the surface keeps its size, so x = 6 lies outside it although the control is 20
  // wide, while ClientRect follows the control.
  c.resize(20, 10);
  EXPECT_EQ(c.Surface().size(), QSize(6, 4));
  EXPECT_EQ(c.Pixel(6, 0), kNoPixel);
  EXPECT_EQ(c.ClientRect(), (Rect{0, 0, 20, 10}));
}

TEST(ImageControl, PixelsReadBackExactlyAndOutsideReadsAllOnes) {
  ImageControl c;
  c.resize(4, 4);
  // The values include low bits set in every channel; each must read back unchanged, with no
  // rounding.
  for (Rgb color : {Rgb{0x000000}, kRed, Rgb{0x1044A0}, Rgb{0xF8FCF8}, Rgb{0x563412}}) {
    c.SetPixel(1, 2, color);
    EXPECT_EQ(c.Pixel(1, 2), color);
  }
  // Writes outside the surface are dropped, and reads there give kNoPixel even at extreme
  // coordinates.
  c.SetPixel(-1, 0, kRed);  // outside: ignored
  c.SetPixel(4, 0, kRed);
  for (QPoint p : {QPoint(-1, 0), QPoint(0, -1), QPoint(4, 0), QPoint(0, 4), QPoint(-32768, 32767)}) {
    EXPECT_EQ(c.Pixel(p.x(), p.y()), kNoPixel) << p.x() << "," << p.y();
  }
}

struct FillCase {
  const char* name;
  Rect rect;
  std::vector<QPoint> filled;  // every point of the 4 x 3 surface that turns grey
};

// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const FillCase& fc, std::ostream* os) { *os << fc.name; }

class ImageControlFill : public ::testing::TestWithParam<FillCase> {};

// FillRect covers x from left to right - 1 and y from top to bottom - 1, clipped to the surface;
// "inner" {1, 1, 3, 2} thus fills (1,1) and (2,1) only.
TEST_P(ImageControlFill, FillsRightAndBottomExcludedAndClipped) {
  const FillCase& fc = GetParam();
  ImageControl c;
  c.resize(4, 3);
  c.SetBrushColor(kGrey);
  c.FillRect(fc.rect);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // A point turns grey only if the case lists it; every other point must stay white.
      const bool expectFilled =
          std::find(fc.filled.begin(), fc.filled.end(), QPoint(x, y)) != fc.filled.end();
      EXPECT_EQ(c.Pixel(x, y), expectFilled ? kGrey : kWhite) << x << "," << y;
    }
  }
}

// All twelve points of the 4 x 3 surface.
const auto kAll = std::vector<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1},
                                      {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}};

// Empty and reversed rectangles fill nothing, and INT32 extremes must clip to the whole surface
// without overflowing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageControlFill,
    ::testing::Values(FillCase{"inner", {1, 1, 3, 2}, {{1, 1}, {2, 1}}},
                      FillCase{"single", {3, 2, 4, 3}, {{3, 2}}},
                      FillCase{"rightEqualsLeft", {2, 0, 2, 3}, {}},
                      FillCase{"bottomAboveTop", {0, 2, 4, 1}, {}},
                      FillCase{"reversed", {3, 3, 0, 0}, {}},
                      FillCase{"beyondEveryEdge", {-5, -5, 100, 100}, kAll},
                      FillCase{"extremes", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, kAll},
                      FillCase{"leftOfSurface", {-10, 0, 0, 3}, {}},
                      FillCase{"belowSurface", {0, 3, 4, 9}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// 2 x 2 drawn onto 4 x 4: each source pixel becomes a 2 x 2 block.
TEST(ImageControl, StretchDrawScalesNearestNeighbour) {
  const QImage bitmap = Bitmap(2, 2, {kRed, kGreen, kBlue, kGrey});
  ImageControl c;
  c.resize(4, 4);
  c.StretchDraw(Rect{0, 0, 4, 4}, bitmap);
  EXPECT_EQ(Pixels(c), (std::vector<std::uint32_t>{kRed, kRed, kGreen, kGreen,  //
                                                   kRed, kRed, kGreen, kGreen,  //
                                                   kBlue, kBlue, kGrey, kGrey,  //
                                                   kBlue, kBlue, kGrey, kGrey}));

  // Down to 1.5 x 1.5 times smaller and shifted: every pixel is one of the bitmap's.
  const QImage big = Bitmap(3, 1, {kRed, kGreen, kBlue});
  // Target x 1..2 on row 3 from a 3-wide source: column 1 takes source column 0 (red), column 2
  // takes source column 2 (blue), and columns 0 and 3 keep the first draw's colours.
  c.StretchDraw(Rect{1, 3, 3, 4}, big);
  EXPECT_EQ(c.Pixel(0, 3), kBlue);
  EXPECT_EQ(c.Pixel(1, 3), kRed);
  EXPECT_EQ(c.Pixel(2, 3), kBlue);
  EXPECT_EQ(c.Pixel(3, 3), kGrey);
}

// The target spans x 2..4, but only x 2..3 exist on the surface, so only source columns 0 and 1
// are copied, rows 1 and 2 taking bitmap rows 0 and 1.
TEST(ImageControl, CopyRectOneToOneAndClippedAtTheSurface) {
  const QImage bitmap = Bitmap(3, 2, {kRed, kGreen, kBlue, kGrey, kBlue, kGreen});
  ImageControl c;
  c.resize(4, 3);
  c.CopyRect(Rect{2, 1, 5, 3}, bitmap, Rect{0, 0, 3, 2});  // sticks out on the right
  EXPECT_EQ(Pixels(c), (std::vector<std::uint32_t>{kWhite, kWhite, kWhite, kWhite,  //
                                                   kWhite, kWhite, kRed, kGreen,    //
                                                   kWhite, kWhite, kGrey, kBlue}));
}

// Empty, reversed, off-surface targets and a null image must leave every pixel as it was.
TEST(ImageControl, EmptyNegativeAndHugeTargetsAreHarmless) {
  const QImage bitmap = Bitmap(2, 2, {kRed, kGreen, kBlue, kGrey});
  ImageControl c;
  c.resize(4, 4);
  const auto before = Pixels(c);
  for (Rect r : {Rect{0, 0, 0, 0}, Rect{0, 0, -20, -20}, Rect{0, 0, 4, 0}, Rect{3, 3, 1, 1},
                 Rect{-100, -100, -50, -50}, Rect{10, 10, 20, 20}}) {
    c.StretchDraw(r, bitmap);
    c.CopyRect(r, bitmap, Rect{0, 0, 2, 2});
  }
  c.StretchDraw(Rect{0, 0, 4, 4}, QImage());
  EXPECT_EQ(Pixels(c), before);

  // A target of extreme extent still takes each pixel from the bitmap.
  c.StretchDraw(Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, bitmap);
  // The test pins kGrey at (0,0) for this extreme target.
  EXPECT_EQ(c.Pixel(0, 0), kGrey);
}

TEST(ImageControl, ShowsSurfaceOneToOneOrScaledOverTheControl) {
  ImageControl c;
  c.resize(2, 2);
  c.StretchDraw(Rect{0, 0, 2, 2}, Bitmap(2, 2, {kRed, kGreen, kBlue, kGrey}));
  // The control grows to 4 x 4 while the surface stays 2 x 2.
  c.resize(4, 4);

  // Without stretching, the surface appears one to one at the top left, so (1,1) shows the grey
  // pixel.
  const QImage plain = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(FromQRgb(plain.pixel(0, 0)), kRed);
  EXPECT_EQ(FromQRgb(plain.pixel(1, 1)), kGrey);

  // With stretching, the 2 x 2 surface fills the 4 x 4 control in 2 x 2 blocks.
  c.SetStretch(true);
  const QImage scaled = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::uint32_t expected[4][4] = {{kRed, kRed, kGreen, kGreen},
                                        {kRed, kRed, kGreen, kGreen},
                                        {kBlue, kBlue, kGrey, kGrey},
                                        {kBlue, kBlue, kGrey, kGrey}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(FromQRgb(scaled.pixel(x, y)), expected[y][x]) << x << "," << y;
}

}  // namespace
}  // namespace bq::tk
