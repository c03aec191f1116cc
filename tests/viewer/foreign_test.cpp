// Pictures written by other tools in the window: the controls that try another reading,
// the panels, the drawing over the checkerboard, the mouse reports and the list.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ForeignView.h"
#include "MouseInspection.h"
#include "StartUp.h"
#include "viewer_fixture.h"

namespace bq {
namespace {

// The bytes as `xxd -i` writes them: plainly no native picture.
std::string XxdArray(const char* name, const std::vector<std::uint8_t>& bytes) {
  std::string text = std::string("unsigned char ") + name + "[] = {\n";
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "0x%02x", bytes[i]);
    text += (i == 0 ? "  " : ", ") + std::string(hex);
  }
  return text + "\n};\nunsigned int " + name + "_len = " + std::to_string(bytes.size()) + ";\n";
}

std::vector<std::uint8_t> LittleWords(std::initializer_list<std::uint16_t> words) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint16_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return bytes;
}

// 4 x 2 in rgb565le: red green blue white / black red green blue.
const std::string kRaw565 =
    XxdArray("raw565", LittleWords({0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F}));

// 16 x 16 argb: the first row opaque red, 0:1 half-transparent blue, the rest transparent.
std::string Argb16() {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t px[4][4] = {{0xFF, 0xFF, 0, 0}, {0x80, 0, 0, 0xFF}, {0, 0, 0, 0}};
      const int kind = y == 0 ? 0 : (y == 1 && x == 0 ? 1 : 2);
      bytes.insert(bytes.end(), px[kind], px[kind] + 4);
    }
  }
  return XxdArray("argb16", bytes);
}

// Colours as the surface holds them, red in the low byte.
constexpr Rgb kRed = 0x0000F8;
constexpr Rgb kGreen = 0x00FC00;
constexpr Rgb kBlue = 0xF80000;
constexpr Rgb kWhite = 0xF8FCF8;  // $FFFF: the 5 and 6 bits shifted, as the native colours
constexpr Rgb kBlack = 0x000000;

// The widgets Tab visits from w on, n of them; an inner line edit stands for its spin box.
std::vector<QWidget*> TabStopsFrom(QWidget* w, std::size_t n) {
  std::vector<QWidget*> stops;
  for (QWidget* next = w; stops.size() < n; next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) == 0 || !next->isVisible() || next->focusProxy() != nullptr) continue;
    auto* spin = qobject_cast<QAbstractSpinBox*>(next->parentWidget());
    stops.push_back(spin != nullptr ? spin : next);
    if (next->nextInFocusChain() == w) break;
  }
  return stops;
}

// 5 x 3 as XPM writes it, and as GIMP's header writes it in RGB and indexed.
const std::string kXpm =
    "/* XPM */\nstatic const char *t5x3[] = {\n\"5 3 3 1 \",\n\"  c black\",\n\". c red\",\n\"X c blue\",\n"
    "\" .X .\",\n\"X. X.\",\n\"..XX \"\n};\n";
const std::string kGimpHeader =
    "static unsigned int width = 5;\nstatic unsigned int height = 3;\nstatic char *header_data =\n"
    "\t\"`Q!!!0]!!!$`````!!!!``]!!0```Q$`A)#!%D27`Y!!!)$`1!#!S'1S!1)$\";\n";
const std::string kGimpIndexed =
    "static unsigned int width = 5;\nstatic unsigned int height = 3;\n"
    "static unsigned char header_data_cmap[256][3] = {\n\t{  0,  0,  0},\n\t{255,  0,  0},\n\t{  0,  0,255}\n\t};\n"
    "static unsigned char header_data[] = {\n\t0,1,2,0,1,\n\t2,1,0,2,1,\n\t1,1,2,2,0\n\t};\n";

// A 5 x 3 GIF file (red, two blue pixels) as firmware keeps it: a string holding the file.
const std::string kGifFile =
    "const char logo_gif[] =\n"
    "  \"\\x47\\x49\\x46\\x38\\x39\\x61\\x05\\x00\\x03\\x00\\xf0\\x00\\x00\\xff\\x00\\x00\\x00\\x00\\xff\\x21\\xf9\"\n"
    "  \"\\x04\\x00\\x00\\x00\\x00\\x00\\x2c\\x00\\x00\\x00\\x00\\x05\\x00\\x03\\x00\\x00\\x02\\x04\\x84\\x1f\"\n"
    "  \"\\x87\\x50\\x00\\x3b\";\n";

