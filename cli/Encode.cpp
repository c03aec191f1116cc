// encode: a PNG, or any other picture Qt reads, written as C source through the core's encoder.
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "Encoder.h"
#include "FileHandle.h"
#include "InputBytes.h"
#include "Output.h"
#include "OutputFile.h"
#include "PngReader.h"

namespace bq::cli {

namespace {

constexpr const char* kEncodeUsage =
    "Aufruf:\n"
    "  bildquelle-cli encode [OPTIONEN] BILD AUSGABE.c\n"
    "  bildquelle-cli encode [OPTIONEN] BILD... -o VERZEICHNIS\n"
    "  (bildquelle-cli --help erklärt die Optionen)\n";

struct EncodeArgs {
  EncodeOptions options;
  std::optional<std::string> name;
  std::optional<std::string> outputDir;  // -o DIR
  bool verbose = false;
  bool force = false;
  std::vector<std::string> files;  // IN... and, without -o, OUT last
};

// A whole number within [low, high], decimal or with 0x hexadecimal; nothing else.
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fputs(kEncodeUsage, stderr);
  return kExitUsage;
}

// Fills args from the parsed arguments; returns kExitOk, or the exit code of a usage
// error already reported.
int ParseArgs(const Arguments& given, EncodeArgs& args) {
  const bool plain = given.Has("--plain");
  const bool coded = given.Has("--coded");
  args.verbose = given.Has("--verbose");
  args.force = given.Has("--force");
  args.options.Dither = given.Has("--dither");
  const auto value = [&given](const char* name) { return given.options.at(name); };
  if (given.Has("--colors")) {
    const std::optional<int> n = ParseNumber(value("--colors"), 2, 256);
    if (!n) return UsageError("--colors: eine Zahl von 2 bis 256, nicht " + value("--colors"));
    args.options.Colors = *n;
  }
  if (given.Has("--key")) {
    const std::optional<int> n = ParseNumber(value("--key"), 0, 0xFFFF);
    if (!n) return UsageError("--key: ein Farbwort von 0 bis 0xFFFF, nicht " + value("--key"));
    args.options.Key = static_cast<Color16>(*n);
  }
  if (given.Has("--line")) {
    const std::optional<int> n = ParseNumber(value("--line"), 1, kMaxWordsPerLine);
    if (!n) {
      return UsageError("--line: eine Zahl von 1 bis " + std::to_string(kMaxWordsPerLine) + ", nicht " + value("--line"));
    }
    args.options.Layout.WordsPerLine = *n;
  }
  if (given.Has("--name")) {
    if (!IsCIdentifier(value("--name"))) {
      return UsageError("--name: kein gültiger C-Bezeichner (Buchstaben, Ziffern, _, kein Schlüsselwort, höchstens " +
                        std::to_string(kMaxNameLength) + " Zeichen): " + value("--name"));
    }
    args.name = value("--name");
  }
  if (given.Has("-o")) args.outputDir = value("-o");
  args.files = given.operands;
  if (plain && coded) return UsageError("--plain und --coded schließen einander aus");
  if (plain && args.options.Colors != 0) return UsageError("--colors gilt nur für kodierte Ausgabe, nicht mit --plain");
  if (args.options.Dither && args.options.Colors == 0) return UsageError("--dither nur mit --colors");
  args.options.Use = plain ? Coding::Plain : coded ? Coding::Coded : Coding::Smallest;
  if (args.outputDir) {
    if (args.name && args.files.size() > 1) return UsageError("--name nur mit einem Eingabebild");
  } else if (args.files.size() != 2) {
    return UsageError(args.files.size() < 2 ? "es fehlen Eingabebild und Ausgabedatei"
                                            : "mehrere Eingabebilder nur mit -o VERZEICHNIS");
  }
  return kExitOk;
}

// The picture as 0xAARRGGBB words, which is what RGB32 (alpha always 0xFF) and ARGB32
// hold in memory; others are converted.
QImage ToArgb(const QImage& image) {
  if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) return image;
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Qt's picture to the sink, row by row.
void Feed(const QImage& image, RowSink& sink) {
  const QImage argb = ToArgb(image);
  if (!sink.Begin(argb.width(), argb.height())) return;
  const auto width = static_cast<std::size_t>(argb.width());
  for (int y = 0; y < argb.height(); ++y) {
    sink.Row({reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y)), width});
  }
}

