// Mouse inspection of the picture area and the palette strip, and the zoom drag, driven
// by mouse events sent to the shown window as the window system would send them.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>
#include <QWindow>
#include <ostream>

#include "MouseInspection.h"
#include "viewer_fixture.h"
#include "captured_messages.h"

namespace bq {
namespace {

constexpr Color16 kGreen16 = 0x07E0;
constexpr Color16 kBlue16 = 0xF800;
constexpr Color16 kGrey16 = 0x4208;  // (64, 64, 64), at entries 2 and 7
constexpr Color16 kRed16 = 0x001F;   // (248, 0, 0), at entry 3

// 40 x 30, green everywhere but red at (10, 20) and the second grey at (12, 20).
CodedPicture InspectionPicture() {
  CodedPicture p;
  p.Width = 40;
  p.Height = 30;
  p.CodeBits = 4;
  p.ColorCount = 8;
  p.Palette = {kGreen16, kBlue16, kGrey16, kRed16, 0x0841, 0x1082, 0x18C3, kGrey16, 0xFFFF};
  p.Indexes.assign(40 * 30, 0);
  p.Indexes[20 * 40 + 10] = 3;
  p.Indexes[20 * 40 + 12] = 7;
  return p;
}

PlainPicture PlainOfSize(std::uint16_t w, std::uint16_t h) {
  return PlainPicture{0, w, h, std::vector<std::uint16_t>(std::size_t{w} * h, kBlue16)};
}

class MouseTest : public test::ExposedForm {
 protected:
  // Events go to the window, which hands them to the control under the mouse or to the
  // one that holds the mouse since a press.
  QPoint OnWindow(QWidget* control, QPoint p) { return control->mapTo(&form, p); }
  void Press(QWidget* control, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(form.windowHandle(), b, {}, OnWindow(control, p));
  }
  void Move(QWidget* control, QPoint p) { QTest::mouseMove(form.windowHandle(), OnWindow(control, p)); }
  void Release(QWidget* control, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(form.windowHandle(), b, {}, OnWindow(control, p));
  }
  void Drag(QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton) {
    Press(form.TheImage, from, b);
    Move(form.TheImage, to);
  }

  QString Panel2() const { return form.StaBar->PanelText(2); }
};

TEST_F(MouseTest, PressReportsPositionColourAndFirstPaletteEntry) {
  Load(InspectionPicture());
  struct Case {
    QPoint at;
    Qt::MouseButton button;
    const char* text;
    Rgb painted = 0;  // drawn on the control just before, when not 0
  };
  const Case cases[] = {
      {{10, 20}, Qt::LeftButton, "Pixel 10:20 = [$000000F8]  R:248 G:0 B:0 Palette[3]"},
      // read back from the control, whatever drew there
      {{5, 7}, Qt::RightButton, "Pixel 5:7 = [$00563412]  R:18 G:52 B:86 Palette: fehlt", 0x563412},
      {{12, 20}, Qt::MiddleButton, "Pixel 12:20 = [$00404040]  R:64 G:64 B:64 Palette[2]"},
      {{1, 1}, Qt::LeftButton, "Pixel 1:1 = [$0000FC00]  R:0 G:252 B:0 Palette[0]"},
  };
  for (const Case& c : cases) {
    if (c.painted != 0) form.TheImage->SetPixel(c.at.x(), c.at.y(), c.painted);
    Press(form.TheImage, c.at, c.button);
    EXPECT_EQ(Panel2(), QString::fromUtf8(c.text));
    EXPECT_EQ(form.MausRunter(), c.at);
    Release(form.TheImage, c.at, c.button);
    EXPECT_EQ(form.MausRunter(), QPoint(-1, c.at.y()));
  }
}

TEST_F(MouseTest, PressBeforeAnyLoadReportsTheWhiteSurface) {
  Press(form.TheImage, {100, 50});
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel 100:50 = [$00FFFFFF]  R:255 G:255 B:255 Palette: fehlt"));
  Release(form.TheImage, {100, 50});
}

TEST_F(MouseTest, PaletteStripPressReportsColourAndFirstEntry) {
  Load(InspectionPicture());
  struct Case {
    QPoint at;
    const char* text;
  };
  const Case cases[] = {
      {{60, 5}, " Palette[3] R:248 G:0 B:0"},         // cell 3
      {{17, 5}, " Palette: fehlt R:192 G:192 B:192"},  // silver between cells 0 and 1
      {{128, 5}, " Palette[2] R:64 G:64 B:64"},        // cell 7 holds entry 2's colour
  };
  for (const Case& c : cases) {
    Press(form.PalImage, c.at, Qt::RightButton);
    EXPECT_EQ(Panel2(), QString::fromUtf8(c.text));
    Release(form.PalImage, c.at, Qt::RightButton);
  }
  EXPECT_EQ(form.MausRunter().x(), -1);
}

// The lookup stops at the picture's own entries: what lies beyond them in the palette
// (here black, and the white of the unused cells) is not the picture's.
TEST_F(MouseTest, LookupCoversOnlyThePicturesOwnEntries) {
  Load(InspectionPicture());
  ASSERT_EQ(picture->PalCount, 9);
  picture->Palette[9] = ColorEntry{0, 0, 0, 0};
  picture->Palette[10] = ColorEntry{255, 255, 255, 0};
  form.TheImage->SetPixel(30, 25, 0x000000);
  Press(form.TheImage, {30, 25});
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel 30:25 = [$00000000]  R:0 G:0 B:0 Palette: fehlt"));
  Release(form.TheImage, {30, 25});
  Press(form.PalImage, {9 * 17 + 5, 5});  // cell 9, white as beyond the count
  EXPECT_EQ(Panel2(), QStringLiteral(" Palette: fehlt R:255 G:255 B:255"));
  Release(form.PalImage, {9 * 17 + 5, 5});
}

struct ZoomCase {
  std::uint16_t w, h;
  QPoint to;
  const char* text;
  std::int32_t right, bottom;
  float factor;
  friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.text; }
};

class ZoomStepTest : public MouseTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomStepTest, FactorViewRectAndText) {
  const ZoomCase& c = GetParam();
  Load(PlainOfSize(c.w, c.h));
  Drag({1, 1}, c.to);
  EXPECT_EQ(Panel2(), QString::fromUtf8(c.text));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, c.right, c.bottom}));
  EXPECT_EQ(form.BildFaktor(), c.factor);
  Release(form.TheImage, c.to);
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, c.right, c.bottom}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ZoomStepTest,
    ::testing::Values(ZoomCase{100, 100, {150, 100}, "Pixel 150:100, Size: 1.5", 150, 150, 1.5f},
                      // 50 x 1.25 = 62.5 goes to the even 62
                      ZoomCase{100, 50, {125, 10}, "Pixel 125:10, Size: 1.3", 125, 62, 1.25f},
                      ZoomCase{100, 100, {-50, -20}, "Pixel -50:-20, Size: -0.2", -20, -20, -0.2f},
                      // 127 x 0.5 = 63.5 goes to 64, 5 x -0.5 = -2.5 to -2
                      ZoomCase{2, 127, {1, 0}, "Pixel 1:0, Size: 0.5", 1, 64, 0.5f},
                      ZoomCase{4, 5, {-2, -10}, "Pixel -2:-10, Size: -0.5", -2, -2, -0.5f}));