class ForeignTest : public test::ExposedForm {
 protected:
  void LoadText(const std::string& text) {
    const test::TempFile& file = *files_.emplace_back(std::make_unique<test::TempFile>(text));
    LoadFile(file.path());
  }
  void Load565(const char* size = "4x2") {
    foreign::ReadOptions options;
    options.pixels = "rgb565le";
    ASSERT_TRUE(foreign::ParseSize(size, options.width, options.height));
    form.SetReadOptions(options);
    LoadText(kRaw565);
  }
  std::vector<Rgb> Row(int y, int n) {
    std::vector<Rgb> row;
    for (int x = 0; x < n; ++x) row.push_back(form.TheImage->Pixel(x, y));
    return row;
  }
  QString Panel(int i) const { return form.StaBar->PanelText(i); }
  void ZoomTo(QPoint corner) {
    form.TheImageMouseDown(Qt::LeftButton, Qt::LeftButton, {}, QPoint(1, 1));
    form.TheImageMouseMove(Qt::LeftButton, {}, corner);
    form.TheImageMouseUp(Qt::LeftButton, {}, {}, corner);
  }
};

TEST_F(ForeignTest, ControlsAreHiddenForNativeFilesAndShownForForeignOnes) {
  LoadText("{ 0,\n0,\n2,\n1,\n0xF800, 0x001F\n};\n");
  EXPECT_FALSE(form.ShowsForeign());
  EXPECT_FALSE(form.Foreign->isVisible());
  Load565();
  EXPECT_TRUE(form.ShowsForeign());
  EXPECT_TRUE(form.Foreign->isVisible());
  LoadText("{ 0,\n0,\n2,\n1,\n0xF800, 0x001F\n};\n");
  EXPECT_FALSE(form.Foreign->isVisible());
}

// 16-bit words of another tool whose first words are no native header (65535 x 65535 for
// 16 words): the window reads them as RGB565 and offers the format controls, unasked.
TEST_F(ForeignTest, WordsWhoseHeaderCannotBeNativeShowTheFormatControls) {
  LoadText("const uint16_t logo[16] = {\n0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,\n0xFFFF, 0xF800, 0xF800, 0xFFFF,\n"
           "0xFFFF, 0xF800, 0xF800, 0xFFFF,\n0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,\n};\n");
  ASSERT_TRUE(form.ShowsForeign());
  EXPECT_TRUE(form.Foreign->isVisible());
  EXPECT_EQ(form.Foreign->PixelFormat->currentText(), QStringLiteral("rgb565le"));
  EXPECT_TRUE(form.Foreign->PixelFormat->isEnabled());
  EXPECT_TRUE(form.Foreign->Width->isEnabled());
  EXPECT_TRUE(form.Foreign->SwapBytes->isEnabled());
}

// A width typed but not yet taken is taken when the controls are hidden for a native
// picture: it must not read the foreign picture that picture replaces anew.
TEST_F(ForeignTest, WidthTypedButNotTakenReadsNothingOnceANativePictureIsShown) {
  Load565();
  form.SetReadOptions(foreign::ReadOptions{});
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Foreign->Width->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Foreign->Width->hasFocus(); }, 5000));
  form.Foreign->Width->selectAll();
  QTest::keyClicks(form.Foreign->Width, "2");
  ASSERT_EQ(form.Foreign->Width->value(), 4);  // not yet taken

  LoadText("{ 0,\n0,\n2,\n1,\n0xF800, 0x001F\n};\n");
  EXPECT_FALSE(form.ShowsForeign());
  EXPECT_FALSE(form.Reading());
  EXPECT_EQ(form.ForeignPicture().Picture().width, 4u);  // not read again at width 2
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 1"));
}

