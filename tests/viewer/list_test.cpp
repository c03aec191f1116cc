// The pixel list view: the list button, the row texts made on demand and presses on rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "PixelListView.h"
#include "viewer_fixture.h"

namespace bq {
namespace {

// The fifth entry field chooses between the index and the key mark H. In these cases 0 and 1 show
// the index, and 2 and 3 show H whatever the index is. Positions are printed as x:y, with values
// up to 65534.
TEST(PixelRowText, PositionThenIndexOrKeyMark) {
  const struct {
    PixelEntry e;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0}, "0:0 = 0"},
      {{0x001F, 12, 3, 7, 1}, "12:3 = 7"},
      {{0x001F, 12, 3, 5, 3}, "12:3 = H"},  // the key mark, not the index
      {{0xF81F, 319, 239, 0, 2}, "319:239 = H"},
      {{0, 65534, 65534, 255, 1}, "65534:65534 = 255"},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelRowText(c.e), QString::fromLatin1(c.text));
}

// 3 x 2, 4-bit codes, key colour = palette word 2; indexes 1 2 0 / 2 2 1.
CodedPicture PictureA() {
  // The key colour 0xF800 is palette word 2, so every pixel with index 2 is listed as H and not as
  // "2". ColorCount is 2 although three palette words are given.
  CodedPicture p;
  p.KeyColor = 0xF800;
  p.Width = 3;
  p.Height = 2;
  p.CodeBits = 4;
  p.ColorCount = 2;
  p.Palette = {0x001F, 0x07E0, 0xF800};
  p.Indexes = {1, 2, 0, 2, 2, 1};
  return p;
}

class ListTest : public test::ExposedForm {
 protected:
  // Reads each row through the list's own Item accessor, so the tests see the same text the list
  // box would draw.
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < form.PxLiBo->Count(); ++i) rows << form.PxLiBo->Item(i);
    return rows;
  }
  // Takes the centre of the row's visual rectangle in viewport coordinates, so a press there lands
  // on that row.
  QPoint RowCentre(int row) const {
    return form.PxLiBo->visualRect(form.PxLiBo->model()->index(row, 0)).center();
  }
  // The list view takes mouse events on its viewport, so press and release go there as a pair.
  void PressList(QPoint at, Qt::MouseButton b) {
    QTest::mousePress(form.PxLiBo->viewport(), b, {}, at);
    QTest::mouseRelease(form.PxLiBo->viewport(), b, {}, at);
  }
  // Panel 2 of the status bar is where a pressed row shows up as "Item <row text>".
  QString Panel2() const { return form.StaBar->PanelText(2); }
};

TEST_F(ListTest, ButtonListsEveryPixel) {
  Load(PictureA());
  EXPECT_EQ(form.PxLiBo->Count(), 0);  // a load does not list
  form.PixListButton->click();
  EXPECT_TRUE(form.PixListButton->isEnabled());
  // Rows run x first, then y: the 3 x 2 picture gives six rows, and index 2 becomes H in (1,0),
  // (0,1) and (1,1).
  EXPECT_EQ(Rows(), QStringList({"0:0 = 1", "1:0 = H", "2:0 = 0", "0:1 = H", "1:1 = H", "2:1 = 1"}));
  // What the list box shows and reads out is the same text.
  EXPECT_EQ(form.PxLiBo->model()->index(5, 0).data().toString(), QStringLiteral("2:1 = 1"));
}

TEST_F(ListTest, UnpalettedRowsShowZeroOrTheKeyMark) {
  // Here the key is 0x07E0, which both pixels in column 1 carry, so those rows show H. The other
  // pixels show 0 because an unpaletted picture has no index.
  Load(PlainPicture{0x07E0, 2, 2, {0x0000, 0x07E0, 0x001F, 0x07E0}});
  form.PixListButton->click();
  EXPECT_EQ(Rows(), QStringList({"0:0 = 0", "1:0 = H", "0:1 = 0", "1:1 = H"}));
}