TEST_F(MouseTest, ZoomDrawsThePictureIntoTheNewRect) {
  Load(PlainOfSize(100, 100));
  Drag({50, 50}, {150, 100});
  EXPECT_EQ(form.TheImage->Pixel(149, 149), 0xF80000u);
  EXPECT_EQ(form.TheImage->Pixel(150, 10), kActiveBorderColor);
  // Back at the press point the factor follows the position, not the press.
  Move(form.TheImage, {50, 50});
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel 50:50, Size: 0.5"));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 50, 50}));
  EXPECT_EQ(form.TheImage->Pixel(49, 49), 0xF80000u);
  EXPECT_EQ(form.TheImage->Pixel(60, 60), kActiveBorderColor);
  Release(form.TheImage, {50, 50});
}

// After a left press the control gets every move and the release, wherever the mouse goes.
TEST_F(MouseTest, LeftPressKeepsTheMouseOutsideTheControl) {
  Load(PlainOfSize(100, 100));
  Drag({50, 50}, {-300, -200});
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel -300:-200, Size: -2.0"));
  Move(form.TheImage, {3000, 1000});
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel 3000:1000, Size: 30.0"));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 3000, 3000}));
  Release(form.TheImage, {-5, 2000});
  EXPECT_EQ(form.MausRunter().x(), -1);
}

TEST_F(MouseTest, DragsThatDoNotZoom) {
  Load(PlainOfSize(100, 100));
  struct Case {
    QPoint from;
    Qt::MouseButton button;
  };
  // A press in column 0 or row 0 leaves the drag unarmed; a right drag reports but never zooms.
  for (const Case& c : {Case{{0, 10}, Qt::LeftButton}, Case{{10, 0}, Qt::LeftButton},
                        Case{{5, 5}, Qt::RightButton}}) {
    Drag(c.from, {150, 100}, c.button);
    EXPECT_EQ(Panel2(), QStringLiteral("Pixel %1:%2 = [$00F80000]  R:0 G:0 B:248 Palette[0]")
                            .arg(c.from.x())
                            .arg(c.from.y()));
    EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 100, 100}));
    EXPECT_EQ(form.BildFaktor(), 1.0f);
    Release(form.TheImage, {150, 100}, c.button);
  }
  // Moving without a button after a press changes nothing either.
  Press(form.TheImage, {5, 5});
  Release(form.TheImage, {5, 5});
  Move(form.TheImage, {150, 100});
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 100, 100}));
}