TEST_F(ForeignTest, ControlsAreNamedForAssistiveTechnologyAndReachedByTab) {
  Load565();
  const struct {
    QWidget* widget;
    const char* name;
  } controls[] = {{form.Foreign->PixelFormat, "Pixelformat"},
                  {form.Foreign->Width, "Breite"},
                  {form.Foreign->SwapBytes, "Bytes tauschen"},
                  {form.Foreign->SwapRedBlue, "Rot/Blau tauschen"}};
  std::vector<QWidget*> expected{form.StretchCheck};
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->objectName(), QString::fromUtf8(c.name));
    EXPECT_EQ(c.widget->accessibleName(), QString::fromUtf8(c.name));
    expected.push_back(c.widget);
  }
  // The check boxes are read by their names; the combo box (its value on this platform)
  // and the spin box by their labels too.
  for (QWidget* check : {static_cast<QWidget*>(form.Foreign->SwapBytes), static_cast<QWidget*>(form.Foreign->SwapRedBlue)}) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(check)->text(QAccessible::Name), check->accessibleName());
  }
  expected.push_back(form.PxLiBo);
  EXPECT_EQ(TabStopsFrom(form.StretchCheck, expected.size()), expected);
  EXPECT_EQ(form.Foreign->PixelFormatLabel->buddy(), form.Foreign->PixelFormat);
  EXPECT_EQ(form.Foreign->WidthLabel->buddy(), form.Foreign->Width);
  // Beside "Bild Stretch", on the same row.
  EXPECT_GT(form.Foreign->geometry().left(), form.StretchCheck->geometry().right());
  EXPECT_LE(form.Foreign->geometry().right(), form.Panel1->width());
}

TEST_F(ForeignTest, PanelsAndPictureOfAGivenReading) {
  Load565();
  EXPECT_EQ(Panel(0), QStringLiteral("4 x 2"));
  EXPECT_EQ(Panel(1), QStringLiteral("5 Colors"));
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
  EXPECT_FALSE(form.StaBar->SignShown());
  EXPECT_EQ(Row(0, 4), (std::vector<Rgb>{kRed, kGreen, kBlue, kWhite}));
  EXPECT_EQ(Row(1, 4), (std::vector<Rgb>{kBlack, kRed, kGreen, kBlue}));
  EXPECT_EQ(form.TheImage->Pixel(4, 0), kActiveBorderColor);
  EXPECT_EQ(form.Foreign->PixelFormat->currentText(), QStringLiteral("rgb565le"));
  EXPECT_EQ(form.Foreign->Width->value(), 4);
  EXPECT_FALSE(form.Foreign->SwapBytes->isChecked());
  EXPECT_FALSE(form.Foreign->SwapRedBlue->isChecked());
  // The strip: the distinct colours in pixel order, then unused white cells.
  const std::vector<std::uint32_t> strip{0xF80000, 0x00FC00, 0x0000F8, 0xF8FCF8, 0x000000};
  EXPECT_EQ(form.ForeignPicture().StripColors(), strip);
}

TEST_F(ForeignTest, EachControlRedrawsAtOnceAndPanelTwoSaysWhatIsShown) {
  Load565();
  form.Foreign->SwapBytes->click();
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565be, 4 x 2 vorgegeben"));
  // $F800 read big-endian is $00F8: red 0, green 7, blue 24, each shifted to 8 bits.
  EXPECT_EQ(form.TheImage->Pixel(0, 0), 0xC01C00u);
  form.Foreign->SwapBytes->click();
  form.Foreign->SwapRedBlue->click();
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten bgr565le, 4 x 2 vorgegeben"));
  EXPECT_EQ(Row(0, 3), (std::vector<Rgb>{kBlue, kGreen, kRed}));
  form.Foreign->SwapRedBlue->click();
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("bgr565le"));
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten bgr565le, 4 x 2 vorgegeben"));
  EXPECT_EQ(Row(0, 3), (std::vector<Rgb>{kBlue, kGreen, kRed}));
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("rgb565le"));
  form.Foreign->Width->setValue(2);  // height follows from the data
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 4"));
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 2 x 4 vorgegeben"));
  EXPECT_EQ(Row(1, 2), (std::vector<Rgb>{kBlue, kWhite}));
  EXPECT_EQ(form.TheImage->Pixel(2, 0), kActiveBorderColor);  // nothing of the wider picture stays
}

TEST_F(ForeignTest, ControlsKeepTheZoom) {
  Load565();
  ZoomTo(QPoint(12, 6));  // three times
  ASSERT_EQ(form.ViewRect(), (tk::Rect{0, 0, 12, 6}));
  form.Foreign->SwapBytes->click();
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 12, 6}));
  EXPECT_EQ(form.TheImage->Pixel(2, 2), 0xC01C00u);
  form.Foreign->Width->setValue(2);
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 6, 12}));
  EXPECT_EQ(form.UrSize(), QPoint(2, 4));
}

