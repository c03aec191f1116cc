// encode: a PNG, or any other picture Qt reads, written as C source through the core's encoder.
#include <fcntl.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foreign/CText.h"
#include "Commands.h"
#include "Encoder.h"
#include "FileHandle.h"
#include "InputBytes.h"
#include "foreign/Layouts.h"
#include "Output.h"
#include "OutputFile.h"
#include "PictureState.h"
#include "PngReader.h"
#include "SourceReader.h"
#include "foreign/WriteLayouts.h"

namespace bq::cli {

namespace {

constexpr const char* kEncodeUsage =
    "Aufruf:\n"
    "  bildquelle-cli encode [OPTIONEN] BILD AUSGABE.c\n"
    "  bildquelle-cli encode [OPTIONEN] BILD... -o VERZEICHNIS\n"
    "  bildquelle-cli encode --layout LAYOUT [OPTIONEN] BILD AUSGABE | BILD... -o VERZEICHNIS\n"
    "  (bildquelle-cli --help erklärt die Optionen)\n";

struct EncodeArgs {
  EncodeOptions options;
  // --layout: another tool's array instead of the native format.
  std::optional<foreign::Layout> layout;
  foreign::WriteOptions write;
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

// One input and one output, or inputs and -o; --name only for one input.
int CheckOperands(const EncodeArgs& args) {
  if (args.outputDir) {
    if (args.name && args.files.size() > 1) return UsageError("--name nur mit einem Eingabebild");
  } else if (args.files.size() != 2) {
    return UsageError(args.files.size() < 2 ? "es fehlen Eingabebild und Ausgabedatei"
                                            : "mehrere Eingabebilder nur mit -o VERZEICHNIS");
  }
  return kExitOk;
}

std::string Joined(const std::vector<std::string_view>& names, std::string_view between) {
  std::string text;
  for (const std::string_view name : names) {
    if (!text.empty()) text.append(between);
    text.append(name);
  }
  return text;
}

std::string WritableLayoutNames() {
  std::vector<std::string_view> names;
  for (const foreign::Layout layout : foreign::WritableLayouts()) names.emplace_back(foreign::LayoutName(layout));
  return Joined(names, " ");
}

// "#RRGGBB" or "0xRRGGBB" as 0xRRGGBB.
std::optional<std::uint32_t> ParseColour(std::string_view text) {
  if (text.starts_with("#")) {
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  } else {
    return std::nullopt;
  }
  std::uint32_t colour = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), colour, 16);
  if (text.size() != 6 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return colour;
}

// --key with a layout: a colour word as the native encoder takes it, meaning the colour the
// viewer shows for it, or a colour as #RRGGBB.
std::optional<std::uint32_t> ParseLayoutKey(std::string_view text) {
  if (const std::optional<int> word = ParseNumber(text, 0, 0xFFFF)) {
    return ToArgb(EntryToColor(Color16ToEntry(static_cast<Color16>(*word)))) & 0xFFFFFFu;
  }
  if (!text.starts_with("#")) return std::nullopt;
  return ParseColour(text);
}

// lvgl-v9's own options: --compress rle|lz4|none and --align BYTES.
int ParseLvglArgs(const Arguments& given, EncodeArgs& args) {
  const bool lvgl = args.layout == foreign::Layout::LvglV9;
  for (const char* lvglOnly : {"--compress", "--align"}) {
    if (given.Has(lvglOnly) && !lvgl) return UsageError(std::string(lvglOnly) + " nur mit --layout lvgl-v9");
  }
  if (given.Has("--compress")) {
    const std::string& method = given.options.at("--compress");
    if (method != "rle" && method != "lz4" && method != "none") {
      return UsageError("--compress: rle, lz4 oder none, nicht " + method);
    }
    args.write.compression = method == "rle"   ? foreign::Compression::LvglRle
                             : method == "lz4" ? foreign::Compression::LvglLz4
                                               : foreign::Compression::None;
  }
  if (given.Has("--align")) {
    const std::optional<int> n = ParseNumber(given.options.at("--align"), 1, 0xFFFF);
    if (!n) return UsageError("--align: eine Zahl von 1 bis 65535 Bytes, nicht " + given.options.at("--align"));
    args.write.align = static_cast<std::uint32_t>(*n);
  }
  return kExitOk;
}

// A layout the reader takes by name (info --layout), written by encode or not.
bool ReaderKnowsLayout(std::string_view name) {
  // Every value of the layout's type by its name: a new layout is known as soon as it is
  // named, and a value that is none is named as the raw reading is.
  using Value = std::underlying_type_t<foreign::Layout>;
  for (unsigned value = 0; value <= std::numeric_limits<Value>::max(); ++value) {
    if (name == foreign::LayoutName(static_cast<foreign::Layout>(value))) return true;
  }
  return false;
}

// The options of --layout into args.write; the native encoder's own options are refused.
int ParseLayoutArgs(const Arguments& given, EncodeArgs& args) {
  const auto value = [&given](const char* name) { return given.options.at(name); };
  const std::string& name = value("--layout");
  for (const foreign::Layout layout : foreign::WritableLayouts()) {
    if (name == foreign::LayoutName(layout)) args.layout = layout;
  }
  if (!args.layout && ReaderKnowsLayout(name)) {
    return UsageError("--layout " + name + ": dieses Layout kann encode noch nicht schreiben (bekannt: " +
                      WritableLayoutNames() + ")");
  }
  if (!args.layout) return UsageError("--layout: unbekanntes Layout: " + name + " (bekannt: " + WritableLayoutNames() + ")");
  args.write.layout = *args.layout;
  for (const char* nativeOnly : {"--plain", "--coded", "--colors", "--line", "--verbose"}) {
    if (given.Has(nativeOnly)) return UsageError(std::string(nativeOnly) + " gilt nicht mit --layout");
  }
  if (given.Has("--pixels")) {
    const auto pixels = foreign::PixelsFor(*args.layout, value("--pixels"));
    if (!pixels) {
      return UsageError("--pixels " + value("--pixels") + ": das Layout " + name + " schreibt " +
                        Joined(foreign::LayoutPixelNames(*args.layout), ", "));
    }
    args.write.pixels = std::string(*pixels);
  }
  if (given.Has("--dither")) {
    const std::string& dither = value("--dither");
    args.write.dither = dither == "none"       ? foreign::Dither::None
                        : dither == "atkinson" ? foreign::Dither::Atkinson
                        : dither == "bayer"    ? foreign::Dither::Bayer
                                               : foreign::Dither::FloydSteinberg;
  }
  if (given.Has("--background")) {
    args.write.background = ParseColour(value("--background"));
    if (!args.write.background) {
      return UsageError("--background: eine Farbe als #RRGGBB oder 0xRRGGBB, nicht " + value("--background"));
    }
  }
  if (given.Has("--key")) {
    if (given.Has("--background")) return UsageError("--key und --background schließen einander aus");
    args.write.key = ParseLayoutKey(value("--key"));
    if (!args.write.key) {
      return UsageError("--key: ein Farbwort von 0 bis 0xFFFF oder eine Farbe als #RRGGBB, nicht " + value("--key"));
    }
  }
  return ParseLvglArgs(given, args);
}

// Fills args from the parsed arguments; returns kExitOk, or the exit code of a usage
// error already reported.
int ParseArgs(const Arguments& given, EncodeArgs& args) {
  const bool plain = given.Has("--plain");
  const bool coded = given.Has("--coded");
  args.verbose = given.Has("--verbose");
  args.force = given.Has("--force");
  const auto value = [&given](const char* name) { return given.options.at(name); };
  if (given.Has("--layout")) {
    if (const int code = ParseLayoutArgs(given, args); code != kExitOk) return code;
  } else {
    for (const char* layoutOnly : {"--pixels", "--background", "--compress", "--align"}) {
      if (given.Has(layoutOnly)) return UsageError(std::string(layoutOnly) + " nur mit --layout");
    }
    // Without a layout the dither is the encoder's Floyd-Steinberg.
    if (given.Has("--dither") && !value("--dither").empty() && value("--dither") != "floyd-steinberg") {
      return UsageError("--dither " + value("--dither") + " nur mit --layout; ohne --layout verteilt --dither nach "
                        "Floyd-Steinberg");
    }
    args.options.Dither = given.Has("--dither");
  }
  if (given.Has("--colors")) {
    const std::optional<int> n = ParseNumber(value("--colors"), 2, 256);
    if (!n) return UsageError("--colors: eine Zahl von 2 bis 256, nicht " + value("--colors"));
    args.options.Colors = *n;
  }
  if (given.Has("--key") && !args.layout) {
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
  if (given.Has("-o")) {
    // "" would put the outputs into the current folder, which no one asked for.
    if (value("-o").empty()) return UsageError("-o: der Name des Verzeichnisses ist leer");
    args.outputDir = value("-o");
  }
  args.files = given.operands;
  if (args.layout) {
    return CheckOperands(args);
  }
  if (plain && coded) return UsageError("--plain und --coded schließen einander aus");
  if (plain && args.options.Colors != 0) return UsageError("--colors gilt nur für kodierte Ausgabe, nicht mit --plain");
  if (args.options.Dither && args.options.Colors == 0) return UsageError("--dither nur mit --colors");
  args.options.Use = plain ? Coding::Plain : coded ? Coding::Coded : Coding::Smallest;
  return CheckOperands(args);
}

// The most bytes standard input, or a pipe or device named as input, may bring: the
// largest picture the encoder takes at 8 bytes a pixel (16-bit RGBA without compression,
// the widest any reader takes), and a mebibyte for headers and tables. More is refused
// unread, so that memory stays bounded whatever comes in.
constexpr std::uint64_t kMostStreamBytes = kMaxDrawPixels * 8 + (std::uint64_t{1} << 20);
// The most Qt's readers may allocate for a picture, in mebibytes: the largest the
// encoder takes, at 8 bytes a pixel.
constexpr int kQtAllocationLimit = static_cast<int>(kMaxDrawPixels * 8 >> 20);

// The picture as 0xAARRGGBB words, which is what RGB32 (alpha always 0xFF) and ARGB32
// hold in memory; others are converted.
QImage ToArgb(const QImage& image) {
  if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) return image;
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Qt's picture to the sink, row by row, after Begin.
void FeedRows(const QImage& image, RowSink& sink) {
  const QImage argb = ToArgb(image);
  const auto width = static_cast<std::size_t>(argb.width());
  for (int y = 0; y < argb.height(); ++y) {
    sink.Row({reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y)), width});
  }
}

// A picture in any format Qt reads but PNG, bounded: the size its header gives goes to
// the sink before anything of that size is allocated, and Qt allocates no more than the
// largest picture the encoder takes. `error` gets the German text, with `failure` as its
// start, when Qt cannot read it.
bool ReadWithQt(QImageReader& reader, RowSink& sink, const std::string& failure, std::string& error) {
  reader.setAllocationLimit(kQtAllocationLimit);
  const QSize announced = reader.size();
  if (announced.isValid() && !sink.Begin(announced.width(), announced.height())) return true;
  QImage image;
  if (!reader.read(&image)) {
    error = failure;
    return false;
  }
  if (!announced.isValid()) {
    if (!sink.Begin(image.width(), image.height())) return true;
  } else if (image.size() != announced) {
    error = failure + " (andere Größe als im Kopf angegeben)";
    return false;
  }
  FeedRows(image, sink);
  return true;
}

// The picture of a PNG through the PNG reader.
bool ReadPngInput(InputBytes& input, std::uint64_t length, RowSink& sink, const std::string& failure,
                  std::string& error) {
  const PngResult png = ReadPng(input, length, sink);
  if (png.Status != PngStatus::Damaged) return true;
  error = failure + " (" + png.Reason + ")";
  return false;
}

std::string TooLong(const std::string& what) {
  return what + " ist länger als jedes Bild, das sich kodieren lässt (mehr als " +
         std::to_string(kMostStreamBytes) + " Bytes)";
}

// A picture from standard input or from a pipe or device: a PNG as its rows come, up to
// its end chunk; any other picture Qt knows by its start collected for Qt up to
// kMostStreamBytes.
bool ReadStream(int fd, const std::string& what, RowSink& sink, const std::string& failure, std::string& error) {
  InputBytes input(fd, kMostStreamBytes);
  if (StartsAsPng(input.Peek(8))) {
    if (ReadPngInput(input, kMostStreamBytes, sink, failure, error)) return true;
    if (input.PastLimit()) error = TooLong(what);
    return false;
  }
  // Only what Qt knows as a picture by its first bytes is read further.
  const std::span<const unsigned char> start = input.Peek(InputBytes::kBlockSize);
  QByteArray head = QByteArray::fromRawData(reinterpret_cast<const char*>(start.data()), static_cast<qsizetype>(start.size()));
  QBuffer headBuffer(&head);
  headBuffer.open(QIODevice::ReadOnly);
  if (QImageReader::imageFormat(&headBuffer).isEmpty()) {
    error = failure;
    return false;
  }
  std::string bytes;
  if (!input.ReadRest(bytes)) {
    error = input.PastLimit() ? TooLong(what) : failure + " (" + ErrorReason(input.Error()) + ")";
    return false;
  }
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return ReadWithQt(reader, sink, failure, error);
}

// The picture of the file, or of standard input for "-", into the sink: a PNG row by row
// as it is decoded, so that the picture is never whole in memory; any other picture
// through Qt. False with the German error when the picture cannot be read.
bool ReadPicture(const std::string& input, RowSink& sink, std::string& error) {
  if (input == "-") {
    return ReadStream(STDIN_FILENO, "Standardeingabe", sink, "Bild von der Standardeingabe kann nicht gelesen werden",
                      error);
  }
  const std::string failure = "Bild kann nicht gelesen werden: " + input;
  FileHandle fd(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  const bool opened = fd.get() >= 0 && ::fstat(fd.get(), &status) == 0 && !S_ISDIR(status.st_mode);
  if (opened && !S_ISREG(status.st_mode)) return ReadStream(fd.get(), input, sink, failure, error);
  if (opened) {
    const auto length = static_cast<std::uint64_t>(status.st_size);
    InputBytes bytes(fd.get(), length);
    if (StartsAsPng(bytes.Peek(8))) return ReadPngInput(bytes, length, sink, failure, error);
  }
  // What cannot be opened Qt tries as well, and words why not.
  QImageReader reader(QString::fromStdString(input));
  if (ReadWithQt(reader, sink, failure, error)) return true;
  if (error == failure) error += " (" + reader.errorString().toStdString() + ")";
  return false;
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

std::string Hex4(std::uint32_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", word & 0xFFFFu);
  return text;
}

// The German words for why the encoder wrote nothing, with the options that would help.
std::string RefusalText(const Encoded& e, const EncodeOptions& options) {
  const std::string size = SizeText(e.Width, e.Height);
  const std::string readerLimit = "der Leser speichert höchstens " + std::to_string(kPixelByteLimit) +
                                  " Bytes Pixeldaten (" + std::to_string(kMaxDataWords) + " Wörter)";
  const std::string colorsHint =
      e.ColorsThatFit != 0 ? "; mit --colors " + std::to_string(e.ColorsThatFit) + " passen die Daten kodiert hinein" : "";
  switch (e.Refusal) {
    case EncodeRefusal::None: return "";
    case EncodeRefusal::NoPixels: return NoPixelsMessage(e.Width, e.Height);
    case EncodeRefusal::SideTooLarge:
      return "Bild zu groß: " + size + " Pixel, Breite und Höhe sind höchstens " + std::to_string(kMaxSide);
    case EncodeRefusal::TooManyPixels:
      return "Bild zu groß: " + size + " Pixel, der Betrachter zeigt höchstens " + std::to_string(kMaxDrawPixels) +
             " Pixel";
    case EncodeRefusal::TransparentWithoutKey:
      return "Das Bild hat " + std::to_string(e.Transparent) +
             " durchsichtige Pixel; mit --key FARBWORT bekommen sie dieses Farbwort";
    case EncodeRefusal::KeyZero:
      return "--key 0: das Farbwort 0 heißt „keine Schlüsselfarbe“, " +
             (e.Transparent == 1 ? std::string("das durchsichtige Pixel würde")
                                 : "die " + std::to_string(e.Transparent) + " durchsichtigen Pixel würden") +
             " deckend schwarz wie die deckenden Pixel mit Farbwort 0x0000 (" + std::to_string(e.KeyPixels) +
             " im Bild); ein anderes Farbwort wählen";
    case EncodeRefusal::KeyInPicture:
      return "--key " + Hex4(options.Key.value_or(0)) + ": " + std::to_string(e.KeyPixels) +
             (e.KeyPixels == 1 ? " deckendes Pixel hat dieses Farbwort und würde"
                               : " deckende Pixel haben dieses Farbwort und würden") +
             " durchsichtig; ein Farbwort wählen, das im Bild nicht vorkommt";
    case EncodeRefusal::TooManyColorsForCoded:
      return "Zu viele Farben für --coded: " + std::to_string(e.Colors) +
             " Farbwörter, eine Palette hat höchstens 256; --colors 256 verringert sie";
    case EncodeRefusal::PlainTooLong:
      return "Unkodierte Pixeldaten zu lang: " + std::to_string(e.PlainWords) + " Wörter, " + readerLimit +
             (e.CodedFits ? "; kodiert (ohne --plain) passen sie hinein" : colorsHint);
    case EncodeRefusal::CodedTooLong:
      return "Kodierte Pixeldaten zu lang: " + std::to_string(e.Choice.Words) + " Wörter, " + readerLimit + colorsHint;
  }
  return "";
}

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

// Why a named picture file cannot be read at all, in German, or "" when it opens as a
// file: the reasons of every other input, not the reader's English ones.
std::string UnopenableReason(const std::string& input) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const FileHandle file(::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) return bq::ErrorReason(errno);
  return S_ISDIR(info.st_mode) ? bq::ErrorReason(EISDIR) : std::string();
}

// One picture from input to output through the encoder, which is restarted; the array is
// called `name`.
int EncodeOne(PictureEncoder& encoder, const EncodeArgs& args, const std::string& input, const std::string& output,
              const std::string& name, std::span<const std::string> inputs) {
  const std::string refusal = OutputRefusal(inputs, output, args.force ? Overwrite::Always : Overwrite::Never);
  if (!refusal.empty()) return Fail(refusal);
  EncodeOptions options = args.options;
  options.Layout.Name = name;
  options.Layout.Origin = "geschrieben von bildquelle-cli encode";
  encoder.Restart(options);
  EncoderRows rows(encoder);
  if (input != "-") {
    if (const std::string reason = UnopenableReason(input); !reason.empty()) {
      return Fail("Bild kann nicht gelesen werden: " + input + " (" + reason + ")");
    }
  }
  std::string error;
  if (!ReadPicture(input, rows, error)) return Fail(error);
  const Encoded e = encoder.Finish();
  if (e.Refusal != EncodeRefusal::None) {
    return Fail((input == "-" ? "Standardeingabe" : input) + ": " + RefusalText(e, options));
  }
  if (args.verbose) PrintChoice(output == "-" ? "Standardausgabe" : output, e);
  const std::string written = WriteOutput(output, [&encoder](const auto& put) { encoder.WriteText(put); });
  return written.empty() ? kExitOk : Fail(written);
}

// The picture whole, for the layouts' writer: reductions and pages need every row. One
// buffer serves all the pictures of a call.
class WholePicture : public RowSink {
 public:
  bool Begin(int width, int height) override {
    width_ = width;
    height_ = height;
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
    if (pixels == 0 || pixels > kMaxDrawPixels) return false;
    argb_.clear();
    argb_.reserve(static_cast<std::size_t>(pixels));
    return true;
  }
  void Row(std::span<const std::uint32_t> argb) override { argb_.insert(argb_.end(), argb.begin(), argb.end()); }

  // The German reason a size is refused, or "" when the picture was taken whole.
  std::string SizeRefusal() const {
    const std::uint64_t expected = static_cast<std::uint64_t>(std::max(width_, 0)) * static_cast<std::uint64_t>(std::max(height_, 0));
    if (expected == 0) return NoPixelsMessage(width_, height_);
    if (expected > kMaxDrawPixels) {
      return "Bild zu groß: " + SizeText(width_, height_) + " Pixel, höchstens " +
             std::to_string(kMaxDrawPixels) + " Pixel";
    }
    return argb_.size() == expected ? "" : "Bild unvollständig gelesen";
  }
  foreign::ArgbPixels Pixels() const {
    return {static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), argb_};
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> argb_;
};

std::string LayoutRefusalText(const foreign::WriteResult& r, const foreign::ArgbPixels& picture,
                              foreign::Layout layout) {
  switch (r.refusal) {
    case foreign::WriteRefusal::None: return "";
    case foreign::WriteRefusal::NoPixels: return "Bild ohne Pixel";
    case foreign::WriteRefusal::TooLarge:
      return "Bild zu groß, höchstens " + std::to_string(kMaxDrawPixels) + " Pixel";
    case foreign::WriteRefusal::Transparent:
      return "Das Bild hat " + std::to_string(r.transparent) + " durchsichtige Pixel, und " + r.pixels +
             " hat kein Alpha; mit --background FARBE werden alle Pixel auf diese Farbe gelegt, mit --key FARBE "
             "bekommen die durchsichtigen diese Farbe";
    case foreign::WriteRefusal::SideTooLarge:
      if (layout == foreign::Layout::LvglV9) {
        return "Bild zu groß für " + r.pixels + ": Breite, Höhe und Bytes einer Zeile sind höchstens " +
               std::to_string(r.mostSide) + ", die Daten höchstens " + std::to_string(foreign::kMaxElementBytes) +
               " Bytes";
      }
      return "Bild zu groß für " + std::string(foreign::LayoutName(layout)) + ": " + std::to_string(picture.width) +
             " x " + std::to_string(picture.height) + " Pixel, Breite und Höhe sind höchstens " +
             std::to_string(r.mostSide);
  }
  return "";
}

// One picture from input to output as the layout's array called `name`.
int EncodeLayoutOne(foreign::ForeignWriter& writer, WholePicture& picture, const EncodeArgs& args,
                    const std::string& input, const std::string& output, const std::string& name,
                    std::span<const std::string> inputs) {
  const std::string refusal = OutputRefusal(inputs, output, args.force ? Overwrite::Always : Overwrite::Never);
  if (!refusal.empty()) return Fail(refusal);
  if (input != "-") {
    if (const std::string reason = UnopenableReason(input); !reason.empty()) {
      return Fail("Bild kann nicht gelesen werden: " + input + " (" + reason + ")");
    }
  }
  std::string error;
  if (!ReadPicture(input, picture, error)) return Fail(error);
  const std::string what = input == "-" ? "Standardeingabe" : input;
  if (const std::string size = picture.SizeRefusal(); !size.empty()) return Fail(what + ": " + size);
  foreign::WriteOptions options = args.write;
  options.name = name;
  const foreign::WriteResult result = writer.Prepare(picture.Pixels(), options);
  if (result.refusal != foreign::WriteRefusal::None) {
    return Fail(what + ": " + LayoutRefusalText(result, picture.Pixels(), options.layout));
  }
  const std::string written = WriteOutput(output, [&writer](const auto& put) { writer.WriteText(put); });
  return written.empty() ? kExitOk : Fail(written);
}

// The file name -o gives a picture of the layout: XBM and XPM by their own endings.
std::string OutputSuffix(const EncodeArgs& args) {
  if (args.layout == foreign::Layout::Xbm) return ".xbm";
  if (args.layout == foreign::Layout::Xpm) return ".xpm";
  return ".c";
}

}  // namespace

int Encode(const Arguments& given) {
  EncodeArgs args;
  if (const int code = ParseArgs(given, args); code != kExitOk) return code;
  // Made only for the path taken: the encoder's tables, or the layouts' buffers.
  std::optional<PictureEncoder> encoder;
  std::optional<foreign::ForeignWriter> writer;
  std::optional<WholePicture> picture;
  if (args.layout) {
    writer.emplace();
    picture.emplace();
  } else {
    encoder.emplace(args.options);  // one for all the pictures: its tables are made once
  }
  const auto encodeOne = [&](const std::string& input, const std::string& output, const std::string& name,
                             std::span<const std::string> inputs) {
    return args.layout ? EncodeLayoutOne(*writer, *picture, args, input, output, name, inputs)
                       : EncodeOne(*encoder, args, input, output, name, inputs);
  };
  if (!args.outputDir) {
    const std::string& input = args.files[0];
    const std::string& output = args.files[1];
    // Without --name the output's file name names the array; for standard output the input's.
    const std::string base = output != "-" ? Stem(output) : input != "-" ? Stem(input) : "";
    return encodeOne(input, output, args.name ? *args.name : MakeCIdentifier(base), {args.files.data(), 1});
  }
  // DIR/NAME.c for each input; two inputs that would give the same name are refused
  // before anything is written, so that neither overwrites the other.
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& input : args.files) {
    names.push_back(args.name ? *args.name : MakeCIdentifier(input == "-" ? "" : Stem(input)));
    if (!seen.insert(names.back()).second) {
      return Fail("Zwei Eingabebilder ergäben dieselbe Ausgabe " + names.back() + OutputSuffix(args) + " in " +
                  *args.outputDir);
    }
  }
  int result = kExitOk;
  for (std::size_t i = 0; i < args.files.size(); ++i) {
    const std::string output = (std::filesystem::path(*args.outputDir) / (names[i] + OutputSuffix(args))).string();
    if (encodeOne(args.files[i], output, names[i], args.files) != kExitOk) result = kExitFailure;
  }
  return result;
}

}  // namespace bq::cli
