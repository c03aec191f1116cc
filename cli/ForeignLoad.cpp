#include "ForeignLoad.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Layouts.h"
#include "Output.h"
#include "PixelFormats.h"

namespace bq::cli {

namespace {

// Files longer than this are no foreign pictures anyone would write as C text; the native
// reader handles (and refuses) them as today.
constexpr std::size_t kMaxForeignText = 256u << 20;

foreign::ForeignReader g_reader;
std::string g_text;
bool g_stdinRead = false;
bool g_stdinTooLong = false;

std::string KnownPixelNames() {
  std::string names;
  for (const std::string_view name : foreign::PixelNames()) {
    if (!names.empty()) names += ' ';
    names += name;
  }
  return names;
}

// The whole file, or false when it cannot be read or is too long (then `text` holds what
// was read).
bool ReadAll(int fd, std::string& text) {
  text.clear();
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > kMaxForeignText) return false;
  }
}

bool ReadText(const std::string& path) {
  if (path == "-") {
    if (g_stdinRead) return false;
    // What cannot be read (a directory) is left to Load, which names the reason; what is
    // too long cannot be read again, and Load refuses it.
    const bool read = ReadAll(STDIN_FILENO, g_text);
    g_stdinRead = read || !g_text.empty();
    g_stdinTooLong = !read && !g_text.empty();
    return read;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ReadAll(fd, g_text);
  ::close(fd);
  return read;
}

}  // namespace

ForeignOptions ForeignOptionsOf(const Arguments& args) {
  ForeignOptions o;
  o.read.native = args.Has("--native");
  if (args.Has("--pixels")) {
    const std::string& name = args.options.at("--pixels");
    bool known = false;
    for (const std::string_view n : foreign::PixelNames()) known = known || n == name;
    if (!known) {
      o.error = "unbekanntes Pixelformat: " + name + " (bekannt: " + KnownPixelNames() + ")";
      return o;
    }
    o.read.pixels = name;
  }
  if (args.Has("--size") &&
      !foreign::ParseSize(args.options.at("--size"), o.read.width, o.read.height)) {
    o.error = "falsche Größe: " + args.options.at("--size") + " (erwartet BREITExHÖHE, etwa 128x64)";
    return o;
  }
  if (args.Has("--array")) o.read.array = args.options.at("--array");
  if (o.read.native && (args.Has("--pixels") || args.Has("--size") || args.Has("--array"))) {
    o.error = "--native schließt --pixels, --size und --array aus";
  }
  return o;
}

const foreign::ForeignResult* ReadForeignFile(const std::string& path, const foreign::ReadOptions& options) {
  if (options.native && path != "-") return nullptr;
  if (!ReadText(path)) return nullptr;
  const auto* bytes = reinterpret_cast<const std::byte*>(g_text.data());
  const foreign::ForeignResult& r = g_reader.Read(std::span(bytes, g_text.size()), options);
  return r.foreign ? &r : nullptr;
}

const foreign::ForeignResult& DecodeForeign(const foreign::ReadOptions& options) { return g_reader.Decode(options); }

const std::string* StandardInputBytes() { return g_stdinRead ? &g_text : nullptr; }

std::string StandardInputRefusal() {
  return g_stdinTooLong ? "Standardeingabe zu lang: mehr als " + std::to_string(kMaxForeignText >> 20) + " MiB"
                        : std::string();
}

std::string_view ForeignStatus(const foreign::ForeignResult& r) {
  if (!r.error.empty()) return "unreadable";
  return r.findings.empty() ? "ok" : "damaged";
}

void AppendForeignFields(Output& out, const std::string& path, const foreign::ForeignResult& r) {
  const foreign::Description& d = r.error.empty() ? r.description : r.pictures[r.chosen].description;
  out.Append("{\"file\":");
  AppendJsonString(out, path);
  out.Append(",\"layout\":\"");
  out.Append(foreign::LayoutName(d.layout));
  out.Append("\",\"array\":");
  AppendJsonString(out, d.arrayName);
  if (r.error.empty()) {
    out.Append(",\"pixels\":");
    AppendJsonString(out, d.pixels);
    out.Append(",\"size\":\"");
    out.Append(d.size == foreign::SizeSource::Stated  ? "stated"
               : d.size == foreign::SizeSource::Given ? "given"
                                                      : "guessed");
    out.Append("\",\"width\":");
    out.AppendNumber(d.width);
    out.Append(",\"height\":");
    out.AppendNumber(d.height);
    out.Append(",\"alpha\":");
    out.Append(r.picture.hasAlpha ? "true" : "false");
  }
  out.Append(",\"report\":");
  AppendJsonString(out, r.error.empty() ? r.summary : r.error);
  out.Append(",\"status\":\"");
  out.Append(ForeignStatus(r));
  out.Append("\"");
}

}  // namespace bq::cli
