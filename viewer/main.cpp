// The viewer's start-up: the style, the one window, the event loop.
#include <QApplication>

#include "PictureState.h"
#include "StyleManager.h"
#include "TForm1.h"

namespace {
// The one picture of the run, zero at start; far too large for the stack.
bq::PictureState ThePicture;
}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Bildquelle"));
  QApplication::setDesktopFileName(QStringLiteral("bildquelle"));
  bq::tk::TrySetStyle(QStringLiteral("Cyan Night"), true);
  bq::TForm1 Form1(ThePicture);
  Form1.show();
  return QApplication::exec();
}
