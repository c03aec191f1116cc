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
    "  bildquelle-cli encode [OPTIONEN] BILD AUSGABE.c\n"
    "  bildquelle-cli encode [OPTIONEN] BILD... -o VERZEICHNIS\n"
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
    "  encode [OPTIONEN] BILD AUSGABE.c\n"
    "      Schreibt ein Bild, das Qt lesen kann (PNG, BMP, PPM, GIF, JPEG), als C-Quelltext,\n"
    "      den der Betrachter ohne Schadensmeldung liest. \"-\" als BILD liest die\n"
    "      Standardeingabe, \"-\" als AUSGABE schreibt auf die Standardausgabe. Jeder\n"
    "      Farbkanal wird auf die nächste Stufe des 16-Bit-Farbworts gerundet (Rot Bit 0-4,\n"
    "      Grün 5-10, Blau 11-15). Bis 256 Farben wird mit Palette kodiert, mit der\n"
    "      Codebreite (1 bis 8 Bit) und den Läufen, die die wenigsten Wörter ergeben; bei\n"
    "      mehr Farben unkodiert. Eine vorhandene Datei wird nur mit --force ersetzt, ein\n"
    "      Eingabebild nie.\n"
    "      --plain          unkodiert, ein Farbwort je Pixel\n"
    "      --coded          mit Palette (höchstens 256 Farben)\n"
    "      --colors N       vorher auf N Farben verringern (2 bis 256, Median-Schnitt)\n"
    "      --dither         dabei Fehlerverteilung nach Floyd-Steinberg (nur mit --colors)\n"
    "      --key WORT       Schlüsselfarbe; Pixel mit weniger als 50 % Deckkraft bekommen\n"
    "                       dieses Farbwort. Ohne --key wird ein Bild mit solchen Pixeln\n"
    "                       abgelehnt.\n"
    "      --name NAME      Name des Arrays (C-Bezeichner); sonst aus dem Dateinamen\n"
    "      --line N         Datenwörter je Zeile (1 bis 32, sonst 16)\n"
    "      --verbose        die gewählte Kodierung auf stderr: Bit je Code, Farben, Läufe,\n"
    "                       Wörter, dagegen unkodiert, und die Wörter jeder Codebreite\n"
    "      --force          eine vorhandene Ausgabedatei ersetzen\n"
    "      -o VERZEICHNIS   mehrere Bilder, jedes nach VERZEICHNIS/NAME.c\n"
    "      Der Leser speichert höchstens 2097152 Bytes Pixeldaten; längere Ausgaben werden\n"
    "      abgelehnt, mit dem Hinweis auf --colors, wo kodierte Daten passen würden.\n"
    "\n"
    "Rückgabewerte: 0 bei Erfolg; 1 mit einer Meldung auf stderr, wenn die Datei nicht\n"
    "gelesen oder die Ausgabe nicht geschrieben werden kann, das Bild nicht darstellbar\n"
    "ist oder encode es ablehnt; 2 mit diesem Aufruftext bei falschen Argumenten.\n";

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
