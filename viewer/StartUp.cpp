/*
 * Turns the viewer's command line into a StartRequest and loads the named file once the window
 * runs. ParseArguments walks the arguments once: it answers help or version at once, takes each
 * reading option with its value through the foreign reader's helpers, and keeps a single file
 * name. AsksForInformation repeats only the help and version test, without building a request.
 * LoadAtStart makes the name absolute, hands it and the options to the form, then defers the load
 * to the event loop.
 */
#include "StartUp.h"

#include <QDir>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "TForm1.h"

namespace bq {

namespace {

bool IsHelp(const QByteArray& arg) { return arg == "--help" || arg == "-h"; }
bool IsVersion(const QByteArray& arg) { return arg == "--version"; }
bool IsEndOfOptions(const QByteArray& arg) { return arg == "--"; }
// A lone "-" is not an option, so it falls through and is taken as a file name.
bool LooksLikeOption(const QByteArray& arg) { return arg.size() > 1 && arg.startsWith('-'); }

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

bool TakesValue(const QByteArray& arg) {
  return std::find(std::begin(foreign::kValueOptions), std::end(foreign::kValueOptions), arg.toStdString()) !=
         std::end(foreign::kValueOptions);
}

// Takes one of the reading options with its value; the reason when it is wrong, else empty.
QString TakeReadOption(const QByteArray& option, const QByteArray& value, foreign::ReadOptions& options) {
  // An empty reason from the reader stays empty here, which ParseArguments takes as success.
  return QString::fromLocal8Bit(QByteArray::fromStdString(foreign::TakeReadOption(option.toStdString(), value.toStdString(), options)));
}

// The name made absolute against the working folder and cleaned of "." and ".." steps,
// byte for byte: the cleaning looks only at "/" and ".", and no byte of a longer UTF-8
// character is either, so reading the bytes as Latin-1 for it loses nothing.
QByteArray FullPath(const QByteArray& file) {
  QByteArray joined = file;
  if (!file.startsWith('/')) {
    std::error_code noWorkingFolder;
    const std::filesystem::path workingFolder = std::filesystem::current_path(noWorkingFolder);
    // Without a working folder the name comes back as given, still relative.
    if (noWorkingFolder) return file;
    joined = QByteArray::fromStdString(workingFolder.native()) + '/' + file;
  }
  return QDir::cleanPath(QString::fromLatin1(joined)).toLatin1();
}

// A message about an option, worded as the command line's tool words it.
QString OptionText(std::string (*text)(std::string_view), const QByteArray& option) {
  return QString::fromLocal8Bit(text(std::string_view(option.constData(), static_cast<std::size_t>(option.size()))));
}

}  // namespace

StartRequest ParseArguments(const QByteArrayList& args) {
  StartRequest request;
  QByteArrayList given;
  // Turns false at "--"; from then on every argument, even "--help" or "-x", is taken as a file
  // name.
  bool options = true;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QByteArray& arg = args[i];
    if (options && IsEndOfOptions(arg)) {
      options = false;
    } else if (options && IsHelp(arg)) {
      return Only(StartRequest::Kind::Help);
    } else if (options && IsVersion(arg)) {
      return Only(StartRequest::Kind::Version);
    } else if (options && (TakesValue(arg) || arg == "--native")) {
      // Each value-taking option and --native may appear only once; a second use gives the
      // repeated-option message.
      if (given.contains(arg)) return Wrong(OptionText(foreign::RepeatedOptionText, arg));
      given << arg;
      if (arg == "--native") {
        request.options.native = true;
        continue;
      }
      // An option that is the last argument has no value: "--size" alone is wrong.
      if (i + 1 == args.size()) return Wrong(OptionText(foreign::MissingValueText, arg));
      // ++i consumes the value, so a value that begins with "-" is taken as the value and never
      // tested as an option.
      const QString wrong = TakeReadOption(arg, args[++i], request.options);
      if (!wrong.isEmpty()) return Wrong(wrong);
    } else if (options && LooksLikeOption(arg)) {
      return Wrong(OptionText(foreign::UnknownOptionText, arg));
    } else if (!request.file.isEmpty()) {
      return Wrong(QStringLiteral("nur eine Datei kann geladen werden"));
    } else if (arg.isEmpty()) {
      return Wrong(QStringLiteral("leerer Dateiname"));
    } else {
      request.file = arg;
    }
  }
  // given also holds --native itself, so more than one entry means another reading option was
  // named beside it.
  if (request.options.native && given.size() > 1) {
    return Wrong(QString::fromUtf8(foreign::kNativeAlone.data(), static_cast<qsizetype>(foreign::kNativeAlone.size())));
  }
  return request;
}

QString KnownPixelNames() { return QString::fromStdString(foreign::PixelNamesText()); }

bool AsksForInformation(const QByteArrayList& args) {
  for (const QByteArray& arg : args) {
    // Stops at "--": in "-- --help" the "--help" names a file, just as ParseArguments takes it.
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

void LoadAtStart(TForm1& form, const QByteArray& file, const foreign::ReadOptions& options) {
  if (file.isEmpty()) return;
  const QByteArray fullPath = FullPath(file);
  // The options are stored with the path, so a later reload of the same file reads it the same
  // way.
  form.SetReadOptions(options, fullPath);
  // The path is captured by value; with the form as the timer's context, Qt drops the call if the
  // form is destroyed before the event loop reaches it.
  QTimer::singleShot(0, &form, [&form, fullPath] { form.LoadSourcePath(fullPath); });
}

}  // namespace bq
