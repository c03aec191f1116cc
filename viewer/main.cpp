// The viewer's start-up: the style, the one window, the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "PictureState.h"
#include "StyleManager.h"
#include "TForm1.h"

namespace {
// The one picture of the run, zero at start; far too large for the stack.
bq::PictureState ThePicture;
}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setDesktopFileName(QStringLiteral("bildquelle"));
  // Every text is German, also the file dialog's and the message boxes' own, whatever
  // the system's language. Without the translation they stay English.
  QTranslator toolkitTexts;
  if (toolkitTexts.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&toolkitTexts);
  }
  bq::tk::TrySetStyle(QStringLiteral("Cyan Night"), true);
  bq::TForm1 Form1(ThePicture);
  Form1.show();
  return QApplication::exec();
}