TEST_F(ForeignTest, AlphaIsShownOverACheckerboardZoomedWithThePicture) {
  foreign::ReadOptions options;
  options.pixels = "argb";
  options.width = 16;
  options.height = 16;
  form.SetReadOptions(options);
  LoadText(Argb16());
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten argb, 16 x 16 vorgegeben"));
  const Rgb light = 0x999999;
  const Rgb dark = 0x666666;
  EXPECT_EQ(form.TheImage->Pixel(0, 0), 0x0000FFu);  // opaque red as stored
  const struct {
    int x, y;
    Rgb shown;
  } points[] = {{7, 2, light}, {8, 2, dark}, {15, 7, dark}, {8, 8, light}, {0, 8, dark}, {15, 15, light},
                // half blue over light grey: (255 * 128 + 153 * 127 + 127) / 255 each
                {0, 1, 0xCC4C4Cu}};
  for (const auto& p : points) EXPECT_EQ(form.TheImage->Pixel(p.x, p.y), p.shown) << p.x << "," << p.y;
  ZoomTo(QPoint(32, 32));  // the squares grow with the picture
  EXPECT_EQ(form.TheImage->Pixel(15, 4), light);
  EXPECT_EQ(form.TheImage->Pixel(16, 4), dark);
}

TEST_F(ForeignTest, ClickReportsColourStoredValueAndAlpha) {
  foreign::ReadOptions options;
  options.pixels = "argb";
  options.width = 16;
  form.SetReadOptions(options);
  LoadText(Argb16());
  form.TheImageMouseDown(Qt::LeftButton, Qt::LeftButton, {}, QPoint(0, 1));
  EXPECT_EQ(Panel(2), QStringLiteral("Pixel 0:1 = [$00FF0000]  R:0 G:0 B:255 Palette[1] Wert $800000FF Alpha 128"));
  form.TheImageMouseDown(Qt::LeftButton, Qt::LeftButton, {}, QPoint(300, 300));  // beside the picture
  EXPECT_FALSE(Panel(2).contains(QStringLiteral("Wert")));

  Load565();
  form.TheImageMouseDown(Qt::LeftButton, Qt::LeftButton, {}, QPoint(0, 0));
  EXPECT_EQ(Panel(2), QStringLiteral("Pixel 0:0 = [$000000F8]  R:248 G:0 B:0 Palette[0] Wert $F800"));
}

TEST_F(ForeignTest, ListShowsTheStoredValuesUntilTheNextListing) {
  Load565();
  form.PixListButton->click();
  ASSERT_EQ(form.PxLiBo->Count(), 8);
  EXPECT_EQ(form.PxLiBo->Item(0), QStringLiteral("0:0 = $F800"));
  EXPECT_EQ(form.PxLiBo->Item(7), QStringLiteral("3:1 = $001F"));
  form.Foreign->SwapBytes->click();  // the listing stays as it was made
  EXPECT_EQ(form.PxLiBo->Item(0), QStringLiteral("0:0 = $F800"));
  LoadText("{ 0,\n0,\n2,\n1,\n0xF800, 0x001F\n};\n");
  form.PixListButton->click();
  EXPECT_EQ(form.PxLiBo->Item(0), QStringLiteral("0:0 = 0"));
}

TEST_F(ForeignTest, FindingsShowTheSignAndAFailedReadingItsMessage) {
  Load565("4x3");
  EXPECT_EQ(form.StaBar->Sign()->text(), QStringLiteral("1 Problem"));
  EXPECT_EQ(form.StaBar->Sign()->toolTip(), QStringLiteral("Zeile 1: Pixeldaten zu kurz: es fehlen 8 Bytes"));
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 3 vorgegeben"));

  Load565("5000x5000");
  EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("Das Bild ist zu groß: 5000 x 5000 Pixel")));
  EXPECT_EQ(Panel(0), QStringLiteral("0 x 0"));
  form.PixListButton->click();
  EXPECT_EQ(form.PxLiBo->Count(), 0);  // nothing of the reading before
  form.TheImageMouseDown(Qt::LeftButton, Qt::LeftButton, {}, QPoint(0, 0));
  EXPECT_FALSE(Panel(2).contains(QStringLiteral("Wert")));
  EXPECT_TRUE(form.Foreign->isVisible());  // to try another reading
  form.Foreign->Width->setValue(4);
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
  EXPECT_EQ(Row(0, 4), (std::vector<Rgb>{kRed, kGreen, kBlue, kWhite}));
}

