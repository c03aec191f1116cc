// The viewer's start-up: the command line, the style, the one window, the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

#include "PictureState.h"
#include "StartUp.h"
#include "StyleManager.h"
#include "TForm1.h"

namespace {
// The one picture of the run, zero at start; far too large for the stack.
bq::PictureState ThePicture;

// The arguments as the bytes the system handed over: a file's name need not be UTF-8.
QByteArrayList ArgumentsAfterProgram(int argc, char* argv[]) {
  QByteArrayList args;
  for (int i = 1; i < argc; ++i) args << QByteArray(argv[i]);
  return args;
}

// 0 when all of the text reached the stream, 1 when it did not (a closed pipe, a full disk).
int Print(std::FILE* stream, const QString& text, int exitCode) {
  const QByteArray bytes = text.toUtf8();
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
                           static_cast<std::size_t>(bytes.size()) &&
                       std::fflush(stream) == 0;
  return written ? exitCode : 1;
}

// Help and version go to standard output; a wrong command line gets its reason and the
// usage on standard error.
int Answer(const bq::StartRequest& request) {
  switch (request.kind) {
    case bq::StartRequest::Kind::Help:
      return Print(stdout, bq::HelpText(), 0);
    case bq::StartRequest::Kind::Version:
      return Print(stdout, bq::VersionText(), 0);
    case bq::StartRequest::Kind::Wrong:
      Print(stderr, QStringLiteral("bildquelle: ") + request.wrongText + QLatin1Char('\n') + bq::UsageText(), 2);
      return 2;
    case bq::StartRequest::Kind::Window:
      break;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help and version need no display: answered before the window system is opened.
  const QByteArrayList given = ArgumentsAfterProgram(argc, argv);
  if (bq::AsksForInformation(given)) return Answer(bq::ParseArguments(given));

  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Bildquelle"));
  QApplication::setApplicationName(QStringLiteral("bildquelle"));
  QApplication::setDesktopFileName(QStringLiteral("bildquelle"));
  // Qt has taken its own options (-platform, -display ...) out of argc and argv by now.
  const bq::StartRequest request = bq::ParseArguments(ArgumentsAfterProgram(argc, argv));
  if (request.kind != bq::StartRequest::Kind::Window) return Answer(request);

  // Every text is German, also the file dialog's and the message boxes' own, whatever
  // the system's language. Without the translation they stay English.
  QTranslator toolkitTexts;
  if (toolkitTexts.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&toolkitTexts);
  }
  bq::tk::TrySetStyle(QStringLiteral("Cyan Night"), true);
  bq::TForm1 Form1(ThePicture);
  Form1.FitIntoScreen(Form1.screen()->availableGeometry());
  Form1.show();
  bq::LoadAtStart(Form1, request.file, request.options);
  return QApplication::exec();
}