TEST_F(MouseTest, ReleaseWithoutMovementRedraws) {
  Load(PlainOfSize(100, 100));
  Press(form.TheImage, {3, 3});
  form.TheImage->SetPixel(3, 3, 0x123456);
  Release(form.TheImage, {3, 3});
  EXPECT_EQ(form.TheImage->Pixel(3, 3), 0xF80000u);
  EXPECT_EQ(form.MausRunter(), QPoint(-1, 3));
}

// Without a reference size a zoom step does nothing: no message, no change.
TEST_F(MouseTest, ZoomWithoutReferenceSizeDoesNothing) {
  test::CapturedMessages messages;
  Drag({10, 10}, {150, 100});
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 0, 0}));
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel 10:10 = [$00FFFFFF]  R:255 G:255 B:255 Palette: fehlt"));
  Release(form.TheImage, {150, 100});

  test::TempFile zeroWide("{ 0,\n0,\n0,\n5,\n};\n");
  LoadFile(zeroWide.path());
  ASSERT_EQ(form.UrSize(), QPoint(0, 5));
  Drag({10, 10}, {150, 100});
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 0, 5}));
  EXPECT_EQ(form.BildFaktor(), 1.0f);
  EXPECT_TRUE(Panel2().startsWith(QStringLiteral("Pixel 10:10 = ")));
  Release(form.TheImage, {150, 100});
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// Once the window has grown, the control shows its surface scaled: every position is
// taken to the surface point shown under the mouse.
TEST_F(MouseTest, ScaledControlReportsThePointUnderTheMouse) {
  Load(InspectionPicture());
  form.resize(2 * 803 + 117, 2 * 524 + 156);
  ASSERT_TRUE(form.TheImage->Stretch());
  ASSERT_EQ(form.TheImage->size(), QSize(2 * 803, 2 * 524));
  Press(form.TheImage, {21, 41});
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel 10:20 = [$000000F8]  R:248 G:0 B:0 Palette[3]"));
  EXPECT_EQ(form.MausRunter(), QPoint(10, 20));
  Move(form.TheImage, {81, 61});  // the surface's (40, 30): the picture's own size
  EXPECT_EQ(Panel2(), QStringLiteral("Pixel 40:30, Size: 1.0"));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 40, 30}));
  Release(form.TheImage, {81, 61});
  // The release drew the strip at the control's new width onto the old surface: cell 3
  // now stands from 3 cw + 1 on. The control's point over the middle of its column 3 cw + cw / 2:
  const int cw = form.PalImage->width() / 52;
  const QPoint cell3((2 * (3 * cw + cw / 2) + 1) * form.PalImage->width() / (2 * 914), 5);
  Press(form.PalImage, cell3, Qt::RightButton);
  EXPECT_EQ(Panel2(), QStringLiteral(" Palette[3] R:248 G:0 B:0"));
  Release(form.PalImage, cell3, Qt::RightButton);
}

// The mapping agrees with the painting at any scale: every point shown is the point mapped.
TEST_F(MouseTest, SurfacePointIsThePointShown) {
  tk::ImageControl& image = *form.TheImage;
  const QSize surface = image.Surface().size();
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x)
      image.SetPixel(x, y, static_cast<Rgb>(x) | static_cast<Rgb>(y) << 12);
  EXPECT_EQ(image.SurfacePoint({-7, 900}), QPoint(-7, 900));  // unscaled: as it is
  for (QSize area : {QSize(1203, 701), QSize(500, 333)}) {
    form.resize(area.width() + 117, area.height() + 156);
    ASSERT_EQ(image.size(), area);
    const QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), area);
    int wrong = 0;
    for (int y = 0; y < area.height(); ++y) {
      for (int x = 0; x < area.width(); ++x) {
        const QPoint p = image.SurfacePoint({x, y});
        if (tk::FromQRgb(shown.pixel(x, y)) != image.Pixel(p.x(), p.y()) && wrong++ < 5)
          ADD_FAILURE() << area.width() << "x" << area.height() << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(FactorText, OneDecimalOfTheExactValueHalfAwayFromZero) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    float f;
    const char* text;
  } cases[] = {{1.5f, "1.5"},   {1.25f, "1.3"},    {0.75f, "0.8"},  {1.125f, "1.1"},
               {0.06f, "0.1"},  {-0.2f, "-0.2"},   {-0.04f, "-0.0"}, {0.0f, "0.0"},
               {0.35f, "0.3"},  {-1.25f, "-1.3"},  {30.0f, "30.0"}, {12.95f, "12.9"},
               {655.35f, "655.3"}};  // these three lie just below their halves
  for (const auto& c : cases) EXPECT_EQ(FactorText(c.f), QString::fromLatin1(c.text)) << c.f;
  QLocale::setDefault(QLocale::c());
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  const struct {
    double x;
    std::int32_t r;
  } cases[] = {{62.5, 62}, {63.5, 64}, {-2.5, -2}, {-3.5, -4}, {62.5000001, 63}, {0.5, 0},
               {-0.4, 0},  {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

}  // namespace
}  // namespace bq
