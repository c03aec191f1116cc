// Runs a suite of Qt tests inside one QApplication. The application is made
// when the tests start, not when they are only listed, and no message box ever shows:
// a message nobody expected fails the test instead of waiting for an answer. Settings go
// to a scratch folder, never to the user's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "MessageBox.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  QtEnvironment(int argc, char** argv) : argc_(argc), argv_(argv) {}
  void SetUp() override {
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setOrganizationName(QStringLiteral("Bildquelle"));
    QApplication::setApplicationName(QStringLiteral("bildquelle"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    bq::tk::SetMessageHook([](const QString& text) {
      ADD_FAILURE() << "unexpected message box: " << text.toStdString();
    });
  }
  void TearDown() override {
    bq::tk::SetMessageHook({});
    app_.reset();
  }

 private:
  int argc_;
  char** argv_;
  std::unique_ptr<QApplication> app_;
  QTemporaryDir settingsDir_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new QtEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
