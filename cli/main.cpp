// bildquelle-cli: reads a C-source picture through the same core as the viewer and
// prints its header as JSON, renders it to PNG, or lists its pixels. This file reads the
// arguments and hands them to the command; each command lives in a file of its own.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "Output.h"

namespace {

using bq::cli::Fail;
using bq::cli::kExitOk;
using bq::cli::kExitUsage;

constexpr const char* kUsage =
    "Aufruf:\n"
    "  bildquelle-cli info DATEI\n"
    "  bildquelle-cli render DATEI AUSGABE.png\n"
    "  bildquelle-cli list [--csv] DATEI\n"
    "  bildquelle-cli --help\n";

constexpr const char* kHelp =
    "bildquelle-cli liest ein Bild aus C-Quelltext, wie es der Betrachter bildquelle liest.\n"
    "\n"
    "  info DATEI\n"
    "      Gibt ein JSON-Objekt in einer Zeile aus: format, keyColor, width, height,\n"
    "      palCount, colorCount (Zahlen, dezimal), lines (gelesene Zeilen) und report\n"
    "      (der Text der Statuszeile nach dem Lesen, UTF-8).\n"
    "\n"
    "  render DATEI AUSGABE.png\n"
    "      Schreibt das Bild in eigener Größe als PNG, jedes Pixel in der Farbe, die der\n"
    "      Betrachter zeichnet. Bilder ohne Pixel (Breite oder Höhe 0) und Bilder mit mehr\n"
    "      als 16777216 Pixeln werden abgelehnt.\n"
    "\n"
    "  list DATEI\n"
    "      Gibt die Pixelliste aus, eine Zeile je Pixel in Zeilenfolge, wie die Liste des\n"
    "      Betrachters sie zeigt: \"X:Y = Index\" oder \"X:Y = H\" für die Schlüsselfarbe.\n"
    "      Es werden höchstens 2097152 Pixel gelistet.\n"
    "\n"
    "  list --csv DATEI\n"
    "      Dieselbe Liste als CSV mit der Kopfzeile \"x,y,color,palIndex,flags\"; color ist\n"
    "      das 16-Bit-Farbwort als 0xHHHH (vier Hexadezimalziffern, groß), die übrigen\n"
    "      Werte dezimal. flags: 1 = Bild mit Palette, 2 = Schlüsselfarbe.\n"
    "\n"
    "Rückgabewerte: 0 bei Erfolg; 1 mit einer Meldung auf stderr, wenn die Datei nicht\n"
    "gelesen oder die Ausgabe nicht geschrieben werden kann oder das Bild nicht darstellbar\n"
    "ist; 2 mit diesem Aufruftext bei falschen Argumenten.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// Arguments that start with "-" are options; the only ones are --help and, for list, --csv.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    return std::fflush(stdout) == 0 ? kExitOk : Fail("Ausgabe kann nicht geschrieben werden");
  }
  if (args.empty()) return Usage();
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "encode") return bq::cli::Encode(args);
  bool csv = false;
  if (command == "list") {
    const auto flag = std::find(args.begin(), args.end(), std::string("--csv"));
    if (flag != args.end()) {
      csv = true;
      args.erase(flag);
    }
  }
  if (std::any_of(args.begin(), args.end(), IsOption)) return Usage();
  if (command == "info" && args.size() == 1) return bq::cli::Info(args[0]);
  if (command == "render" && args.size() == 2) return bq::cli::Render(args[0], args[1]);
  if (command == "list" && args.size() == 1) return bq::cli::List(args[0], csv);
  return Usage();
}
