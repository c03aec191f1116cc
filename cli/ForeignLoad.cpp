#include "ForeignLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "Layouts.h"
#include "Output.h"
#include "PixelFormats.h"
#include "SourceReader.h"

namespace bq::cli {

namespace {

// Files longer than this are no foreign pictures anyone would write as C text; the native
// reader handles (and refuses) them as today.
constexpr std::size_t kMaxForeignText = 256u << 20;

foreign::ForeignReader g_reader;
std::string g_text;
bool g_stdinRead = false;
bool g_stdinTooLong = false;
// The regular file whose whole bytes g_text holds, until Load takes them; "" when none.
std::string g_filePath;

std::string KnownPixelNames() {
  std::string names;
  for (const std::string_view name : foreign::PixelNames()) {
    if (!names.empty()) names += ' ';
    names += name;
  }
  return names;
}

// The whole file, or false when it cannot be read or is too long (then `text` holds what
// was read). `expected`: the size the file is known to have; the bytes are read straight
// into the text, room made for them at once.
bool ReadAll(int fd, std::string& text, std::size_t expected = 0) {
  text.resize(std::max<std::size_t>(std::min(expected, kMaxForeignText) + 1, std::size_t{1} << 16));
  std::size_t size = 0;
  for (;;) {
    if (size == text.size()) {
      if (size > kMaxForeignText) return false;
      text.resize(std::min(size * 2, kMaxForeignText + 1));
    }
    const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      text.resize(size);
      return got == 0;
    }
    size += static_cast<std::size_t>(got);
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
  struct stat info {};
  // A named pipe or a device is left to Load, which refuses it as the native reader always
  // has: reading it here could wait for a writer or take 256 MiB of an endless device.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  const bool read = ReadAll(fd, g_text, static_cast<std::size_t>(info.st_size));
  ::close(fd);
  // A regular file read whole is read once: Load takes the same bytes.
  if (read) g_filePath = path;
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
  g_filePath.clear();
  if (options.native && path != "-") return nullptr;
  if (!ReadText(path)) return nullptr;
  const auto* bytes = reinterpret_cast<const std::byte*>(g_text.data());
  const foreign::ForeignResult& r = g_reader.Read(std::span(bytes, g_text.size()), options);
  if (r.foreign) return &r;
  // The native reader reads the file's one picture whatever --array names: said, not hidden.
  if (!options.array.empty()) {
    const std::string name = path == "-" ? std::string(kStandardInputName) : path;
    std::fprintf(stderr, "--array gilt nur für Felder anderer Werkzeuge: %s ist im eigenen Format und wird ohne "
                 "--array gelesen\n", name.c_str());
  }
  return nullptr;
}

void ForEachPicture(const foreign::ForeignResult& first, const foreign::ReadOptions& options,
                    const std::function<void(const foreign::ForeignResult&, bool several)>& visit) {
  if (!options.array.empty() || first.pictures.size() == 1) {
    visit(first, false);
    return;
  }
  // Each decode replaces the result, but never the list of pictures.
  const std::size_t count = first.pictures.size();
  for (std::size_t i = 0; i < count; ++i) {
    foreign::ReadOptions one = options;
    one.array = first.pictures[i].description.arrayName;
    visit(g_reader.Decode(one), true);
  }
}

const std::string* StandardInputBytes() { return g_stdinRead ? &g_text : nullptr; }

const std::string* TakeFileBytes(const std::string& path) {
  if (path == "-" || path != g_filePath) return nullptr;
  g_filePath.clear();
  return &g_text;
}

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
    // An order the file leaves open and the reading chose; said only then.
    if (d.orderGuessed) out.Append("\",\"order\":\"guessed");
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
