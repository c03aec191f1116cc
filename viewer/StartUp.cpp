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

StartRequest Wrong(const QString& text) {
  StartRequest request;
  request.kind = StartRequest::Kind::Wrong;
  request.wrongText = text;
  return request;
}

StartRequest Only(StartRequest::Kind kind) {
  StartRequest request;
  request.kind = kind;
  return request;
}

bool TakesValue(const QString& arg) {
  return arg == QLatin1String("--pixels") || arg == QLatin1String("--size") || arg == QLatin1String("--array");
}

bool IsPixelName(const QString& name) {
  for (const std::string_view known : foreign::PixelNames()) {
    if (name == QLatin1String(known.data(), static_cast<qsizetype>(known.size()))) return true;
  }
  return false;
}

// Takes one of the reading options with its value; the reason when it is wrong, else empty.
QString TakeReadOption(const QString& option, const QString& value, foreign::ReadOptions& options) {
  if (option == QLatin1String("--pixels")) {
    if (!IsPixelName(value)) return QStringLiteral("unbekanntes Pixelformat: %1 (bekannt: %2)").arg(value, KnownPixelNames());
    options.pixels = value.toStdString();
  } else if (option == QLatin1String("--size")) {
    if (!foreign::ParseSize(value.toStdString(), options.width, options.height)) {
      return QStringLiteral("falsche Größe: %1 (erwartet BREITExHÖHE, etwa 128x64)").arg(value);
    }
  } else {
    options.array = value.toStdString();
  }
  return QString();
}

}  // namespace

StartRequest ParseArguments(const QStringList& args) {
  StartRequest request;
  QStringList given;
  bool options = true;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (options && IsEndOfOptions(arg)) {
      options = false;
    } else if (options && IsHelp(arg)) {
      return Only(StartRequest::Kind::Help);
    } else if (options && IsVersion(arg)) {
      return Only(StartRequest::Kind::Version);
    } else if (options && (TakesValue(arg) || arg == QLatin1String("--native"))) {
      if (given.contains(arg)) return Wrong(QStringLiteral("Option doppelt angegeben: %1").arg(arg));
      given << arg;
      if (arg == QLatin1String("--native")) {
        request.options.native = true;
        continue;
      }
      if (i + 1 == args.size()) return Wrong(QStringLiteral("es fehlt der Wert der Option %1").arg(arg));
      const QString wrong = TakeReadOption(arg, args[++i], request.options);
      if (!wrong.isEmpty()) return Wrong(wrong);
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
  if (request.options.native && given.size() > 1) {
    return Wrong(QStringLiteral("--native schließt --pixels, --size und --array aus"));
  }
  return request;
}

QString KnownPixelNames() {
  QStringList names;
  for (const std::string_view name : foreign::PixelNames()) {
    names << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  return names.join(QLatin1Char(' '));
}

bool AsksForInformation(const QStringList& args) {
  for (const QString& arg : args) {
    if (IsEndOfOptions(arg)) return false;
    if (IsHelp(arg) || IsVersion(arg)) return true;
  }
  return false;
}

QString UsageText() {
  return QStringLiteral("Aufruf: bildquelle [--pixels NAME] [--size BxH] [--array NAME] [--native] [DATEI]\n");
}

QString HelpText() {
  return UsageText() +
         QStringLiteral("Zeigt ein Bild, das als C-Quelltext gespeichert ist. Eine angegebene DATEI\n"
                        "wird beim Start geladen wie mit \"C Quelle laden\". Bilder anderer Werkzeuge\n"
                        "werden wie von bildquelle-cli gelesen; die Optionen gelten für die DATEI.\n"
                        "\n"
                        "  --pixels NAME  das Pixelformat der Daten (etwa rgb565le, rgb565be, argb)\n"
                        "  --size BxH     Breite und Höhe (BxH oder nur die Breite)\n"
                        "  --array NAME   das Bild in diesem Array, sonst das erste\n"
                        "  --native       als Bild im eigenen Format lesen\n"
                        "  -h, --help     diese Hilfe zeigen und beenden\n"
                        "  --version      die Version zeigen und beenden\n");
}

QString VersionText() { return QStringLiteral("bildquelle " BQ_VERSION "\n"); }

void LoadAtStart(TForm1& form, const QString& file, const foreign::ReadOptions& options) {
  if (file.isEmpty()) return;
  const QString fullPath = QFileInfo(file).absoluteFilePath();
  form.SetReadOptions(options, fullPath);
  QTimer::singleShot(0, &form, [&form, fullPath] { form.LoadSourceFile(fullPath); });
}

}  // namespace bq
