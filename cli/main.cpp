// bildquelle-cli: reads a C-source picture through the same core as the viewer and
// prints its header as JSON, renders it to a picture file, or lists its pixels. This
// file reads the arguments and hands them to the command; each command lives in a file
// of its own.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "ForeignLoad.h"
#include "Output.h"

namespace {

using bq::cli::Arguments;
using bq::cli::OptionSpec;

// Printed to standard error after the reason of every wrong call, and to standard output ahead of
// kHelp for --help and -h. It lists the command lines only; when a command gains an option or
// operand, this text and kHelp change by hand, since nothing in this file builds them from the
// option tables below.
constexpr const char* kUsage =
    "Aufruf:\n"
    "  bildquelle-cli info [FREMD] DATEI...\n"
    "  bildquelle-cli render [--lossy] [--format FORMAT] [FREMD] DATEI AUSGABE\n"
    "  bildquelle-cli list [--csv] [FREMD] DATEI\n"
    "  bildquelle-cli check [--json] [FREMD] DATEI...\n"
    "  bildquelle-cli encode [OPTIONEN] BILD AUSGABE.c\n"
    "  bildquelle-cli encode [OPTIONEN] BILD... -o VERZEICHNIS\n"
    "  bildquelle-cli encode --layout LAYOUT [--pixels FORMAT] [--dither ART] [--compress rle|lz4] BILD... AUSGABE | -o VERZEICHNIS\n"
    "  bildquelle-cli --help | --version\n";

// Printed only for --help or -h, after kUsage and a blank line. Its limits, option names and exit
// codes are plain text: nothing in this file derives them from kCommands or the option tables, so
// each change to a command's options, limits or messages must be carried into this text as well.
constexpr const char* kHelp =
    "bildquelle-cli liest ein Bild aus C-Quelltext, wie es der Betrachter bildquelle liest.\n"
    "\n"
    "  info DATEI...\n"
    "      Gibt je Datei ein JSON-Objekt in einer Zeile aus: file (der Dateiname, wie\n"
    "      angegeben), format, keyColor, width, height, palCount, colorCount (Zahlen,\n"
    "      dezimal), lines (gelesene Zeilen), report (der Text der Statuszeile nach dem\n"
    "      Lesen, UTF-8) und status: \"ok\", \"damaged\" (check findet Probleme) oder\n"
    "      \"unreadable\". Für eine Datei, die nicht gelesen werden kann, stehen nur file,\n"
    "      report (die Fehlermeldung) und status im Objekt; der Rückgabewert ist dann 1.\n"
    "      Ist der Name kein gültiges UTF-8, folgt auf file noch fileHex: seine Bytes als\n"
    "      Hexadezimalziffern (klein), denn file zeigt ungültige Bytes als U+FFFD.\n"
    "\n"
    "  render [--lossy] [--format FORMAT] DATEI AUSGABE\n"
    "      Schreibt das Bild in eigener Größe, jedes Pixel in der Farbe, die der Betrachter\n"
    "      zeichnet. Das Format folgt der Endung der Ausgabe: .png, .bmp oder .ppm; .jpg\n"
    "      und .jpeg nur mit --lossy, denn JPEG gibt die Pixel nicht genau wieder. \"-\" als\n"
    "      AUSGABE schreibt PNG auf die Standardausgabe. --format png, bmp, ppm, jpg oder\n"
    "      jpeg gibt das Format vor, auch für ein Gerät oder eine Pipe, deren Name keine\n"
    "      Endung hat (ohne --format abgelehnt). Die Ausgabe entsteht erst unter\n"
    "      einem vorläufigen Namen daneben und erhält ihren Namen, wenn sie vollständig\n"
    "      geschrieben ist. Abgelehnt werden, ohne etwas zu schreiben: eine Ausgabe, die\n"
    "      die Eingabe selbst ist (auch über eine Verknüpfung), ein Verzeichnis, eine\n"
    "      vorhandene Datei mit der Endung .c, .h, .cpp, .hpp, .cc, .hh, .cxx, .hxx, .inc,\n"
    "      .ino, .xbm oder .xpm (auch als Ziel einer Verknüpfung), eine schreibgeschützte\n"
    "      Datei, Bilder ohne Pixel (Breite oder Höhe 0) und Bilder mit mehr als 16777216\n"
    "      Pixeln.\n"
    "\n"
    "  list DATEI\n"
    "      Gibt die Pixelliste aus, eine Zeile je Pixel in Zeilenfolge, wie die Liste des\n"
    "      Betrachters sie zeigt: \"X:Y = Index\" oder \"X:Y = H\" für die Schlüsselfarbe.\n"
    "      Es werden höchstens 2097152 Pixel gelistet; hat das Bild mehr, sagt eine Zeile\n"
    "      auf stderr, wo die Liste endet und wie viele Pixel das Bild hat.\n"
    "\n"
    "  list --csv DATEI\n"
    "      Dieselbe Liste als CSV mit der Kopfzeile \"x,y,color,palIndex,flags\"; color ist\n"
    "      das 16-Bit-Farbwort als 0xHHHH (vier Hexadezimalziffern, groß), die übrigen\n"
    "      Werte dezimal. flags: 1 = Bild mit Palette, 2 = Schlüsselfarbe.\n"
    "\n"
    "  check [--json] DATEI...\n"
    "      Liest jede Datei, wie der Betrachter sie liest, und meldet alles, was das\n"
    "      gezeigte Bild von dem unterscheidet, was die Datei meint: eine Zeile je Problem,\n"
    "      \"DATEI:ZEILE: Meldung\" (Zeile 0, wo keine Zeile zutrifft). Mit --json je Datei\n"
    "      ein JSON-Objekt in einer Zeile: file, die Schlüssel von info und problems, eine\n"
    "      Liste von Objekten mit code, line (Zeile des ersten Fundes, sonst 0), count\n"
    "      (wie viele, sonst 1) und message. Die Codes sind fest: no-brace,\n"
    "      palette-end-missing, no-pixels, too-large, data-short, data-long,\n"
    "      index-beyond-palette, run-past-end, code-bits, palette-count, not-a-number,\n"
    "      number-truncated; unreadable, wenn die Datei nicht gelesen werden kann.\n"
    "      Rückgabewert 0, wenn keine Datei ein Problem hat, sonst 1.\n"
    "  encode [OPTIONEN] BILD AUSGABE.c\n"
    "      Schreibt ein Bild, das Qt lesen kann (PNG, BMP, PPM, GIF, JPEG), als C-Quelltext,\n"
    "      den der Betrachter ohne Schadensmeldung liest. \"-\" als BILD liest die\n"
    "      Standardeingabe, \"-\" als AUSGABE schreibt auf die Standardausgabe. Jeder\n"
    "      Farbkanal wird auf die nächste Stufe des 16-Bit-Farbworts gerundet (Rot Bit 0-4,\n"
    "      Grün 5-10, Blau 11-15). Bis 256 Farben wird mit Palette kodiert, mit der\n"
    "      Codebreite (1 bis 8 Bit) und den Läufen, die die wenigsten Wörter ergeben; bei\n"
    "      mehr Farben unkodiert. Eine vorhandene Datei wird nur mit --force ersetzt, ein\n"
    "      Eingabebild und eine schreibgeschützte Datei nie.\n"
    "      --plain          unkodiert, ein Farbwort je Pixel\n"
    "      --coded          mit Palette (höchstens 256 Farben)\n"
    "      --colors N       vorher auf N Farben verringern (2 bis 256, Median-Schnitt)\n"
    "      --dither         dabei Fehlerverteilung nach Floyd-Steinberg (nur mit --colors)\n"
    "      --key WORT       Schlüsselfarbe; Pixel mit weniger als 50 % Deckkraft bekommen\n"
    "                       dieses Farbwort. Ohne --key wird ein Bild mit solchen Pixeln\n"
    "                       abgelehnt, ebenso mit --key 0 (heißt \"keine Schlüsselfarbe\")\n"
    "                       und mit einem Farbwort, das deckende Pixel des Bildes haben.\n"
    "      --name NAME      Name des Arrays (C-Bezeichner); sonst aus dem Dateinamen\n"
    "      --line N         Datenwörter je Zeile (1 bis 32, sonst 16)\n"
    "      --verbose        die gewählte Kodierung auf stderr: Bit je Code, Farben, Läufe,\n"
    "                       Wörter, dagegen unkodiert, und die Wörter jeder Codebreite\n"
    "      --force          eine vorhandene Ausgabedatei ersetzen\n"
    "      -o VERZEICHNIS   mehrere Bilder, jedes nach VERZEICHNIS/NAME.c\n"
    "      Der Leser speichert höchstens 2097152 Bytes Pixeldaten; längere Ausgaben werden\n"
    "      abgelehnt, mit dem Hinweis auf --colors, wo kodierte Daten passen würden.\n"
    "\n"
    "  encode --layout LAYOUT [--pixels FORMAT] [--dither ART] [--background FARBE]\n"
    "         [--key FARBE] [--compress rle|lz4] [--align BYTES]\n"
    "         [--name NAME] [--force] BILD AUSGABE | BILD... -o VERZEICHNIS\n"
    "      Schreibt das Bild als Feld eines anderen Werkzeugs, das info, render und der\n"
    "      Betrachter ohne Optionen genau so zurücklesen. Eingabe, Ausgabe, \"-\", --force\n"
    "      und -o wie oben; mit -o heißt die Ausgabe NAME.c (xbm: NAME.xbm, xpm: NAME.xpm).\n"
    "      --layout tft        const unsigned short NAME[B*H] PROGMEM mit NAMEWidth und\n"
    "                          NAMEHeight (TFT_eSPI, UTFT); --pixels rgb565le (RGB565,\n"
    "                          Voreinstellung) oder rgb565be (Bytes vertauscht)\n"
    "      --layout image2cpp  1 Bit je Pixel für Adafruit GFX: --pixels monob (Zeilen,\n"
    "                          höchstes Bit zuerst, drawBitmap), mono-pages (Seiten zu 8\n"
    "                          Zeilen, SSD1306) oder monob-lsb (niedrigstes Bit zuerst,\n"
    "                          drawXBitmap)\n"
    "      --layout xbm        #define NAME_width, NAME_height und NAME_bits[]\n"
    "      --layout xpm        XPM-Zeichenketten; Pixel unter 50 % Deckkraft werden None;\n"
    "                          mit --dither (nicht none) höchstens 256 Farben\n"
    "      --layout raw        Bytes wie xxd -i in jedem Format, das --pixels beim Lesen\n"
    "                          kennt (Voreinstellung rgb565le), mit NAME_len, NAME_width,\n"
    "                          NAME_height und dem Formatnamen in NAME_pixels[]\n"
    "      --layout lvgl-v9    lv_image_dsc_t wie LVGLImage.py aus LVGL 9: --pixels RGB565\n"
    "                          (Voreinstellung), RGB565_SWAPPED, RGB888, XRGB8888, ARGB8888,\n"
    "                          L8, AL88, A1, A2, A4, A8, I1, I2, I4, I8, RGB565A8, ARGB8565\n"
    "                          (oder die Namen von render --pixels: rgb565le, bgra, gray, ...);\n"
    "                          mehr Farben als I1 bis I8 fassen werden wie bei --colors\n"
    "                          verringert, mit --dither verteilt, A1 bis A4 und die\n"
    "                          RGB565-Formate ebenso;\n"
    "                          --compress rle|lz4|none komprimiert die Daten;\n"
    "                          --align BYTES rundet jede Zeile auf ein Vielfaches auf\n"
    "      --layout lvgl-v8    lv_img_dsc_t NAME und NAME_map[] wie LVGL 8s Konverter:\n"
    "                          --pixels CF_TRUE_COLOR (rgb565le, Voreinstellung; Blöcke für\n"
    "                          LV_COLOR_DEPTH 1/8, 16, 16 mit LV_COLOR_16_SWAP und 32),\n"
    "                          CF_TRUE_COLOR_ALPHA, CF_INDEXED_1BIT bis _8BIT (pal8) oder\n"
    "                          CF_ALPHA_1BIT bis _8BIT; höchstens 2047 x 2047 Pixel\n"
    "      --dither ART     none (Voreinstellung: nächste Stufe, 1 Bit ab Mittelgrau weiß),\n"
    "                       floyd-steinberg (auch --dither allein), atkinson oder bayer;\n"
    "                       wo eine Palette weniger Farben hat als das Bild, wählt der\n"
    "                       Median-Schnitt wie bei --colors die Farben\n"
    "      --background FARBE  #RRGGBB oder 0xRRGGBB: alle Pixel werden auf diese Farbe\n"
    "                       gelegt. Ohne sie behalten Formate mit Alpha es; Formate ohne\n"
    "                       Alpha lehnen Bilder mit Pixeln unter 50 % Deckkraft ab.\n"
    "      --key FARBE      ein Farbwort wie oben oder #RRGGBB: Pixel unter 50 % Deckkraft\n"
    "                       bekommen diese Farbe, alle übrigen werden deckend\n"
    "\n"
    "  FREMD: Felder anderer Werkzeuge (LVGL, GIMP, XBM, xxd, ...)\n"
    "      Eine Datei, die Größe und Pixelformat selbst nennt, wird so gelesen; ein Feld\n"
    "      aus Bytes, 32-Bit-Werten oder einer Zeichenkette, das nichts nennt, als\n"
    "      Rohdaten mit geratener Breite und geratenem Format. info nennt dann layout,\n"
    "      array, pixels und size (\"stated\", \"given\" oder \"guessed\"), eine Zeile je\n"
    "      Bild; render schreibt die gespeicherten Farben (mit Alpha als RGBA-PNG); list\n"
    "      zeigt den gespeicherten Wert hexadezimal; check prüft jedes Bild (mit --json\n"
    "      ein Objekt je Bild, als Text \"DATEI:ZEILE: FELD: Meldung\", wo die Datei\n"
    "      mehrere hat) und meldet zusätzlich data-short, data-long, size-mismatch,\n"
    "      bad-string, compressed-damage, unknown-format, not-a-number, too-many und\n"
    "      unreadable (das Bild kann nicht gelesen werden). Lässt die Datei die Bytefolge\n"
    "      von 16-Bit-Farben oder die Bitfolge von 1-Bit-Zeilen offen, gilt die glattere;\n"
    "      info sagt dann \"order\":\"guessed\".\n"
    "      --pixels NAME    die Bytes des Feldes als dieses Pixelformat lesen: rgb565le,\n"
    "                       rgb565be, bgr565le, bgr565be, rgb24, bgr24, rgba, bgra, argb,\n"
    "                       abgr, rgb0, bgr0, 0rgb, 0bgr, gray, monob, monow, rgb8, bgr8,\n"
    "                       monob-lsb, monow-lsb, mono-pages; Grau mit 2 und 4 Bit:\n"
    "                       gray2, gray2-lsb, gray4, gray4-lsb (-lsb: das erste Pixel\n"
    "                       in den niedrigsten Bits); E-Paper-Farbsätze: epd-bwr\n"
    "                       (schwarz, weiß, rot), epd-bwry (dazu gelb), beide 2 Bit,\n"
    "                       epd-7color (sieben Farben, 4 Bit)\n"
    "      --size BxH       Breite und Höhe (nur B: Höhe aus der Datenmenge)\n"
    "      --array NAME     dieses Feld der Datei statt des ersten; eine Datei im eigenen\n"
    "                       Format wird ohne gelesen, und eine Zeile auf stderr sagt es\n"
    "      --native         als eigenes Format lesen, was die Datei auch enthält\n"
    "\n"
    "  --version\n"
    "      Gibt die Version aus.\n"
    "\n"
    "\"-\" als DATEI liest die Standardeingabe (auch aus einer Pipe), einmal je Aufruf.\n"
    "Dateinamen werden Byte für Byte genommen, wie sie angegeben sind. \"--\" beendet die\n"
    "Optionen: danach ist jedes Argument ein Dateiname, auch wenn es mit \"-\" beginnt.\n"
    "\n"
    "Rückgabewerte: 0 bei Erfolg; 1 mit einer Meldung auf stderr, wenn die Datei nicht\n"
    "gelesen oder die Ausgabe nicht geschrieben werden kann, das Bild nicht darstellbar\n"
    "ist oder encode es ablehnt; 2 bei falschen Argumenten, mit einer Zeile, die sagt, was\n"
    "falsch ist, und diesem Aufruftext.\n";

// A sentinel, never a bound: Run tests for it before comparing the operand count, so -1 does not
// make every count too many. Only commands that carry it (info and check) get the check that "-"
// occurs at most once.
constexpr int kAnyNumber = -1;

// One command as main finds it by its exact name. Run parses the remaining arguments against
// options and checks the operand count against minOperands and maxOperands. It then calls run with
// the parsed arguments, and whatever run returns is the process's exit code.
struct Command {
  const char* name;
  std::span<const OptionSpec> options;
  int minOperands;
  int maxOperands;  // kAnyNumber: no limit
  // Receives the arguments after the command word, already parsed; it never sees the command's
  // name.
  int (*run)(const Arguments&);
  // When false, Run does not call ForeignOptionsOf, so the foreign reading never sees these
  // options.
  bool readsForeign = true;  // takes the foreign reading's options (encode has its own --pixels)
};

// What reads another tool's array: its pixel format, its size, which array, or the native reading.
#define BQ_FOREIGN_OPTIONS {"--pixels", true}, {"--size", true}, {"--array", true}, {"--native", false}
// What each command's parser accepts. The macro appends the same four foreign options to info,
// render, list and check, so Run checks their foreign reading alike.
constexpr OptionSpec kInfoOptions[] = {BQ_FOREIGN_OPTIONS};
// --lossy and --format belong to render alone. Render itself refuses a --format name other than
// png, bmp, ppm, jpg or jpeg before it opens anything, printing the usage text and returning the
// usage exit code.
constexpr OptionSpec kRenderOptions[] = {{"--lossy", false}, {"--format", true}, BQ_FOREIGN_OPTIONS};
constexpr OptionSpec kListOptions[] = {{"--csv", false}, BQ_FOREIGN_OPTIONS};
constexpr OptionSpec kCheckOptions[] = {{"--json", false}, BQ_FOREIGN_OPTIONS};
#undef BQ_FOREIGN_OPTIONS
// "--dither" alone is Floyd-Steinberg; with --layout it may name the dither.
constexpr std::string_view kDitherNames[] = {"none", "floyd-steinberg", "atkinson", "bayer"};
// Every option encode accepts, on either of its forms (with or without --layout) as kUsage shows
// them. This table only says what ParseArguments takes; it holds no rule about which options go
// together.
constexpr OptionSpec kEncodeOptions[] = {
    {"--plain", false},  {"--coded", false},  {"--colors", true},     {"--dither", false, kDitherNames},
    {"--key", true},     {"--name", true},    {"--line", true},       {"--verbose", false},
    {"--force", false},  {"-o", true},        {"--layout", true},     {"--pixels", true},
    {"--background", true}, {"--compress", true}, {"--align", true}};
// encode takes "-" twice (standard input to standard output) and checks its operands itself.
constexpr int kEncodeMaxOperands = 1 << 20;

// Searched in order by main for the first argument; the names are distinct, so the order only sets
// the search order. Operand ranges: render takes exactly two (picture and output) and list exactly
// one. Info and check take one or more, with "-" at most once. Encode takes one or more, up to
// kEncodeMaxOperands.
const Command kCommands[] = {
    {"info", kInfoOptions, 1, kAnyNumber, bq::cli::Info},
    {"render", kRenderOptions, 2, 2, bq::cli::Render},
    {"list", kListOptions, 1, 1, bq::cli::List},
    {"check", kCheckOptions, 1, kAnyNumber, bq::cli::Check},
    {"encode", kEncodeOptions, 1, kEncodeMaxOperands, bq::cli::Encode, false},
};

// A wrong call: what is wrong, then how to call.
int WrongCall(const std::string& what) {
  std::fprintf(stderr, "%s\n%s", what.c_str(), kUsage);
  // Every wrong call ends here, so each returns the usage exit code; main and Run return it at
  // once.
  return bq::cli::kExitUsage;
}

// Writes the help or version text through an Output, as the commands write their results. Whatever
// FinishOutput returns becomes main's exit code, so a failed write (SIGPIPE is ignored in main)
// can be reported instead of ending the process.
int PrintAndFinish(const std::string& text) {
  bq::cli::Output out;
  out.Append(text);
  return bq::cli::FinishOutput(out);
}

// Checks the arguments in a fixed order and stops at the first fault, each one a usage error:
// parse errors, then the foreign options (only for commands that read foreign arrays), then too
// few operands, then too many, then a second "-". For example, info a - b - parses to four
// operands and passes the range 1 to any, but is refused because "-" occurs twice. Render - -
// passes, since its bound is 2 and the "-" count is checked only for kAnyNumber.
int Run(const Command& command, std::span<const std::string> args) {
  const bq::cli::Parsed parsed = bq::cli::ParseArguments(args, command.options);
  if (!parsed.error.empty()) return WrongCall(parsed.error);
  // Asked only of commands that read foreign arrays; for encode the empty string lets the checks
  // go on.
  const std::string foreignError = command.readsForeign ? bq::cli::ForeignOptionsOf(parsed.arguments).error : "";
  if (!foreignError.empty()) return WrongCall(foreignError);
  // Cast to int to compare with the int bounds.
  const auto count = static_cast<int>(parsed.arguments.operands.size());
  if (count < command.minOperands) {
    // Names the command, e.g. "zu wenige Argumente für render" for render with one operand; the
    // message for too many does not.
    return WrongCall(std::string("zu wenige Argumente für ") + command.name);
  }
  // kAnyNumber is tested first, so its -1 never serves as a bound.
  if (command.maxOperands != kAnyNumber && count > command.maxOperands) return WrongCall("zu viele Argumente");
  const auto& operands = parsed.arguments.operands;
  // Counts operands that are exactly "-"; a name such as "./-" reads a file and is not counted.
  // Applies only to kAnyNumber commands: render may take "-" twice, list has a single operand, and
  // encode checks its own.
  if (command.maxOperands == kAnyNumber && std::count(operands.begin(), operands.end(), "-") > 1) {
    return WrongCall("die Standardeingabe (-) kann nur einmal gelesen werden");
  }
  // The command's return value is passed back unchanged as main's exit code.
  return command.run(parsed.arguments);
}

}  // namespace

