#include "ReadForeign.h"

#include <algorithm>
#include <charconv>

#include "Decompress.h"
#include "Guess.h"
#include "PixelFormats.h"

namespace bq::foreign {

namespace {

// ---- Until the C-text reader is in: the arrays of numbers of a file -----------------

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::uint32_t ElementBytes(std::string_view type) {
  if (type.find("64") != std::string_view::npos || type.find("long long") != std::string_view::npos) return 8;
  if (type.find("32") != std::string_view::npos || type.find("int") != std::string_view::npos ||
      type.find("long") != std::string_view::npos) {
    if (type.find("16") != std::string_view::npos || type.find("8_t") != std::string_view::npos) {
      return type.find("16") != std::string_view::npos ? 2u : 1u;
    }
    return 4;
  }
  if (type.find("16") != std::string_view::npos || type.find("short") != std::string_view::npos) return 2;
  return 1;
}

std::vector<CArray> ReadNumberArrays(std::string_view text) {
  std::vector<CArray> arrays;
  std::size_t at = 0;
  while ((at = text.find('[', at)) != std::string_view::npos) {
    const std::size_t close = text.find(']', at);
    const std::size_t eq = text.find('=', at);
    const std::size_t brace = text.find('{', at);
    if (close == std::string_view::npos || eq == std::string_view::npos || brace == std::string_view::npos ||
        !(close < eq && eq < brace)) {
      ++at;
      continue;
    }
    const std::size_t lineStart = text.rfind('\n', at) == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
    std::size_t nameEnd = at;
    while (nameEnd > lineStart && text[nameEnd - 1] == ' ') --nameEnd;
    std::size_t nameStart = nameEnd;
    while (nameStart > lineStart && IsNameChar(text[nameStart - 1])) --nameStart;
    CArray a;
    a.name = std::string(text.substr(nameStart, nameEnd - nameStart));
    a.type = std::string(text.substr(lineStart, nameStart - lineStart));
    a.elementBytes = ElementBytes(a.type);
    a.line = static_cast<std::int32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    const std::size_t end = text.find('}', brace);
    std::size_t p = brace + 1;
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    while (p < stop) {
      if (text[p] >= '0' && text[p] <= '9') {
        std::uint64_t value = 0;
        const char* first = text.data() + p;
        const bool hex = p + 1 < stop && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X');
        if (hex) first += 2;
        const auto r = std::from_chars(first, text.data() + stop, value, hex ? 16 : 10);
        p = static_cast<std::size_t>(r.ptr - text.data());
        while (p < stop && IsNameChar(text[p])) ++p;
        for (std::uint32_t i = 0; i < a.elementBytes; ++i) a.bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        ++a.elementCount;
      } else if (text[p] == '/' && p + 1 < stop && text[p + 1] == '*') {
        const std::size_t e = text.find("*/", p + 2);
        p = e == std::string_view::npos ? stop : e + 2;
      } else if (text[p] == '/' && p + 1 < stop && text[p + 1] == '/') {
        const std::size_t e = text.find('\n', p);
        p = e == std::string_view::npos ? stop : e;
      } else {
        ++p;
      }
    }
    arrays.push_back(std::move(a));
    at = stop;
  }
  return arrays;
}

bool HasLengthCompanion(std::string_view text, const std::string& name) {
  return text.find(name + "_len") != std::string_view::npos;
}

// ---- Texts ------------------------------------------------------------------------

std::string_view LayoutTitle(Layout layout) {
  switch (layout) {
    case Layout::Raw: return "Rohdaten";
    case Layout::LvglV8: return "LVGL 8";
    case Layout::LvglV9: return "LVGL 9";
    case Layout::GimpC: return "GIMP-C-Quelltext";
    case Layout::GimpHeader: return "GIMP-C-Header";
    case Layout::Xbm: return "XBM";
    case Layout::Xpm: return "XPM";
    case Layout::Image2cpp: return "image2cpp";
    case Layout::Tft: return "16-Bit-Farbfeld";
    case Layout::LcdImageConverter: return "lcd-image-converter";
  }
  return "Rohdaten";
}

std::string Size(const Description& d) { return std::to_string(d.width) + " x " + std::to_string(d.height); }

std::string Summary(const Description& d, bool pixelsGiven) {
  std::string text(LayoutTitle(d.layout));
  if (d.pixelsGuessed) {
    text += ", Format geraten: " + d.pixels;
  } else {
    text += d.layout == Layout::Raw ? " " : ", ";
    text += d.statedFormat.empty() || pixelsGiven ? d.pixels : d.statedFormat;
  }
  switch (d.size) {
    case SizeSource::Stated: return text + ", " + Size(d) + " angegeben";
    case SizeSource::Given: return text + ", " + Size(d) + " vorgegeben";
    case SizeSource::Guessed: return text + ", Breite geraten: " + std::to_string(d.width);
  }
  return text;
}

std::uint32_t PixelBytes(const PixelFormat& f) { return std::max<std::uint32_t>(1, f.bitsPerPixel / 8u); }

}  // namespace

struct ForeignReader::State {
  std::vector<CArray> arrays;
  std::vector<std::size_t> arrayOf;  // per picture, its index in `arrays`
  ForeignResult result;
  std::vector<std::uint8_t> inflated;
  Guesser guesser;

