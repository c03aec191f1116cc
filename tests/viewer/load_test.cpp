// The load command and the drawing of picture and palette strip, seen on the surfaces
// of the two image controls.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "viewer_fixture.h"
#include "captured_messages.h"

namespace bq {
namespace {

constexpr Rgb kRed = 0x0000F8;    // colour word $001F
constexpr Rgb kGreen = 0x00FC00;  // $07E0
constexpr Rgb kBlue = 0xF80000;   // $F800
constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kBorder = kActiveBorderColor;

// 3 x 2 pixels, 4-bit codes, indexes up to 2, palette red, green, blue. The codes
// 1 2 0 1 and a run of two give the rows  green blue red / green green green.
constexpr const char* kCoded3x2 =
    "const unsigned short pic[] = { 0x0402,\n"
    "0x0000,\n"
    "3,\n"
    "2,\n"
    "// Palette\n"
    "3,\n"
    "0x001F,\n"
    "0x07E0,\n"
    "0xF800,\n"
    "// Palettenende\n"
    "0x1021, 0x0003,\n"
    "};\n";

// 2 x 2 plain colour words: blue red / red green. Three colours collected.
constexpr const char* kPlain2x2 =
    "{ 0,\n0,\n2,\n2,\n0xF800, 0x001F, 0x001F, 0x07E0\n};\n";

// The palette is not closed: the read stops at the first pixel line.
constexpr const char* kPaletteOpen =
    "{ 0x0402,\n0,\n4,\n1,\n// Palette\n2,\n0x001F,\n0x07E0,\n0x1021,\n};\n";

constexpr const char* kHuge = "{ 0,\n0,\n65535,\n65535,\n0x001F, 0x001F,\n};\n";

class LoadTest : public test::ShownForm {
 protected:
  Rgb At(int x, int y) { return form.TheImage->Pixel(x, y); }
  Rgb StripAt(int x, int y) { return form.PalImage->Pixel(x, y); }
};

TEST_F(LoadTest, LoadPublishesSizeColoursCaptionAndResetsZoom) {
  test::TempFile file(kCoded3x2);
  form.SetViewRect(tk::Rect{0, 0, 77, 77});
  LoadFile(file.path());
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("3 x 2"));
  EXPECT_EQ(form.StaBar->PanelText(1), QStringLiteral("2 Colors"));
  EXPECT_EQ(form.StaBar->PanelText(2), QStringLiteral("gelesene Zeilen: 12 Palette: 3 Einträge"));
  EXPECT_EQ(form.windowTitle(), QString::fromStdString(file.path()));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 3, 2}));
  EXPECT_EQ(form.UrSize(), QPoint(3, 2));
  EXPECT_EQ(form.BildFaktor(), 1.0f);
  EXPECT_TRUE(form.PixListButton->isEnabled());
  EXPECT_EQ(form.PicBitmap().size(), QSize(3, 2));
}

TEST_F(LoadTest, PictureStandsAtTopLeftWithFillsBesideAndBelow) {
  test::TempFile file(kCoded3x2);
  LoadFile(file.path());
  ASSERT_EQ(form.TheImage->Surface().size(), QSize(803, 524));
  const Rgb rows[2][3] = {{kGreen, kBlue, kRed}, {kGreen, kGreen, kGreen}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(x, y), rows[y][x]) << x << "," << y;
  for (QPoint p : {QPoint(3, 0), QPoint(3, 1), QPoint(0, 2), QPoint(3, 2), QPoint(4, 0),
                   QPoint(802, 523), QPoint(802, 0), QPoint(0, 523)}) {
    EXPECT_EQ(At(p.x(), p.y()), kBorder) << p.x() << "," << p.y();
  }
}

TEST_F(LoadTest, PaletteStripCellsAtTheFormsSize) {
  test::TempFile file(kCoded3x2);
  LoadFile(file.path());
  ASSERT_EQ(form.PalImage->Surface().size(), QSize(914, 68));
  struct Span {
    int from, to;
    Rgb color;
  };
  // The first row: entries 0 to 2 in their colours, from 3 on white (beyond the count).
  const Span firstRow[] = {{0, 16, kRed},      {17, 17, kSilver},   {18, 33, kGreen},
                           {34, 34, kSilver},  {35, 50, kBlue},     {51, 51, kSilver},
                           {52, 67, kWhite},   {884, 884, kSilver}, {885, 900, kWhite},
                           {901, 913, kSilver}};
  for (int y : {0, 16}) {
    for (const Span& s : firstRow)
      for (int x = s.from; x <= s.to; ++x) ASSERT_EQ(StripAt(x, y), s.color) << x << "," << y;
  }
  // Rows follow without a gap; entry 53 opens the second, 159 the fourth.
  for (int y : {17, 33, 51, 67}) {
    EXPECT_EQ(StripAt(0, y), kWhite) << y;
    EXPECT_EQ(StripAt(17, y), kSilver) << y;
    EXPECT_EQ(StripAt(901, y), kSilver) << y;
  }
}

TEST_F(LoadTest, StripOfANarrowWindowIsOnlySilver) {
  form.resize(160, 680);  // palette image 154 wide: cells of 2 pixels, two rows of 76
  form.resize(40, 680);   // but the surface is made at the first drawing: 34 wide, cw 0
  test::TempFile file(kPlain2x2);
  LoadFile(file.path());
  const QImage& strip = form.PalImage->Surface();
  ASSERT_EQ(strip.size(), QSize(34, 68));
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x) ASSERT_EQ(StripAt(x, y), kSilver) << x << "," << y;
}

