#pragma once
// What the viewer does with its command line: show help or version, or open the window,
// with a file to load at start or without.
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include "foreign/ReadForeign.h"

namespace bq {

class TForm1;

struct StartRequest {
  enum class Kind { Window, Help, Version, Wrong };
  Kind kind = Kind::Window;
  QByteArray file;    // Window: the file to load at start, its name's bytes as given; empty for none
  foreign::ReadOptions options;  // Window: how that file is read when another tool wrote it
  QString wrongText;  // Wrong: what is wrong, for the error output
};

// Reads the arguments that follow the program's name, as the bytes the system handed
// over, so that a name that is not UTF-8 still names its file. "--" ends the options, so
// that a file whose name begins with "-" can be named. --pixels NAME, --size WxH,
// --array NAME and --native choose how another tool's file is read, as for bildquelle-cli.
StartRequest ParseArguments(const QByteArrayList& args);

// True when the arguments ask for help or the version; checked before the window
// system is opened, so that both work without a display.
bool AsksForInformation(const QByteArrayList& args);

QString HelpText();
QString VersionText();
QString UsageText();

// Loads the file once the event loop runs, as the load command loads a chosen file; the
// window is on screen by then, also for a message about a file that cannot be opened.
// An empty name loads nothing.
// The options apply to that file, also when it is loaded again.
void LoadAtStart(TForm1& form, const QByteArray& file, const foreign::ReadOptions& options = {});

// The names --pixels takes, separated by spaces, for the messages.
QString KnownPixelNames();

}  // namespace bq
