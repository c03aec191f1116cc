#include "StartUp.h"

#include <QFileInfo>
#include <QTimer>

#include "TForm1.h"

namespace bq {

namespace {

bool IsHelp(const QString& arg) { return arg == QLatin1String("--help") || arg == QLatin1String("-h"); }
bool IsVersion(const QString& arg) { return arg == QLatin1String("--version"); }
bool IsEndOfOptions(const QString& arg) { return arg == QLatin1String("--"); }
bool LooksLikeOption(const QString& arg) { return arg.size() > 1 && arg.startsWith(QLatin1Char('-')); }

StartRequest Wrong(const QString& text) { return StartRequest{StartRequest::Kind::Wrong, QString(), text}; }

}  // namespace

StartRequest ParseArguments(const QStringList& args) {
  StartRequest request;
  bool options = true;
  for (const QString& arg : args) {
    if (options && IsEndOfOptions(arg)) {
      options = false;
    } else if (options && IsHelp(arg)) {
      return StartRequest{StartRequest::Kind::Help, QString(), QString()};
    } else if (options && IsVersion(arg)) {
      return StartRequest{StartRequest::Kind::Version, QString(), QString()};
    } else if (options && LooksLikeOption(arg)) {
      return Wrong(QStringLiteral("unbekannte Option: %1").arg(arg));
    } else if (!request.file.isEmpty()) {
      return Wrong(QStringLiteral("nur eine Datei kann geladen werden"));
    } else if (arg.isEmpty()) {
      return Wrong(QStringLiteral("leerer Dateiname"));
    } else {
      request.file = arg;
    }
  }
  return request;
}

bool AsksForInformation(const QStringList& args) {
  for (const QString& arg : args) {
    if (IsEndOfOptions(arg)) return false;
    if (IsHelp(arg) || IsVersion(arg)) return true;
  }
  return false;
}

QString UsageText() { return QStringLiteral("Aufruf: bildquelle [DATEI]\n"); }

QString HelpText() {
  return UsageText() +
         QStringLiteral("Zeigt ein Bild, das als C-Quelltext gespeichert ist. Eine angegebene DATEI\n"
                        "wird beim Start geladen wie mit \"C Quelle laden\".\n"
                        "\n"
                        "  -h, --help   diese Hilfe zeigen und beenden\n"
                        "  --version    die Version zeigen und beenden\n");
}

QString VersionText() { return QStringLiteral("bildquelle " BQ_VERSION "\n"); }

void LoadAtStart(TForm1& form, const QString& file) {
  if (file.isEmpty()) return;
  const QString fullPath = QFileInfo(file).absoluteFilePath();
  QTimer::singleShot(0, &form, [&form, fullPath] { form.LoadSourceFile(fullPath); });
}

}  // namespace bq