TEST_F(ListTest, PressOnARowShowsItsTextWithEitherButton) {
  Load(PictureA());
  form.PixListButton->click();
  PressList(RowCentre(1), Qt::LeftButton);
  EXPECT_EQ(Panel2(), QStringLiteral("Item 1:0 = H"));
  PressList(RowCentre(5), Qt::RightButton);
  EXPECT_EQ(Panel2(), QStringLiteral("Item 2:1 = 1"));
  PressList(RowCentre(0), Qt::MiddleButton);
  EXPECT_EQ(Panel2(), QStringLiteral("Item 0:0 = 1"));
}

TEST_F(ListTest, SecondPressOfADoubleClickShowsTheRowToo) {
  Load(PictureA());
  form.PixListButton->click();
  PressList(RowCentre(1), Qt::LeftButton);
  form.StaBar->SetPanelText(2, QStringLiteral("vorher"));
  const QPoint at = RowCentre(1);
  // The double-click event is built and sent by hand, standing in for the second press the window
  // system would deliver.
  QMouseEvent second(QEvent::MouseButtonDblClick, at, form.PxLiBo->viewport()->mapToGlobal(at),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.PxLiBo->viewport(), &second);
  EXPECT_EQ(Panel2(), QStringLiteral("Item 1:0 = H"));
  // The release closes the press sequence that the double-click opened.
  QTest::mouseRelease(form.PxLiBo->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(ListTest, PressOnNoRowChangesNothing) {
  form.StaBar->SetPanelText(2, QStringLiteral("vorher"));
  PressList({10, 10}, Qt::LeftButton);  // empty list
  EXPECT_EQ(Panel2(), QStringLiteral("vorher"));
  Load(PictureA());
  form.PixListButton->click();
  form.StaBar->SetPanelText(2, QStringLiteral("vorher"));
  const QPoint belowLast = RowCentre(5) + QPoint(0, 3 * form.PxLiBo->visualRect(form.PxLiBo->model()->index(5, 0)).height());
  ASSERT_LT(belowLast.y(), form.PxLiBo->viewport()->height());
  PressList(belowLast, Qt::RightButton);
  EXPECT_EQ(Panel2(), QStringLiteral("vorher"));
}

TEST_F(ListTest, ListingSurvivesALoadUntilTheButtonIsPressed) {
  Load(PictureA());
  form.PixListButton->click();
  const QStringList rowsOfA = Rows();
  // Loading another picture does not touch the list: it keeps the rows of A, and pressing row 3
  // still reports A's (0,1).
  Load(PlainPicture{0, 4, 1, {1, 2, 3, 4}});
  EXPECT_EQ(Rows(), rowsOfA);
  PressList(RowCentre(3), Qt::LeftButton);
  EXPECT_EQ(Panel2(), QStringLiteral("Item 0:1 = H"));

  form.PixListButton->click();
  // The key is 0 and no pixel word is 0, so every row of the 4 x 1 picture shows 0.
  EXPECT_EQ(Rows(), QStringList({"0:0 = 0", "1:0 = 0", "2:0 = 0", "3:0 = 0"}));
  test::TempFile zeroHigh("{ 0,\n0,\n5,\n0,\n};\n");
  LoadFile(zeroHigh.path());
  EXPECT_EQ(form.PxLiBo->Count(), 4);
  form.PixListButton->click();
  EXPECT_EQ(form.PxLiBo->Count(), 0);
  EXPECT_TRUE(Rows().isEmpty());
}

// No text is kept: every request builds the row from the pixel list as it is now.
TEST_F(ListTest, RowTextsAreMadeAtEveryRequest) {
  Load(PictureA());
  form.PixListButton->click();
  // Changing the pixel list directly shows up in Item(2) with no refresh, which proves that
  // nothing is cached.
  picture->PixelList[2].PalIndex = 9;
  EXPECT_EQ(form.PxLiBo->Item(2), QStringLiteral("2:0 = 9"));
  // With uniform item sizes the view can take the height of every row from one item instead of
  // building each row's text to measure it.
  EXPECT_TRUE(form.PxLiBo->uniformItemSizes());
}

}  // namespace
}  // namespace bq
