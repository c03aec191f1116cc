#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Commands.h"
#include "ForeignLoad.h"
#include "Output.h"
#include "OutputFile.h"
#include "PixelStream.h"
#include "PngEncoder.h"

namespace bq::cli {

namespace {

constexpr const char* kRenderUsage =
    "Aufruf:\n"
    "  bildquelle-cli render [--lossy] [--format FORMAT] DATEI AUSGABE\n"
    "  (bildquelle-cli --help erklärt die Optionen)\n";

struct ImageFormat {
  std::string_view suffix;
  const char* writerFormat;  // for QImageWriter
  bool lossy;                // its pixels are no copy of the data
};

constexpr std::array<ImageFormat, 5> kFormats = {{
    {".png", "png", false},
    {".bmp", "bmp", false},
    {".ppm", "ppm", false},
    {".jpg", "jpeg", true},
    {".jpeg", "jpeg", true},
}};

std::string LowerSuffix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string suffix = path.substr(dot);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return suffix;
}

// The format --format names: "png", "bmp", "ppm", "jpg" or "jpeg", in any case.
const ImageFormat* NamedFormat(const std::string& name) {
  const std::string suffix = LowerSuffix("." + name);
  for (const ImageFormat& format : kFormats) {
    if (format.suffix == suffix) return &format;
  }
  return nullptr;
}

// The format --format names, else the one the output's suffix asks for; standard output
// gets PNG. A stream without a suffix ("/dev/stdout", a pipe, a terminal) has no name that
// tells a format. Null with the German reason when no format is known or it may not be
// written.
const ImageFormat* FormatOf(const Arguments& args, const std::string& output, std::string& refusal) {
  const ImageFormat* format = nullptr;
  const std::string suffix = LowerSuffix(output);
  if (args.Has("--format")) {
    format = NamedFormat(args.options.at("--format"));
  } else if (output == "-") {
    format = &kFormats[0];
  } else {
    for (const ImageFormat& known : kFormats) {
      if (known.suffix == suffix) format = &known;
    }
  }
  if (format == nullptr && suffix.empty() && IsStream(output)) {
    refusal = "Ausgabe ist ein Gerät oder eine Pipe, ihr Name nennt kein Format: " + output +
              " (--format angeben; \"-\" schreibt PNG auf die Standardausgabe)";
    return nullptr;
  }
  if (format == nullptr) {
    refusal = "unbekanntes Ausgabeformat: " + output + " (bekannt: .png .bmp .ppm, mit --lossy .jpg .jpeg)";
    return nullptr;
  }
  if (format->lossy && !args.Has("--lossy")) {
    refusal = "JPEG gibt die Pixel nicht genau wieder; nur mit --lossy: " + output;
    return nullptr;
  }
  return format;
}

// Each pixel gets the colour the drawing puts into the off-screen bitmap.
void DecodeInto(PictureState& s, QImage& image) {
  ResetStream(s);
  const auto width = static_cast<std::size_t>(image.width());
  for (int y = 0; y < image.height(); ++y) {
    DecodePixels(s, reinterpret_cast<std::uint32_t*>(image.scanLine(y)), width, ToArgb);
  }
}

// The image in the file format, in memory; empty when the format's writer failed.
std::string Encode(const QImage& image, const ImageFormat& format) {
  if (&format == &kFormats[0]) return EncodePng(image);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format.writerFormat);
  if (!writer.write(image)) return {};
  return bytes.toStdString();
}

// A foreign picture in its stored colours, with its alpha where it has one (Qt's writer
// then makes an RGBA PNG; the fast encoder writes RGB only).
int RenderForeign(const foreign::ForeignResult& r, const std::string& output, const ImageFormat& format) {
  if (!r.error.empty()) return Fail(r.error);
  const foreign::DecodedPicture& p = r.picture;
  if (p.width == 0 || p.height == 0) return Fail(NoPixelsMessage(p.width, p.height));
  const std::string size = SizeText(p.width, p.height);
  const auto width = static_cast<int>(p.width);
  const auto height = static_cast<int>(p.height);
  QImage image(width, height, p.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return Fail("Bild kann nicht angelegt werden: " + size);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = p.argb.data() + static_cast<std::size_t>(y) * p.width;
    std::copy(row, row + p.width, reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  }
  std::string bytes;
  if (p.hasAlpha && &format == &kFormats[0]) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (writer.write(image)) bytes = encoded.toStdString();
  } else {
    bytes = Encode(image, format);
  }
  if (bytes.empty()) return Fail("Bild kann nicht umgewandelt werden: " + output);
  const std::string error = WriteOutput(output, bytes);
  return error.empty() ? kExitOk : Fail(error);
}

}  // namespace

int Render(const Arguments& args) {
  if (args.Has("--format") && NamedFormat(args.options.at("--format")) == nullptr) {
    std::fprintf(stderr, "--format: png, bmp, ppm, jpg oder jpeg, nicht %s\n%s", args.options.at("--format").c_str(),
                 kRenderUsage);
    return kExitUsage;
  }
  const std::string& path = args.operands[0];
  const std::string& output = args.operands[1];
  std::string refusal = OutputRefusal(std::span(args.operands).first(1), output, Overwrite::ExceptSources);
  if (!refusal.empty()) return Fail(refusal);
  const ImageFormat* format = FormatOf(args, output, refusal);
  if (format == nullptr) return Fail(refusal);

  if (const foreign::ForeignResult* r = OpenPicture(path, ForeignOptionsOf(args).read)) {
    return RenderForeign(*r, output, *format);
  }
  ReadOutcome outcome;
  if (!Load(outcome)) return kExitFailure;
  PictureState& s = State();
  const int width = s.PicWidth;
  const int height = s.PicHeight;
  if (const std::string sizeRefusal = DrawSizeMessage(width, height); !sizeRefusal.empty()) return Fail(sizeRefusal);
  const std::string size = SizeText(width, height);
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return Fail("Bild kann nicht angelegt werden: " + size);
  DecodeInto(s, image);
  const std::string bytes = Encode(image, *format);
  if (bytes.empty()) return Fail("Bild kann nicht umgewandelt werden: " + output);
  const std::string error = WriteOutput(output, bytes);
  return error.empty() ? kExitOk : Fail(error);
}

}  // namespace bq::cli