// An array the file does not have: its message, and the controls offer every format as for
// a file that states none, not the format of the file's other array.
TEST_F(ForeignTest, AnArrayTheFileDoesNotHaveIsSaidAndNoOtherIsOffered) {
  foreign::ReadOptions options;
  options.array = "other";
  form.SetReadOptions(options);
  LoadText(kXpm);
  EXPECT_EQ(Panel(2), QStringLiteral("Die Datei hat kein Bild im Array other"));
  EXPECT_EQ(Panel(0), QStringLiteral("0 x 0"));
  EXPECT_NE(form.Foreign->PixelFormat->currentText(), QStringLiteral("xpm"));
  EXPECT_TRUE(form.Foreign->PixelFormat->isEnabled());
}

TEST_F(ForeignTest, BreiteShowsAWidthBeyondSixteenBits) {
  foreign::ReadOptions options;
  options.pixels = "gray";
  options.width = 70000;
  form.SetReadOptions(options);
  LoadText("static const char wide[] = \"" + std::string(70000, 'a') + "\";\n");
  ASSERT_EQ(Panel(0), QStringLiteral("70000 x 1"));
  EXPECT_EQ(form.Foreign->Width->value(), 70000);
  form.Foreign->Width->setValue(form.Foreign->Width->maximum());  // as wide as a picture may be
  EXPECT_EQ(Panel(0), QStringLiteral("16777216 x 1"));
  EXPECT_EQ(form.StaBar->Sign()->toolTip(), QStringLiteral("Zeile 1: Pixeldaten zu kurz: es fehlen 16707216 Bytes"));
  form.Foreign->Width->setValue(1);  // as narrow as a picture may be: one pixel a row
  EXPECT_EQ(Panel(0), QStringLiteral("1 x 70000"));
  EXPECT_FALSE(form.StaBar->SignShown());
}

TEST_F(ForeignTest, ControlsOfferOnlyWhatAppliesToThePicturesLayout) {
  const struct {
    const char* name;
    const std::string& text;
    const char* format;
    bool otherFormats, width, swapBytes, swapRedBlue;
  } cases[] = {
      // Strings in a code of the layout's own: read only so.
      {"xpm", kXpm, "xpm", false, false, false, false},
      {"gimp header", kGimpHeader, "gimp-header", false, false, false, false},
      // A palette picture has no byte order, nor red and blue of its own.
      {"gimp indexed", kGimpIndexed, "pal8", true, true, false, false},
      {"raw rgb565le", kRaw565, "rgb565le", true, true, true, true},
      // A picture file: its decoder reads it, at the size it states.
      {"gif file", kGifFile, "gif", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foreign::ReadOptions options;
    if (c.text == kRaw565) {
      options.pixels = "rgb565le";
      options.width = 4;
    }
    form.SetReadOptions(options);
    LoadText(c.text);
    ASSERT_TRUE(form.ShowsForeign());
    const QString shown = Panel(2);
    EXPECT_EQ(form.Foreign->PixelFormat->currentText(), QString::fromUtf8(c.format));
    EXPECT_EQ(form.Foreign->PixelFormat->count() > 1, c.otherFormats);
    EXPECT_EQ(form.Foreign->PixelFormat->isEnabled(), c.otherFormats);
    EXPECT_EQ(form.Foreign->Width->isEnabled(), c.width);
    EXPECT_EQ(form.Foreign->SwapBytes->isEnabled(), c.swapBytes);
    EXPECT_EQ(form.Foreign->SwapRedBlue->isEnabled(), c.swapRedBlue);
    // What is not offered changes nothing when tried.
    if (!c.swapBytes) form.Foreign->SwapBytes->click();
    if (!c.swapRedBlue) form.Foreign->SwapRedBlue->click();
    EXPECT_EQ(Panel(2), shown);
    EXPECT_EQ(Panel(0), QStringLiteral("%1 x %2").arg(c.text == kRaw565 ? 4 : 5).arg(c.text == kRaw565 ? 2 : 3));
    if (c.text == kGifFile) {
      EXPECT_EQ(shown, QStringLiteral("Bilddatei, GIF, 5 x 3 angegeben"));
      EXPECT_EQ(Row(1, 5), (std::vector<Rgb>{0x0000FF, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF}));
    }
  }
}

TEST_F(ForeignTest, TheFormatListNamesTheDisplayFormats) {
  Load565();
  for (const char* name : {"monob", "monob-lsb", "mono-pages", "gray2", "gray2-lsb", "gray4", "gray4-lsb", "epd-bwr",
                           "epd-bwry", "epd-7color"}) {
    EXPECT_GE(form.Foreign->PixelFormat->findText(QString::fromUtf8(name)), 0) << name;
  }
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("epd-bwry"));
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten epd-bwry, 4 x 16 vorgegeben"));  // a byte a row
  EXPECT_FALSE(form.Foreign->SwapBytes->isEnabled());
  EXPECT_FALSE(form.Foreign->SwapRedBlue->isEnabled());
}

