#include "StartUp.h"

#include <QDir>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "TForm1.h"

namespace bq {

namespace {

bool IsHelp(const QByteArray& arg) { return arg == "--help" || arg == "-h"; }
bool IsVersion(const QByteArray& arg) { return arg == "--version"; }
bool IsEndOfOptions(const QByteArray& arg) { return arg == "--"; }
bool LooksLikeOption(const QByteArray& arg) { return arg.size() > 1 && arg.startsWith('-'); }

StartRequest Wrong(const QString& text) { return StartRequest{StartRequest::Kind::Wrong, QByteArray(), text}; }

// The name made absolute against the working folder and cleaned of "." and ".." steps,
// byte for byte: the cleaning looks only at "/" and ".", and no byte of a longer UTF-8
// character is either, so reading the bytes as Latin-1 for it loses nothing.
QByteArray FullPath(const QByteArray& file) {
  QByteArray joined = file;
  if (!file.startsWith('/')) {
    std::error_code noWorkingFolder;
    const std::filesystem::path workingFolder = std::filesystem::current_path(noWorkingFolder);
    if (noWorkingFolder) return file;
    joined = QByteArray::fromStdString(workingFolder.native()) + '/' + file;
  }
  return QDir::cleanPath(QString::fromLatin1(joined)).toLatin1();
}

}  // namespace

StartRequest ParseArguments(const QByteArrayList& args) {
  StartRequest request;
  bool options = true;
  for (const QByteArray& arg : args) {
    if (options && IsEndOfOptions(arg)) {
      options = false;
    } else if (options && IsHelp(arg)) {
      return StartRequest{StartRequest::Kind::Help, QByteArray(), QString()};
    } else if (options && IsVersion(arg)) {
      return StartRequest{StartRequest::Kind::Version, QByteArray(), QString()};
    } else if (options && LooksLikeOption(arg)) {
      return Wrong(QStringLiteral("unbekannte Option: %1").arg(QString::fromLocal8Bit(arg)));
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

bool AsksForInformation(const QByteArrayList& args) {
  for (const QByteArray& arg : args) {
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

void LoadAtStart(TForm1& form, const QByteArray& file) {
  if (file.isEmpty()) return;
  const QByteArray fullPath = FullPath(file);
  QTimer::singleShot(0, &form, [&form, fullPath] { form.LoadSourcePath(fullPath); });
}

}  // namespace bq
