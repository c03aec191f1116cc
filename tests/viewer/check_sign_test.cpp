// The warning sign at the right end of the status bar: the check's findings in the
// loaded file, or no sign for a file without problems.
#include <gtest/gtest.h>

#include <QAccessible>
#include <fstream>
#include <string>

#include "ProblemSign.h"
#include "viewer_fixture.h"
#include "captured_messages.h"

namespace bq {
namespace {

// One loaded file and what the sign must show for it.
struct SignCase {
  const char* name;
  const char* text;
  const char* sign;     // nullptr: no sign
  const char* details;  // the tool tip and the accessible description
};

const SignCase kSignCases[] = {
    {"clean", "{ 0,\n0,\n2,\n2,\n0xF800, 0x001F, 0x001F, 0x07E0\n};\n", nullptr, ""},
    {"not a number", "{ 0,\n0,\n2,\n1,\n0xF800, abc\n};\n", "1 Problem",
     "Zeile 5: 1 Wert ist keine Zahl (gelesen wird der Zahlanfang, sonst 0)"},
    {"palette end missing", "{ 0x0402,\n0,\n4,\n1,\n// Palette\n2,\n0x001F,\n0x07E0,\n0x1021,\n};\n", "1 Problem",
     "Zeile 9: Palettenende fehlt: Zeile 9 lautet :0x1021,"},
    {"short and truncated", "{ 0,\n0,\n2,\n2,\n70000, 0x001F, 0x001F\n};\n", "2 Probleme",
     "Zeile 6: 1 Pixelwort fehlt: das Bild braucht 4, die Datei hat 3\n"
     "Zeile 5: 1 Zahl passt nicht in 16 Bit und wird gekürzt"},
};

class CheckSignTest : public test::ShownForm {
 protected:
  // The unique_ptr keeps the file at a fixed address while files_ grows, so the reference stays
  // valid and the file lives until the fixture ends.
  void LoadText(const char* text) {
    const test::TempFile& file = *files_.emplace_back(std::make_unique<test::TempFile>(text));
    LoadFile(file.path());
  }
};

TEST_F(CheckSignTest, SignCountsTheProblemsAndListsTheirLines) {
  for (const SignCase& c : kSignCases) {
    SCOPED_TRACE(c.name);
    LoadText(c.text);
    // Taken before the checks, so the final check can prove that the sign leaves panel 2's text
    // alone.
    const QString panel2 = form.StaBar->PanelText(2);
    QLabel* sign = form.StaBar->Sign();
    if (c.sign == nullptr) {
      EXPECT_FALSE(form.StaBar->SignShown());
      EXPECT_TRUE(sign->isHidden());
      // Without a sign, panel 2 must reach the bar's last pixel.
      EXPECT_EQ(form.StaBar->Panel(2)->geometry().right(), form.StaBar->width() - 1);
      continue;
    }
    EXPECT_TRUE(form.StaBar->SignShown());
    EXPECT_TRUE(sign->isVisible());
    EXPECT_EQ(sign->text(), QString::fromUtf8(c.sign));
    EXPECT_EQ(sign->toolTip(), QString::fromUtf8(c.details));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(sign);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.sign));
    EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.details));
    // At the right end, beside panel 2, which keeps the reader's text.
    EXPECT_EQ(sign->geometry().right(), form.StaBar->width() - 1);
    // The sign starts at the pixel right after panel 2.
    EXPECT_EQ(form.StaBar->Panel(2)->geometry().right() + 1, sign->x());
    EXPECT_EQ(panel2, form.StaBar->PanelText(2));
  }
}

// Uses the "short and truncated" case: the panels and pixels show what was read, as if there were
// no check.
TEST_F(CheckSignTest, PanelTwoReadsAsWithoutTheCheck) {
  LoadText(kSignCases[3].text);
  EXPECT_EQ(form.StaBar->PanelText(2), QStringLiteral("gelesene Zeilen: 6 Palette: 2 Einträge"));
  EXPECT_EQ(form.StaBar->PanelText(0), QStringLiteral("2 x 2"));
  // The picture shows what the reader read: 70000 cut to 16 bits, the missing word 0.
  EXPECT_EQ(form.TheImage->Pixel(0, 0), 0x102C80u);
  EXPECT_EQ(form.TheImage->Pixel(1, 0), 0x0000F8u);
  EXPECT_EQ(form.TheImage->Pixel(1, 1), 0x000000u);
}