TEST_F(LoadTest, CancelledDialogChangesNothing) {
  LoadFile(std::nullopt);
  EXPECT_FALSE(form.TheImage->HasSurface());
  EXPECT_FALSE(form.PixListButton->isEnabled());
  EXPECT_EQ(picture->Palette[0], (ColorEntry{0, 0, 0, 0}));

  test::TempFile file(kCoded3x2);
  LoadFile(file.path());
  const QImage picture0 = form.TheImage->Surface().copy();
  const QImage strip0 = form.PalImage->Surface().copy();
  const auto palette0 = picture->Palette;
  form.SetViewRect(tk::Rect{0, 0, 6, 4});

  LoadFile(std::nullopt);
  EXPECT_EQ(form.TheImage->Surface(), picture0);
  EXPECT_EQ(form.PalImage->Surface(), strip0);
  EXPECT_EQ(picture->Palette, palette0);
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("3 x 2"));
  EXPECT_EQ(form.windowTitle(), QString::fromStdString(file.path()));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 6, 4}));
}

TEST_F(LoadTest, StretchCheckTakesEffectAtTheNextDrawingOnly) {
  test::TempFile file(kPlain2x2);
  LoadFile(file.path());
  form.TheImage->SetPixel(0, 0, 0x123456);
  form.StretchCheck->setChecked(true);
  EXPECT_EQ(At(0, 0), 0x123456u);  // the toggle alone redraws nothing

  // Zoomed 1.5x, both ways scale nearest-neighbour: only the picture's own colours.
  form.SetViewRect(tk::Rect{0, 0, 3, 3});
  form.DrawPicture();
  const QImage stretched = form.TheImage->Surface().copy();
  form.StretchCheck->setChecked(false);
  form.DrawPicture();
  EXPECT_EQ(form.TheImage->Surface(), stretched);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_TRUE(At(x, y) == kRed || At(x, y) == kGreen || At(x, y) == kBlue) << x << "," << y;
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(2, 2), kGreen);
}

TEST_F(LoadTest, SmallerDrawingLeavesNoStaleColumnOrRow) {
  test::TempFile file(kPlain2x2);
  LoadFile(file.path());
  form.SetViewRect(tk::Rect{0, 0, 8, 8});
  form.DrawPicture();
  EXPECT_EQ(At(7, 7), kGreen);
  form.SetViewRect(tk::Rect{0, 0, 4, 4});
  form.DrawPicture();
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(At(4, i), kBorder) << i;
    EXPECT_EQ(At(i, 4), kBorder) << i;
  }
  form.SetViewRect(tk::Rect{0, 0, -20, -20});  // a drag above and left of the image
  form.DrawPicture();
  EXPECT_EQ(At(0, 0), kBorder);
}

TEST_F(LoadTest, DrawingBeforeAnyLoadIsWhite) {
  form.DrawPicture();
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(At(802, 523), kWhite);
  EXPECT_EQ(StripAt(0, 0), kWhite);
  EXPECT_EQ(StripAt(17, 0), kSilver);
  EXPECT_TRUE(form.PicBitmap().isNull());
}

TEST_F(LoadTest, UnclosedPaletteStillCompletesTheLoad) {
  test::TempFile file(kPaletteOpen);
  LoadFile(file.path());
  EXPECT_FALSE(form.StaBar->PanelText(2).startsWith(QStringLiteral("gelesene Zeilen")));
  EXPECT_FALSE(form.StaBar->PanelText(2).isEmpty());
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("4 x 1"));
  EXPECT_EQ(form.StaBar->PanelText(1), QStringLiteral("2 Colors"));
  EXPECT_EQ(form.windowTitle(), QString::fromStdString(file.path()));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 4, 1}));
  EXPECT_TRUE(form.PixListButton->isEnabled());
}

TEST_F(LoadTest, UnreadableFileIsReportedAndLeavesThePreviousPicturesValues) {
  test::TempFile good(kCoded3x2);
  LoadFile(good.path());
  const QString panel2 = form.StaBar->PanelText(2);
  const std::string missing = good.path() + ".fehlt";
  {
    test::CapturedMessages messages;
    LoadFile(missing);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QString::fromStdString(missing)))
        << messages.texts()[0].toStdString();
  }
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("3 x 2"));
  EXPECT_EQ(form.StaBar->PanelText(1), QStringLiteral("2 Colors"));
  EXPECT_EQ(form.StaBar->PanelText(2), panel2);
  EXPECT_EQ(form.windowTitle(), QString::fromStdString(good.path()));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 3, 2}));
  EXPECT_EQ(At(0, 0), kBorder);  // the picture area stays cleared
  EXPECT_EQ(picture->Palette[0], (ColorEntry{128, 128, 128, 0}));
}

TEST_F(LoadTest, TooLargePictureIsReportedAndTheNextLoadWorks) {
  test::TempFile huge(kHuge);
  {
    test::CapturedMessages messages;
    LoadFile(huge.path());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Bild zu groß zum Darstellen: 65535 x 65535")});
  }
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("65535 x 65535"));
  EXPECT_EQ(At(0, 0), kBorder);
  EXPECT_TRUE(form.PicBitmap().isNull());
  {
    // Later drawings go on without the picture and do not ask again.
    test::CapturedMessages messages;
    form.DrawPicture();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(At(0, 0), kBorder);
  }

  test::TempFile good(kPlain2x2);
  LoadFile(good.path());
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("2 x 2"));
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(1, 1), kGreen);
}

}  // namespace
}  // namespace bq
