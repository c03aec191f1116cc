// The main window as it opens: controls, texts, geometry, tab order, resizing.
#include <gtest/gtest.h>

#include <memory>

#include "TForm1.h"

namespace bq {
namespace {

// The picture is declared before the form, so it already exists when the form is built from it and
// is destroyed only after the form.
class FormTest : public ::testing::Test {
 protected:
  std::unique_ptr<PictureState> picture = std::make_unique<PictureState>();
  TForm1 form{*picture};
};

// Hidden widgets take a new size only when shown; the window is shown as the program shows it.
class ShownFormTest : public FormTest {
 protected:
  ShownFormTest() { form.show(); }
};

// One expected widget: its object name, its parent's object name and its geometry in the parent's
// coordinates.
struct Placement {
  const char* name;
  const char* parent;
  QRect geometry;
};

TEST_F(ShownFormTest, ControlsStandWhereTheyAreDesigned) {
  EXPECT_EQ(form.size(), QSize(920, 680));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Bild aus C-Quelle darstellen"));
  EXPECT_EQ(form.font().pixelSize(), 12);
  const Placement placements[] = {
      {"TheImage", "Form1", {0, 0, 803, 524}},      {"GroupBox1", "Form1", {803, 0, 117, 524}},
      {"PxLiBo", "GroupBox1", {2, 15, 113, 507}},   {"Panel1", "Form1", {0, 524, 920, 126}},
      {"PalBox", "Panel1", {1, 1, 918, 85}},        {"PalImage", "PalBox", {2, 15, 914, 68}},
      {"LadeButton", "Panel1", {7, 93, 91, 26}},    {"PixListButton", "Panel1", {111, 93, 91, 26}},
      {"StretchCheck", "Panel1", {228, 98, 85, 20}}, {"StaBar", "Form1", {0, 650, 920, 30}},
  };
  // Each widget is looked up by object name; ASSERT_NE ends the test at a missing one before it is
  // dereferenced.
  for (const Placement& p : placements) {
    const auto* w = form.findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(w, nullptr) << p.name;
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(p.parent)) << p.name;
    EXPECT_EQ(w->geometry(), p.geometry) << p.name;
  }
  // The three panel widths add up to 920, the full window width.
  EXPECT_EQ(form.StaBar->Panel(0)->width(), 80);
  EXPECT_EQ(form.StaBar->Panel(1)->width(), 80);
  EXPECT_EQ(form.StaBar->Panel(2)->width(), 760);
}

TEST_F(FormTest, CaptionsAndStateAtStart) {
  EXPECT_EQ(form.LadeButton->text(), QStringLiteral("C Quelle laden"));
  EXPECT_EQ(form.PixListButton->text(), QStringLiteral("Pixels auflisten"));
  EXPECT_EQ(form.StretchCheck->text(), QStringLiteral("Bild Stretch"));
  EXPECT_EQ(form.PalBox->title(), QStringLiteral("Paletten- bzw. Farb-Einträge"));
  EXPECT_EQ(form.GroupBox1->title(), QStringLiteral("Pixels (X,Y)"));
  EXPECT_TRUE(form.LadeButton->isEnabled());
  EXPECT_FALSE(form.PixListButton->isEnabled());
  EXPECT_FALSE(form.StretchCheck->isChecked());
  EXPECT_EQ(form.PxLiBo->Count(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form.StaBar->PanelText(i), QString()) << i;
  EXPECT_EQ(form.MausRunter(), QPoint(-1, 0));
  EXPECT_EQ(form.UrSize(), QPoint(0, 0));
  EXPECT_EQ(form.ViewRect(), (tk::Rect{0, 0, 0, 0}));
  EXPECT_FALSE(form.TheImage->HasSurface());
  EXPECT_FALSE(form.PalImage->HasSurface());
}

// The widgets that Tab visits, in order, from w on once round the chain.
std::vector<QWidget*> TabStops(QWidget* w) {
  // The widget w itself is checked first, and the loop ends when the focus chain comes back round
  // to w.
  std::vector<QWidget*> stops;
  QWidget* next = w;
  do {
    // isVisibleTo the window rather than isVisible, so the stops can be read while the window is
    // not yet shown. A widget with a focus proxy is skipped because its proxy takes the stop.
    if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisibleTo(w->window()) &&
        next->focusProxy() == nullptr)
      stops.push_back(next);
    next = next->nextInFocusChain();
  } while (next != w);
  return stops;
}

TEST_F(FormTest, TabOrderRunsThroughButtonsCheckAndList) {
  EXPECT_EQ(TabStops(form.LadeButton), (std::vector<QWidget*>{form.LadeButton, form.PixListButton,
                                                               form.StretchCheck, form.PxLiBo}));
  // The picture takes no focus, so Tab never lands on it.
  EXPECT_EQ(form.TheImage->focusPolicy(), Qt::NoFocus);
}

TEST_F(FormTest, ResizingKeepsPanelsAndSwitchesImagesToStretch) {
  EXPECT_FALSE(form.TheImage->Stretch());
  form.resize(1200, 800);
  form.show();  // delivers the resize
  // The 280 extra pixels of width and 120 of height go to the picture. For example, 1200 - 117 for
  // the group box = 1083, and 800 - 126 for the panel - 30 for the status bar = 644.
  EXPECT_EQ(form.TheImage->geometry(), QRect(0, 0, 1083, 644));
  EXPECT_EQ(form.GroupBox1->geometry(), QRect(1083, 0, 117, 644));
  EXPECT_EQ(form.PxLiBo->geometry(), QRect(2, 15, 113, 627));
  EXPECT_EQ(form.Panel1->geometry(), QRect(0, 644, 1200, 126));
  EXPECT_EQ(form.PalImage->geometry(), QRect(2, 15, 1194, 68));
  // The buttons keep their place inside the panel, while the panel itself moves down to 644.
  EXPECT_EQ(form.LadeButton->geometry(), QRect(7, 93, 91, 26));
  EXPECT_EQ(form.StaBar->geometry(), QRect(0, 770, 1200, 30));
  EXPECT_TRUE(form.TheImage->Stretch());
  EXPECT_TRUE(form.PalImage->Stretch());

  // 60 is narrower than the 117-wide group box, and 100 is less than the 156 of panel plus status
  // bar, so the picture's size is held at zero instead of going negative.
  form.resize(60, 100);  // smaller than the panels: nothing gets a negative size
  EXPECT_EQ(form.TheImage->size(), QSize(0, 0));
  EXPECT_GE(form.PalImage->width(), 0);
  EXPECT_GE(form.PxLiBo->height(), 0);
}

}  // namespace
}  // namespace bq