TEST_F(CheckSignTest, ReloadOfAMendedFileTakesTheSignAway) {
  const test::TempFile& file = *files_.emplace_back(std::make_unique<test::TempFile>(kSignCases[1].text));
  LoadFile(file.path());
  ASSERT_TRUE(form.StaBar->SignShown());
  // Overwrites the same path, so ReloadSourceFile reads the mended text.
  std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << kSignCases[0].text;
  form.ReloadSourceFile();
  EXPECT_FALSE(form.StaBar->SignShown());
}

TEST_F(CheckSignTest, FailedReadKeepsTheSignOfThePictureStillDescribed) {
  LoadText(kSignCases[1].text);
  test::CapturedMessages messages;
  // The failed load shows one message but must not take the previous picture's sign away.
  LoadFile("/nonexistent/bild.c");
  EXPECT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(form.StaBar->SignShown());  // as panels 0 and 1, it still tells of the last picture
}

// A string of another tool's array with a refused escape on each of its many lines: one
// problem a line.
std::string ManyBadLines(int lines) {
  std::string text = "static const char bad[] =\n";
  for (int i = 0; i < lines; ++i) text += "\"\\q\"\n";
  return text + ";\n";
}

TEST_F(CheckSignTest, ThousandsOfProblemsListTheFirstAndCountTheRest) {
  const std::string text = ManyBadLines(3000);
  LoadText(text.c_str());
  ASSERT_TRUE(form.ShowsForeign());
  QLabel* sign = form.StaBar->Sign();
  EXPECT_EQ(sign->text(), QStringLiteral("3000 Probleme"));
  const QStringList lines = sign->toolTip().split(QLatin1Char('\n'));
  // kSignDetailLines listed lines plus one closing line that counts the rest.
  ASSERT_EQ(lines.size(), kSignDetailLines + 1);
  EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Zeile 2: "))) << lines.front().toStdString();
  EXPECT_EQ(lines.back(), QStringLiteral("… und %1 weitere").arg(3000 - kSignDetailLines));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(sign)->text(QAccessible::Description), sign->toolTip());
}

TEST(ProblemSign, DetailsListAFewLinesAndCountTheRest) {
  QStringList lines;
  for (int i = 0; i < kSignDetailLines + 2; ++i) lines << QStringLiteral("Zeile %1: x").arg(i + 1);
  // No problems give an empty text.
  EXPECT_EQ(SignDetails({}, 0), QString());
  // When every problem is listed, the lines are joined with no summary line.
  EXPECT_EQ(SignDetails(lines.mid(0, 2), 2), QStringLiteral("Zeile 1: x\nZeile 2: x"));
  // Exactly kSignDetailLines lines give kSignDetailLines - 1 line breaks and no summary.
  EXPECT_EQ(SignDetails(lines.mid(0, kSignDetailLines), kSignDetailLines).count(QLatin1Char('\n')), kSignDetailLines - 1);
  // Only the first lines given, the rest counted.
  EXPECT_TRUE(SignDetails(lines.mid(0, 3), 1000).endsWith(QStringLiteral("Zeile 3: x\n… und 997 weitere")));
  // Even when more lines are given, only kSignDetailLines are listed; the 2 beyond are counted.
  EXPECT_TRUE(SignDetails(lines, lines.size()).endsWith(QStringLiteral("\n… und 2 weitere")));
}

// 0 gives an empty text, 1 the singular, and any larger count the plural.
TEST(ProblemSign, CountText) {
  EXPECT_EQ(ProblemCountText(0), QString());
  EXPECT_EQ(ProblemCountText(1), QStringLiteral("1 Problem"));
  EXPECT_EQ(ProblemCountText(2), QStringLiteral("2 Probleme"));
  EXPECT_EQ(ProblemCountText(12), QStringLiteral("12 Probleme"));
}

}  // namespace
}  // namespace bq