  const CArray* ArrayNamed(const std::string& name) const {
    for (const CArray& a : arrays) {
      if (a.name == name) return &a;
    }
    return nullptr;
  }
};

ForeignReader::ForeignReader() : state_(std::make_unique<State>()) {}
ForeignReader::~ForeignReader() = default;

const ForeignResult& ForeignReader::Result() const { return state_->result; }

const ForeignResult& ForeignReader::Read(std::span<const std::byte> text, const ReadOptions& options) {
  State& s = *state_;
  s.result = ForeignResult{};
  s.arrays.clear();
  s.arrayOf.clear();
  if (options.native) return s.result;
  const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
  s.arrays = ReadNumberArrays(view);
  const bool rawAsked = !options.pixels.empty() || options.width != 0;
  for (std::size_t i = 0; i < s.arrays.size(); ++i) {
    const CArray& a = s.arrays[i];
    if (a.bytes.empty()) continue;
    const bool plainlyForeign = a.elementBytes != 2 || a.fromString || HasLengthCompanion(view, a.name);
    if (!rawAsked && !plainlyForeign) continue;
    PictureInfo info;
    info.description.layout = Layout::Raw;
    info.description.arrayName = a.name;
    info.bytes = a.bytes.size();
    s.result.pictures.push_back(std::move(info));
    s.arrayOf.push_back(i);
  }
  s.result.foreign = !s.result.pictures.empty();
  if (s.result.foreign) Decode(options);
  return s.result;
}

const ForeignResult& ForeignReader::Decode(const ReadOptions& options) {
  State& s = *state_;
  ForeignResult& r = s.result;
  r.error.clear();
  r.findings.clear();
  r.summary.clear();
  r.picture.width = r.picture.height = 0;
  if (!r.foreign) return r;
  r.chosen = 0;
  if (!options.array.empty()) {
    const auto named = std::find_if(r.pictures.begin(), r.pictures.end(),
                                    [&](const PictureInfo& p) { return p.description.arrayName == options.array; });
    if (named == r.pictures.end()) {
      r.error = "Die Datei hat kein Bild im Array " + options.array;
      return r;
    }
    r.chosen = static_cast<std::size_t>(named - r.pictures.begin());
  }
  Description d = r.pictures[r.chosen].description;
  const CArray* array = s.ArrayNamed(d.arrayName);
  if (array == nullptr) {
    r.error = "Die Datei hat kein Array " + d.arrayName;
    return r;
  }
  r.findings = d.findings;
  const std::span<const std::uint8_t> all(array->bytes);
  std::span<const std::uint8_t> data = d.dataOffset < all.size() ? all.subspan(static_cast<std::size_t>(d.dataOffset))
                                                                  : std::span<const std::uint8_t>{};
  if (!options.pixels.empty()) {
    if (!FindPixelFormat(options.pixels)) {
      r.error = "Unbekanntes Pixelformat: " + options.pixels;
      return r;
    }
    d.pixels = options.pixels;
    d.pixelsGuessed = false;
  }
  if (options.width != 0) {
    d.width = options.width;
    d.height = options.height;
    d.size = SizeSource::Given;
  }
  if (d.pixels.empty() || d.width == 0) {
    std::vector<PixelFormat> formats;
    if (d.pixels.empty()) {
      formats = GuessFormats(array->fromString ? 1u : array->elementBytes);
      d.pixelsGuessed = true;
    } else {
      formats.push_back(*FindPixelFormat(d.pixels));
    }
    const auto guess = s.guesser.Guess(data, formats, d.width);
    if (!guess) {
      r.error = "Das Array " + d.arrayName + " hat zu wenige Bytes für ein Bild";
      return r;
    }
    d.pixels = std::string(guess->format.name);
    if (d.width == 0) {
      d.width = guess->width;
      d.height = guess->height;
      d.size = SizeSource::Guessed;
    }
  }
  const std::optional<PixelFormat> stated = FindPixelFormat(d.pixels);
  if (!stated) {
    r.error = "Unbekanntes Pixelformat: " + d.pixels;
    return r;
  }
  const PixelFormat format = Twin(*stated, options.swapBytes, options.swapRedBlue);
  if (d.height == 0) {
    const std::uint64_t rowBytes = RowBytes(format, d.width, d.stride, d.rowAlignBytes);
    d.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(UINT32_MAX, std::max<std::uint64_t>(1, data.size() / std::max<std::uint64_t>(1, rowBytes))));
  }
  if (d.width == 0 || std::uint64_t{d.width} * d.height > kMaxForeignPixels) {
    r.error = "Das Bild ist zu groß: " + Size(d) + " Pixel (höchstens " + std::to_string(kMaxForeignPixels) + ")";
    return r;
  }
  const std::uint64_t needed = PictureBytes(format, d);
  if (d.compression == Compression::LvglRle || d.compression == Compression::LvglLz4) {
    if (!InflateLvgl(data, PixelBytes(format), needed, s.inflated)) {
      r.findings.push_back(Finding{ForeignProblem::CompressedDamage, 0, 1, ""});
    }
    data = s.inflated;
  } else if (d.compression == Compression::GimpRle) {
    if (!InflateGimpRle(data, PixelBytes(format), needed, s.inflated)) {
      r.findings.push_back(Finding{ForeignProblem::CompressedDamage, 0, 1, ""});
    }
    data = s.inflated;
  }
  if (data.size() < needed) {
    r.findings.push_back(Finding{ForeignProblem::DataShort, array->line, needed - data.size(), ""});
  } else if (data.size() > needed && d.size != SizeSource::Guessed) {
    r.findings.push_back(Finding{ForeignProblem::DataLong, array->line, data.size() - needed, ""});
  }
  d.pixels = std::string(format.name);
  DecodePixels(data, format, d, r.picture);
  r.summary = Summary(d, !options.pixels.empty());
  r.description = std::move(d);
  return r;
}

