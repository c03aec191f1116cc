#pragma once
// The main window shown as the program shows it, and loads through its own load command:
// the open dialog answers with a chosen path and the load button is clicked.
#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SourceFiles.h"
#include "TForm1.h"
#include "TempFile.h"

namespace bq::test {

class ShownForm : public ::testing::Test {
 protected:
  // Controls take their laid-out sizes; every reading is waited for, so that each step
  // shows its outcome at once however busy the machine.
  ShownForm() {
    form.SetReadingWait(60000);
    form.show();
  }

  // Answers the open dialog with path (or cancels it) and clicks the load button.
  void LoadFile(std::optional<std::string> path) {
    form.OpenDialog->SetChooser([path](const tk::OpenDialog&) -> std::optional<QString> {
      if (!path) return std::nullopt;
      return QString::fromStdString(*path);
    });
    form.LadeButton->click();
  }
  // Writes the picture to a file of its own and loads that file. The file stays until
  // the test ends: the window watches the file it loaded and would report it gone.
  void Load(const CodedPicture& p) {
    const TempFile& file = *files_.emplace_back(std::make_unique<TempFile>(""));
    ASSERT_TRUE(WriteCodedFile(file.path(), p));
    LoadFile(file.path());
  }
  void Load(const PlainPicture& p) {
    const TempFile& file = *files_.emplace_back(std::make_unique<TempFile>(""));
    ASSERT_TRUE(WritePlainFile(file.path(), p));
    LoadFile(file.path());
  }

  std::vector<std::unique_ptr<TempFile>> files_;
  std::unique_ptr<PictureState> picture = std::make_unique<PictureState>();
  TForm1 form{*picture};
};

// The shown window once the window system has exposed it, for tests that send it mouse
// events.
class ExposedForm : public ShownForm {
 protected:
  ExposedForm() { EXPECT_TRUE(QTest::qWaitForWindowExposed(&form)); }
};

}  // namespace bq::test