// Dispatches on the first argument alone. --help, -h and --version are taken only when they stand
// alone, and a known command name gets the rest of the arguments. Anything else is a usage error
// that names it as an option (when it starts with "-" and is longer than one character) or as a
// command.
int main(int argc, char** argv) {
  // A closed pipe is a failed write, reported with exit code 1, not a silent end.
  std::signal(SIGPIPE, SIG_IGN);
  // argv[0] is dropped; each argument is copied as its bytes stand, with no decoding of any
  // character set.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return WrongCall("es fehlt der Befehl");
  const std::string& command = args[0];
  // Only as the first argument: after a command word, --help goes to that command's parser like
  // any other argument.
  if (command == "--help" || command == "-h") {
    if (args.size() > 1) return WrongCall("zu viele Argumente");
    // Usage, a blank line, then the full help, all on standard output.
    return PrintAndFinish(std::string(kUsage) + "\n" + kHelp);
  }
  if (command == "--version") {
    if (args.size() > 1) return WrongCall("zu viele Argumente");
    // BQ_VERSION is pasted into the literal at compile time, so it must expand to a string
    // literal.
    return PrintAndFinish("bildquelle-cli " BQ_VERSION "\n");
  }
  for (const Command& c : kCommands) {
    // subspan(1) drops the command word, so Run parses from the first option or operand.
    if (command == c.name) return Run(c, std::span(args).subspan(1));
  }
  // A lone "-" has one character, so it is reported as an unknown command rather than an unknown
  // option; "-x" or "--foo" is named as an option.
  if (command.size() > 1 && command[0] == '-') return WrongCall("unbekannte Option: " + command);
  return WrongCall("unbekannter Befehl: " + command);
}