std::vector<std::string_view> PixelNames() {
  std::vector<std::string_view> names;
  for (const PixelFormat& f : RawPixelFormats()) names.push_back(f.name);
  return names;
}

std::string_view LayoutName(Layout layout) {
  switch (layout) {
    case Layout::Raw: return "raw";
    case Layout::LvglV8: return "lvgl-v8";
    case Layout::LvglV9: return "lvgl-v9";
    case Layout::GimpC: return "gimp-c";
    case Layout::GimpHeader: return "gimp-h";
    case Layout::Xbm: return "xbm";
    case Layout::Xpm: return "xpm";
    case Layout::Image2cpp: return "image2cpp";
    case Layout::Tft: return "tft";
    case Layout::LcdImageConverter: return "lcd-image-converter";
  }
  return "raw";
}

std::string_view FindingCode(ForeignProblem problem) {
  switch (problem) {
    case ForeignProblem::SizeMismatch: return "size-mismatch";
    case ForeignProblem::BadString: return "bad-string";
    case ForeignProblem::UnknownFormat: return "unknown-format";
    case ForeignProblem::DataShort: return "data-short";
    case ForeignProblem::DataLong: return "data-long";
    case ForeignProblem::CompressedDamage: return "compressed-damage";
  }
  return "unknown-format";
}

std::string FindingMessage(const Finding& f) {
  const std::string count = std::to_string(f.count);
  const std::string detail = f.detail.empty() ? "" : " (" + f.detail + ")";
  switch (f.problem) {
    case ForeignProblem::SizeMismatch:
      return "Die angegebene Datengröße passt nicht zu Breite, Höhe und Format" + detail;
    case ForeignProblem::BadString:
      return "Zeichenkette mit Zeichen oder Escape, die ein C-Compiler ablehnt" + detail;
    case ForeignProblem::UnknownFormat:
      return "Unbekanntes Pixelformat" + (f.detail.empty() ? std::string() : ": " + f.detail);
    case ForeignProblem::DataShort:
      return "Pixeldaten zu kurz: es fehlen " + count + " Bytes" + detail;
    case ForeignProblem::DataLong:
      return "Pixeldaten zu lang: " + count + " Bytes mehr, als das Bild braucht" + detail;
    case ForeignProblem::CompressedDamage:
      return "Komprimierte Daten ergeben nicht die angegebene Größe" + detail;
  }
  return "";
}

bool ParseSize(std::string_view text, std::uint32_t& width, std::uint32_t& height) {
  const std::size_t x = text.find_first_of("xX");
  const std::string_view w = text.substr(0, x);
  const std::string_view h = x == std::string_view::npos ? std::string_view{} : text.substr(x + 1);
  std::uint32_t pw = 0;
  std::uint32_t ph = 0;
  const auto rw = std::from_chars(w.data(), w.data() + w.size(), pw);
  if (w.empty() || rw.ec != std::errc{} || rw.ptr != w.data() + w.size() || pw == 0) return false;
  if (x != std::string_view::npos) {
    const auto rh = std::from_chars(h.data(), h.data() + h.size(), ph);
    if (h.empty() || rh.ec != std::errc{} || rh.ptr != h.data() + h.size() || ph == 0) return false;
  }
  width = pw;
  height = ph;
  return true;
}

}  // namespace bq::foreign
