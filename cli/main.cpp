// bildquelle-cli: reads a C-source picture through the same core as the viewer and
// prints its header as JSON, renders it to PNG, or lists its pixels.
#include <QImage>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "PictureState.h"
#include "PixelList.h"
#include "PixelStream.h"
#include "SourceReader.h"
#include "SourceText.h"

namespace {

// About 36 MB: never on the stack.
bq::PictureState g_state;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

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

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kExitFailure;
}

// Buffered output to stdout: rows are formatted straight into the buffer and written
// in blocks, so that no listing is ever held as one string.
class Output {
 public:
  ~Output() { Flush(); }

  void Append(std::string_view text) {
    if (text.size() > kSize - used_) Flush();
    if (text.size() > kSize) {  // longer than the whole buffer: straight through
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) failed_ = true;
      return;
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }

  template <typename Int>
  void AppendNumber(Int value) {
    if (kMaxNumber > kSize - used_) Flush();
    const auto result = std::to_chars(buffer_ + used_, buffer_ + kSize, value);
    used_ = static_cast<std::size_t>(result.ptr - buffer_);
  }

  void AppendHex4(std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[6] = {'0', 'x', kDigits[value >> 12 & 15], kDigits[value >> 8 & 15],
                    kDigits[value >> 4 & 15], kDigits[value & 15]};
    Append(std::string_view(text, sizeof text));
  }

  void Flush() {
    if (used_ > 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) failed_ = true;
    used_ = 0;
  }

  // True when every byte reached stdout.
  bool Finish() {
    Flush();
    if (std::fflush(stdout) != 0) failed_ = true;
    return !failed_;
  }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  static constexpr std::size_t kMaxNumber = 24;
  char buffer_[kSize]{};
  std::size_t used_ = 0;
  bool failed_ = false;
};

int FinishOutput(Output& out) {
  return out.Finish() ? kExitOk : Fail("Ausgabe kann nicht geschrieben werden");
}

// A JSON string literal of UTF-8 text; bytes that are no valid UTF-8 become U+FFFD.
void AppendJsonString(Output& out, std::string_view text) {
  out.Append("\"");
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.Append(std::string_view(escaped, 2));
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned{c});
      out.Append(escaped);
      ++i;
    } else if (c < 0x80) {
      out.Append(text.substr(i, 1));
      ++i;
    } else {
      // A sequence that the text's end cuts off is no valid UTF-8 either.
      const int length = bq::Utf8SequenceLength(text.substr(i));
      if (length > 0) {
        out.Append(text.substr(i, static_cast<std::size_t>(length)));
        i += static_cast<std::size_t>(length);
      } else {
        out.Append("\\uFFFD");
        ++i;
      }
    }
  }
  out.Append("\"");
}

// Reads the file into the state; on a file error the message is printed and false returned.
bool Load(const std::string& path, bq::ReadOutcome& outcome) {
  outcome = bq::ReadSource(g_state, path);
  if (outcome.Status == bq::ReadStatus::FileError) {
    Fail(outcome.Text);
    return false;
  }
  return true;
}

int Info(const std::string& path) {
  bq::ReadOutcome outcome;
  if (!Load(path, outcome)) return kExitFailure;
  Output out;
  const auto field = [&out](std::string_view name, auto value) {
    out.Append(name);
    out.AppendNumber(value);
  };
  field("{\"format\":", g_state.Format);
  field(",\"keyColor\":", g_state.KeyColor);
  field(",\"width\":", g_state.PicWidth);
  field(",\"height\":", g_state.PicHeight);
  field(",\"palCount\":", g_state.PalCount);
  field(",\"colorCount\":", g_state.ColorCount);
  field(",\"lines\":", outcome.Lines);
  out.Append(",\"report\":");
  AppendJsonString(out, outcome.Text);
  out.Append("}\n");
  return FinishOutput(out);
}

// Each pixel gets the colour the drawing puts into the off-screen bitmap.
void DecodeInto(QImage& image) {
  bq::ResetStream(g_state);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const bq::Rgb c = bq::NextPixelColor(g_state);  // red in the low byte
      row[x] = qRgb(static_cast<int>(c & 0xFFu), static_cast<int>(c >> 8 & 0xFFu),
                    static_cast<int>(c >> 16 & 0xFFu));
    }
  }
}

int Render(const std::string& path, const std::string& pngPath) {
  bq::ReadOutcome outcome;
  if (!Load(path, outcome)) return kExitFailure;
  const int width = g_state.PicWidth;
  const int height = g_state.PicHeight;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) return Fail("Bild ohne Pixel: " + size);
  if (!bq::FitsDrawing(g_state)) {
    return Fail("Bild zu groß zum Darstellen: " + size);
  }
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return Fail("Bild kann nicht angelegt werden: " + size);
  DecodeInto(image);
  if (!image.save(QString::fromStdString(pngPath), "PNG")) {
    return Fail("PNG kann nicht geschrieben werden: " + pngPath);
  }
  return kExitOk;
}

// The row text of the list view: "X:Y = index", or "X:Y = H" for the key colour.
void AppendRow(Output& out, const bq::PixelEntry& e) {
  out.AppendNumber(e.X);
  out.Append(":");
  out.AppendNumber(e.Y);
  out.Append(" = ");
  if ((e.Flags & bq::kFlagKeyColor) != 0) {
    out.Append("H");
  } else {
    out.AppendNumber(unsigned{e.PalIndex});
  }
  out.Append("\n");
}

void AppendCsvRow(Output& out, const bq::PixelEntry& e) {
  out.AppendNumber(e.X);
  out.Append(",");
  out.AppendNumber(e.Y);
  out.Append(",");
  out.AppendHex4(e.Color);
  out.Append(",");
  out.AppendNumber(unsigned{e.PalIndex});
  out.Append(",");
  out.AppendNumber(unsigned{e.Flags});
  out.Append("\n");
}

int List(const std::string& path, bool csv) {
  bq::ReadOutcome outcome;
  if (!Load(path, outcome)) return kExitFailure;
  const std::int32_t count = bq::ListPixels(g_state);
  Output out;
  if (csv) out.Append("x,y,color,palIndex,flags\n");
  for (std::int32_t i = 0; i < count; ++i) {
    const bq::PixelEntry& e = g_state.PixelList[static_cast<std::size_t>(i)];
    if (csv) {
      AppendCsvRow(out, e);
    } else {
      AppendRow(out, e);
    }
  }
  return FinishOutput(out);
}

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
  bool csv = false;
  if (command == "list") {
    const auto flag = std::find(args.begin(), args.end(), std::string("--csv"));
    if (flag != args.end()) {
      csv = true;
      args.erase(flag);
    }
  }
  if (std::any_of(args.begin(), args.end(), IsOption)) return Usage();
  if (command == "info" && args.size() == 1) return Info(args[0]);
  if (command == "render" && args.size() == 2) return Render(args[0], args[1]);
  if (command == "list" && args.size() == 1) return List(args[0], csv);
  return Usage();
}