TEST_F(ForeignTest, SwapsFollowTheChosenFormatAndOneThatDoesNotApplyIsOff) {
  Load565();
  form.Foreign->SwapBytes->click();
  ASSERT_TRUE(form.Foreign->SwapBytes->isChecked());
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("gray"));
  EXPECT_FALSE(form.Foreign->SwapBytes->isEnabled());
  EXPECT_FALSE(form.Foreign->SwapBytes->isChecked());
  EXPECT_FALSE(form.Foreign->SwapRedBlue->isEnabled());
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten gray, 4 x 4 vorgegeben"));
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("rgb8"));
  EXPECT_FALSE(form.Foreign->SwapBytes->isEnabled());  // one byte a pixel
  EXPECT_TRUE(form.Foreign->SwapRedBlue->isEnabled());
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("argb"));
  EXPECT_TRUE(form.Foreign->SwapBytes->isEnabled());
}

TEST_F(ForeignTest, TheStatedFormatChosenAgainReadsThePictureAsItsFileStates) {
  LoadText(kGimpIndexed);
  const QString stated = Panel(2);
  const std::vector<Rgb> row = Row(0, 5);
  ASSERT_EQ(row[1], 0x0000FFu);  // red through the colour map
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("gray"));
  ASSERT_NE(Panel(2), stated);
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("pal8"));
  EXPECT_EQ(Panel(2), stated);
  EXPECT_EQ(Row(0, 5), row);
}

TEST_F(ForeignTest, AGuessIsShownAsGuessedAndCorrectedThroughTheControls) {
  form.SetReadOptions(foreign::ReadOptions{});
  LoadText(kRaw565);
  EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("Rohdaten, Format geraten: ")));
  EXPECT_EQ(form.Foreign->PixelFormat->currentText().toStdString(), form.ForeignPicture().Result().description.pixels);
  form.Foreign->PixelFormat->setCurrentText(QStringLiteral("rgb565le"));
  form.Foreign->Width->setValue(4);
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
  EXPECT_EQ(Row(1, 4), (std::vector<Rgb>{kBlack, kRed, kGreen, kBlue}));
}

// TFT words whose bytes a display that takes the high byte first needed swapped; the file
// does not say so. Panel 2 says the order was guessed.
TEST_F(ForeignTest, PanelTwoSaysAByteOrderWasGuessed) {
  std::string text = "const uint16_t gradWidth = 64;\nconst uint16_t gradHeight = 32;\nconst unsigned short grad[2048] = {";
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      const std::uint32_t value = (x / 2) << 11 | (y * 2) << 5 | (x + y) / 4;
      char word[16];
      std::snprintf(word, sizeof word, "0x%04x,", (value >> 8 | value << 8) & 0xFFFFu);
      text += word;
    }
  }
  form.SetReadOptions(foreign::ReadOptions{});
  LoadText(text + "};\n");
  EXPECT_EQ(Panel(2), QStringLiteral("16-Bit-Farbfeld, RGB565, Bytefolge geraten, 64 x 32 angegeben"));
  EXPECT_EQ(form.Foreign->PixelFormat->currentText(), QStringLiteral("rgb565be"));
  EXPECT_EQ(form.TheImage->Pixel(0, 0), 0x000000u);
}

TEST_F(ForeignTest, StartOptionsApplyToTheNamedFileAndItsReloadsOnly) {
  const test::TempFile& named = *files_.emplace_back(std::make_unique<test::TempFile>(kRaw565));
  const test::TempFile& other = *files_.emplace_back(std::make_unique<test::TempFile>(kRaw565));
  foreign::ReadOptions options;
  options.pixels = "rgb565le";
  options.width = 4;
  LoadAtStart(form, QByteArray::fromStdString(named.path()), options);
  QCoreApplication::processEvents();
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
  form.ReloadSourceFile();
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
  LoadFile(other.path());
  EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("Rohdaten, Format geraten: "))) << Panel(2).toStdString();
  LoadFile(named.path());
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
}