// The picture of the file, or of all of standard input for "-", into the sink: a PNG row
// by row as it is decoded, so that the picture is never whole in memory; any other
// picture through Qt. False with the German error when the picture cannot be read.
bool ReadPicture(const std::string& input, RowSink& sink, std::string& error) {
  QImage image;
  if (input == "-") {
    const std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::span<const unsigned char> png(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (StartsAsPng(png)) {
      const PngResult read = ReadPng(png, sink);
      if (read.Status != PngStatus::Damaged) return true;
      error = "Bild von der Standardeingabe kann nicht gelesen werden (" + read.Reason + ")";
      return false;
    }
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!image.loadFromData(data)) {
      error = "Bild von der Standardeingabe kann nicht gelesen werden";
      return false;
    }
    Feed(image, sink);
    return true;
  }
  FileHandle fd(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (fd.get() >= 0 && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode)) {
    InputBytes bytes(fd.get(), static_cast<std::uint64_t>(status.st_size));
    if (StartsAsPng(bytes.Peek(8))) {
      const PngResult read = ReadPng(bytes, sink);
      if (read.Status != PngStatus::Damaged) return true;
      error = "Bild kann nicht gelesen werden: " + input + " (" + read.Reason + ")";
      return false;
    }
  }
  QImageReader reader(QString::fromStdString(input));
  // No silent cut: a picture larger than Qt's default allocation limit is still read,
  // and the encoder refuses it by its own limits.
  reader.setAllocationLimit(0);
  if (!reader.read(&image)) {
    error = "Bild kann nicht gelesen werden: " + input + " (" + reader.errorString().toStdString() + ")";
    return false;
  }
  Feed(image, sink);
  return true;
}

// The encoder as the readers' sink.
class EncoderRows : public RowSink {
 public:
  explicit EncoderRows(PictureEncoder& encoder) : encoder_(encoder) {}
  bool Begin(int width, int height) override { return encoder_.Begin(width, height); }
  void Row(std::span<const std::uint32_t> argb) override { encoder_.AddRow(argb); }

 private:
  PictureEncoder& encoder_;
};

void PrintChoice(const std::string& output, const Encoded& e) {
  if (e.Plain) {
    std::fprintf(stderr, "%s: unkodiert, %zu Farben, %zu Wörter\n", output.c_str(), e.Colors, e.PlainWords);
    return;
  }
  const CodeChoice& c = e.Choice;
  std::fprintf(stderr,
               "%s: kodiert, %d Bit je Code, %zu Farben (Indexcodes 0 bis %d), %zu Codes, davon %zu Läufe, "
               "%zu Wörter (unkodiert %zu Wörter)\n",
               output.c_str(), c.CodeBits, e.Colors, c.ColorCount, c.Codes, c.RunCodes, c.Words, e.PlainWords);
  std::string tried = "  je Codebreite:";
  for (const CodeChoice& t : e.Tried) {
    tried.append(" ").append(std::to_string(t.CodeBits)).append(" Bit ").append(std::to_string(t.Words)).append(" Wörter,");
  }
  tried.back() = '\n';
  std::fputs(tried.c_str(), stderr);
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// One picture from input to output; the array is called `name`.
int EncodeOne(const EncodeArgs& args, const std::string& input, const std::string& output, const std::string& name,
              std::span<const std::string> inputs) {
  const std::string refusal = OutputRefusal(inputs, output, args.force ? Overwrite::Always : Overwrite::Never);
  if (!refusal.empty()) return Fail(refusal);
  EncodeOptions options = args.options;
  options.Layout.Name = name;
  options.Layout.Origin = "geschrieben von bildquelle-cli encode";
  PictureEncoder encoder(options);
  EncoderRows rows(encoder);
  std::string error;
  if (!ReadPicture(input, rows, error)) return Fail(error);
  const Encoded e = encoder.Finish();
  if (!e.Refusal.empty()) return Fail((input == "-" ? "Standardeingabe" : input) + ": " + e.Refusal);
  if (args.verbose) PrintChoice(output == "-" ? "Standardausgabe" : output, e);
  const std::string written = WriteOutput(output, [&encoder](const auto& put) { encoder.WriteText(put); });
  return written.empty() ? kExitOk : Fail(written);
}

}  // namespace

int Encode(const Arguments& given) {
  EncodeArgs args;
  if (const int code = ParseArgs(given, args); code != kExitOk) return code;
  if (!args.outputDir) {
    const std::string& input = args.files[0];
    const std::string& output = args.files[1];
    // Without --name the output's file name names the array; for standard output the input's.
    const std::string base = output != "-" ? Stem(output) : input != "-" ? Stem(input) : "";
    return EncodeOne(args, input, output, args.name ? *args.name : MakeCIdentifier(base), {args.files.data(), 1});
  }
  // DIR/NAME.c for each input; two inputs that would give the same name are refused
  // before anything is written, so that neither overwrites the other.
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& input : args.files) {
    names.push_back(args.name ? *args.name : MakeCIdentifier(input == "-" ? "" : Stem(input)));
    if (!seen.insert(names.back()).second) {
      return Fail("Zwei Eingabebilder ergäben dieselbe Ausgabe " + names.back() + ".c in " + *args.outputDir);
    }
  }
  int result = kExitOk;
  for (std::size_t i = 0; i < args.files.size(); ++i) {
    const std::string output = (std::filesystem::path(*args.outputDir) / (names[i] + ".c")).string();
    if (EncodeOne(args, args.files[i], output, names[i], args.files) != kExitOk) result = kExitFailure;
  }
  return result;
}

}  // namespace bq::cli