TEST_F(ForeignTest, ARewriteKeepsTheChosenReadingAndF5StartsAfresh) {
  Load565();
  form.Foreign->SwapBytes->click();
  ASSERT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565be, 4 x 2 vorgegeben"));
  QSignalSpy loads{&form, &TForm1::SourceLoaded};
  std::ofstream(files_.back()->path(), std::ios::binary | std::ios::trunc) << kRaw565;  // as a generator rewrites it
  ASSERT_TRUE(loads.wait(5000));
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565be, 4 x 2 vorgegeben"));
  EXPECT_TRUE(form.Foreign->SwapBytes->isChecked());
  EXPECT_EQ(form.TheImage->Pixel(0, 0), 0xC01C00u);

  form.ReloadSourceFile();
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
  EXPECT_FALSE(form.Foreign->SwapBytes->isChecked());
}

// Readings that take longer than the window waits: it goes on answering, says what it
// reads, and shows only the newest outcome.
class ForeignReadingTest : public ForeignTest {
 protected:
  ForeignReadingTest() { form.SetReadingWait(0); }
  void AwaitReading() {
    for (int i = 0; i < 60000 && form.Reading(); i += 5) QTest::qWait(5);
    ASSERT_FALSE(form.Reading());
  }
};

TEST_F(ForeignReadingTest, TheWindowSaysItReadsAndShowsThePictureWhenDone) {
  QSignalSpy loads{&form, &TForm1::SourceLoaded};
  Load565();
  if (form.Reading()) {
    EXPECT_EQ(Panel(2), QStringLiteral("Datei wird gelesen …"));
  }
  AwaitReading();
  ASSERT_EQ(loads.size(), 1);
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565le, 4 x 2 vorgegeben"));
  EXPECT_EQ(Row(0, 4), (std::vector<Rgb>{kRed, kGreen, kBlue, kWhite}));
  form.Foreign->SwapBytes->click();
  if (form.Reading()) {
    EXPECT_EQ(Panel(2), QStringLiteral("Bild wird neu gelesen …"));
    EXPECT_EQ(Row(0, 4), (std::vector<Rgb>{kRed, kGreen, kBlue, kWhite}));  // the last picture meanwhile
  }
  AwaitReading();
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten rgb565be, 4 x 2 vorgegeben"));
  EXPECT_EQ(form.TheImage->Pixel(0, 0), 0xC01C00u);
}

TEST_F(ForeignReadingTest, ANewerRequestSupersedesTheOneWaiting) {
  Load565();
  AwaitReading();
  // Quick changes: only the last one's outcome is shown, and it is the controls' state.
  form.Foreign->SwapBytes->click();
  form.Foreign->SwapRedBlue->click();
  form.Foreign->SwapBytes->click();
  form.Foreign->Width->setValue(2);
  AwaitReading();
  EXPECT_EQ(Panel(2), QStringLiteral("Rohdaten bgr565le, 2 x 4 vorgegeben"));
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 4"));
  // A file asked for while another is read: the last one asked for is shown.
  LoadText(kGimpIndexed);
  LoadText("{ 0,\n0,\n2,\n1,\n0xF800, 0x001F\n};\n");
  form.Foreign->SwapBytes->click();  // the controls of the picture being replaced ask nothing
  AwaitReading();
  EXPECT_FALSE(form.ShowsForeign());
  EXPECT_EQ(Panel(0), QStringLiteral("2 x 1"));
  EXPECT_EQ(form.windowTitle().toStdString(), files_.back()->path());
}

TEST_F(ForeignTest, NativeForcedReadsTheArrayAsTheNativeFormat) {
  foreign::ReadOptions options;
  options.native = true;
  form.SetReadOptions(options);
  LoadText(kRaw565);
  EXPECT_FALSE(form.ShowsForeign());
  EXPECT_FALSE(form.Foreign->isVisible());
}

TEST(ForeignView, StoredValueTextHasTheLayoutsDigits) {
  EXPECT_EQ(StoredValueText(0xF800, 4), QStringLiteral("$F800"));
  EXPECT_EQ(StoredValueText(0x1, 2), QStringLiteral("$01"));
  EXPECT_EQ(StoredValueText(0x800000FF, 8), QStringLiteral("$800000FF"));
  EXPECT_EQ(StoredValueText(0x1, 1), QStringLiteral("$1"));
}

}  // namespace
}  // namespace bq
