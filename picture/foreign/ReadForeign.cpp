#include "ReadForeign.h"

#include <algorithm>
#include <array>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CText.h"
#include "Decompress.h"
#include "Guess.h"
#include "Layouts.h"
#include "PixelFormats.h"

namespace bq::foreign {

namespace {

// A value of a wide array that does not fit 16 bits.
bool BeyondSixteenBits(const CArray& a) {
  for (std::size_t i = 0; i < a.bytes.size(); ++i) {
    if (i % a.elementBytes >= 2 && a.bytes[i] != 0) return true;
  }
  return false;
}

// An array that states nothing yet plainly holds no native picture: the native format is
// an array of 16-bit words, never of bytes or a string, and xxd's length companion marks a
// dump of some other file. Words written as `int` stay native unless a value needs more
// than 16 bits; so does an array whose type is not written or not known.
bool PlainlyForeign(const CFacts& facts, const CArray& a) {
  if (a.fromString || facts.Scalar(a.name + "_len") != nullptr) return true;
  if (ElementBytesOf(a.type) == 0) return false;
  if (a.elementBytes == 1) return true;
  return a.elementBytes > 2 && BeyondSixteenBits(a);
}

// ---- The quick answer for native files --------------------------------------------
//
// A native file is one array of 16-bit words holding numbers, commas and comments. Such a
// text gives no layout anything to claim: no descriptor struct, no define or constant, no
// strings, no second array, and no comment that states a size or a converter's header.
// Every byte of it is looked at once, so the native path does not pay for the C reading.
// A layout that learns a new word in comments must add it to kStatingWords; the tests
// compare this answer with the whole reading over every fixture, and so does the fuzzer.

// Words whose presence in a comment could let a layout claim the array.
constexpr std::array<std::string_view, 3> kStatingWords{"px", "Dimensions", "bits per pixel"};

// Bytes that may stand between the comments of the array's body: numbers (with 0x and
// suffixes), blanks and commas.
constexpr std::array<bool, 256> kBodyBytes = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const char c : {'_', ',', ' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

class NativeScan {
 public:
  explicit NativeScan(std::string_view text) : text_(text) {}

  bool Plain() {
    if (!SkipBlanksAndComments() || !Declaration()) return false;
    if (!Body() || !SkipBlanksAndComments() || !Take(';') || !SkipBlanksAndComments()) return false;
    return at_ == text_.size();
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // A comment from its slash on; false where it is none, is left open or may state something.
  bool Comment() {
    if (at_ + 1 >= text_.size() || text_[at_] != '/') return false;
    std::size_t end = 0;
    if (text_[at_ + 1] == '/') {
      end = std::min(text_.find('\n', at_ + 2), text_.size());
    } else if (text_[at_ + 1] == '*') {
      end = text_.find("*/", at_ + 2);
      if (end == std::string_view::npos) return false;
      end += 2;
    } else {
      return false;
    }
    const std::string_view comment = text_.substr(at_, end - at_);
    at_ = end;
    return std::none_of(kStatingWords.begin(), kStatingWords.end(),
                        [comment](std::string_view word) { return comment.find(word) != std::string_view::npos; });
  }

  bool SkipBlanksAndComments() {
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '/') return true;
      if (!Comment()) return false;
    }
  }

  std::string_view Word() {
    SkipBlanks();
    const std::size_t begin = at_;
    if (at_ < text_.size() && IsIdentStart(text_[at_])) {
      while (at_ < text_.size() && IsIdentChar(text_[at_])) ++at_;
    }
    return text_.substr(begin, at_ - begin);
  }

  // `[static] [const] unsigned short [int] name[N] = {` or the same with uint16_t.
  bool Declaration() {
    std::string_view word = Word();
    while (word == "static" || word == "const") word = Word();
    if (word == "unsigned") {
      if (Word() != "short") return false;
      word = Word();
      if (word == "int") word = Word();
    } else if (word == "uint16_t") {
      word = Word();
    } else {
      return false;
    }
    if (word == "const") word = Word();
    if (word.empty() || word == "static" || word == "const" || word == "unsigned" || word == "short" ||
        word == "int") {
      return false;
    }
    if (!Take('[')) return false;
    SkipBlanks();
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return Take(']') && Take('=') && Take('{');
  }

  bool BodyByte(std::size_t at) const { return kBodyBytes[static_cast<unsigned char>(text_[at])]; }

  // Past the run of body bytes from at_. The numbers are most of a file: sixteen bytes at
  // a time where the processor compares them so, else eight.
  void SkipBodyBytes() {
#if defined(__SSE2__)
    const auto within = [](__m128i v, char low, char high) {
      return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                           _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    while (at_ + 16 <= text_.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + at_));
      // Bytes of 0x80 and above are negative here: in no range.
      const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
      __m128i ok = _mm_or_si128(within(v, '0', '9'), within(lower, 'a', 'z'));
      ok = _mm_or_si128(ok, within(v, '\t', '\r'));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8(',')));
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
      if (_mm_movemask_epi8(ok) != 0xFFFF) break;
      at_ += 16;
    }
#endif
    while (at_ + 8 <= text_.size() && (BodyByte(at_) & BodyByte(at_ + 1) & BodyByte(at_ + 2) & BodyByte(at_ + 3) &
                                       BodyByte(at_ + 4) & BodyByte(at_ + 5) & BodyByte(at_ + 6) &
                                       BodyByte(at_ + 7))) {
      at_ += 8;
    }
  }

  // Up to and past the closing brace.
  bool Body() {
    while (at_ < text_.size()) {
      SkipBodyBytes();
      if (at_ >= text_.size()) break;
      const char c = text_[at_];
      if (kBodyBytes[static_cast<unsigned char>(c)]) {
        ++at_;
      } else if (c == '}') {
        ++at_;
        return true;
      } else if (!Comment()) {
        return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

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
    case Layout::ImageMagickH: return "ImageMagick-Header";
  }
  return "Rohdaten";
}

std::string Size(const Description& d) { return std::to_string(d.width) + " x " + std::to_string(d.height); }

std::string Summary(const Description& d, bool pixelsGiven) {
  std::string text(LayoutTitle(d.layout));
  if (d.pixelsGuessed) {
    text += ", Format geraten: " + d.pixels;
  } else {
    const std::string& format = d.statedFormat.empty() || pixelsGiven ? d.pixels : d.statedFormat;
    if (format != text) text += (d.layout == Layout::Raw ? " " : ", ") + format;
  }
  if (d.orderGuessed) text += d.openOrder == OpenOrder::Bits ? ", Bitfolge geraten" : ", Bytefolge geraten";
  switch (d.size) {
    case SizeSource::Stated: return text + ", " + Size(d) + " angegeben";
    case SizeSource::Given: return text + ", " + Size(d) + " vorgegeben";
    case SizeSource::Guessed: return text + ", Breite geraten: " + std::to_string(d.width);
  }
  return text;
}

std::uint32_t PixelBytes(const PixelFormat& f) { return std::max<std::uint32_t>(1, f.bitsPerPixel / 8u); }


// GIMP's C header: four printable characters per pixel, 6 bits each plus 33, the 24 bits
// R, G, B from the first character's high bits on.
void DecodeGimpHeader(std::span<const std::uint8_t> bytes, const Description& d, DecodedPicture& out) {
  const std::size_t count = std::size_t{d.width} * d.height;
  out.argb.resize(count);
  out.stored.resize(count);
  out.storedDigits = 6;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = i * 4 + k;
      const std::uint32_t c = at < bytes.size() ? bytes[at] : 33u;
      value = value << 6 | ((c - 33u) & 63u);
    }
    out.stored[i] = value;
    out.argb[i] = 0xFF000000u | value;
  }
}

// An XPM picture: each pixel's colour line, by the characters of its row string.
void DecodeXpm(const std::vector<std::uint32_t>& indexes, const Description& d, DecodedPicture& out) {
  out.argb.resize(indexes.size());
  out.stored.resize(indexes.size());
  out.storedDigits = d.palette.size() > 0x100 ? 4 : 2;
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const std::uint32_t index = indexes[i];
    out.stored[i] = index == kXpmNoColour ? 0 : index;
    out.argb[i] = index < d.palette.size() ? d.palette[index] : 0;
  }
}

// The height of a picture whose width alone is given, by the layout's own rule: an XPM
// has a string per row (up to its extensions), GIMP's header four characters per pixel;
// at least one row.
std::uint32_t AtLeastOneRow(std::uint64_t rows) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rows, 1, UINT32_MAX));
}

std::uint32_t XpmRows(const CArray& array, const Description& d) {
  std::uint64_t rows = 0;
  for (std::uint64_t at = d.dataOffset; at < array.strings.size() && !array.strings[at].starts_with("XPMEXT"); ++at) ++rows;
  return AtLeastOneRow(rows);
}

std::uint32_t GimpHeaderRows(std::span<const std::uint8_t> data, const Description& d) {
  return AtLeastOneRow(data.size() / std::max<std::uint64_t>(1, std::uint64_t{d.width} * 4));
}

// What an XPM's strings lack, hold beyond the picture or name wrongly, counted in pixels.
void AddXpmFindings(const XpmPixels& found, std::int32_t line, std::vector<Finding>& findings) {
  if (found.missing > 0) findings.push_back(Finding{ForeignProblem::DataShort, line, found.missing, "", Counted::Pixels});
  if (found.extra > 0) findings.push_back(Finding{ForeignProblem::DataLong, line, found.extra, "", Counted::Pixels});
  if (found.unnamed > 0) {
    findings.push_back(Finding{ForeignProblem::UnknownFormat, line, found.unnamed,
                               "Zeichen \"" + found.firstUnnamed + "\" ohne Farbzeile", Counted::Pixels});
  }
}

// Pixels of an indexed picture whose index is beyond its palette (a colour map shorter
// than the indexes reach) show black; how many there are is a finding.
void AddIndexFinding(const PixelFormat& f, const Description& d, std::int32_t line, ForeignResult& r) {
  if (f.kind != PixelKind::Indexed || d.palette.size() >= (std::size_t{1} << std::min<std::uint32_t>(f.bitsPerPixel, 8))) return;
  const std::size_t entries = d.palette.size();
  const auto beyond = [entries](std::uint32_t index) { return index >= entries; };
  const auto count = static_cast<std::uint64_t>(std::count_if(r.picture.stored.begin(), r.picture.stored.end(), beyond));
  if (count == 0) return;
  const std::uint32_t first = *std::find_if(r.picture.stored.begin(), r.picture.stored.end(), beyond);
  r.findings.push_back(Finding{ForeignProblem::UnknownFormat, line, count,
                               "Index " + std::to_string(first) + " jenseits der Farbtabelle mit " +
                                   std::to_string(entries) + " Einträgen",
                               Counted::Pixels});
}

// The bytes the pixel data decodes to: what compressed data says it gives (less the
// palette it holds before the pixels), else the bytes themselves.
std::uint64_t DecodedBytes(std::span<const std::uint8_t> data, const PixelFormat& f, const Description& d,
                           std::uint32_t elementBytes) {
  switch (d.compression) {
    case Compression::None: return data.size();
    case Compression::LvglRle:
    case Compression::LvglLz4: {
      const std::uint64_t palette = f.kind == PixelKind::Indexed && d.palette.empty()
                                        ? (std::uint64_t{1} << std::min<std::uint32_t>(f.bitsPerPixel, 8)) * 4
                                        : 0;
      const std::uint64_t raw = LvglRawBytes(data);
      return raw - std::min(raw, palette);
    }
    case Compression::GimpRle: return GimpRleRawBytes(data, PixelBytes(f));
    case Compression::LcdRle: return LcdRleRawBytes(data, elementBytes);
  }
  return data.size();
}

// The height of a picture whose width alone is given, by the layout's own rule: the rows
// (with their alpha plane) or 8-row pages the decoded bytes fill, at least one.
std::uint32_t HeightOfData(std::span<const std::uint8_t> data, const PixelFormat& f, const Description& d,
                           std::uint32_t elementBytes) {
  const std::uint64_t bytes = DecodedBytes(data, f, d, elementBytes);
  std::uint64_t rowBytes = RowBytes(f, d.width, d.stride, d.rowAlignBytes);
  if (d.alphaPlane) rowBytes += AlphaRowBytes(f, d);
  const std::uint64_t rows = bytes / std::max<std::uint64_t>(1, rowBytes) * (f.kind == PixelKind::Pages ? 8 : 1);
  return AtLeastOneRow(rows);
}

// Why no width could be guessed: the bytes hold too many pixels in every format tried, or
// too few.
std::string NoGuessReason(std::span<const std::uint8_t> data, std::span<const PixelFormat> formats,
                          const std::string& arrayName) {
  std::uint64_t fewest = UINT64_MAX;
  for (const PixelFormat& f : formats) fewest = std::min<std::uint64_t>(fewest, std::uint64_t{data.size()} * 8 / std::max<std::uint32_t>(1, f.bitsPerPixel));
  if (!formats.empty() && fewest > kMaxForeignPixels) {
    return "Das Array " + arrayName + " hat zu viele Pixel für ein Bild: " + std::to_string(fewest) + " (höchstens " +
           std::to_string(kMaxForeignPixels) + ")";
  }
  return "Das Array " + arrayName + " hat zu wenige Bytes für ein Bild";
}

bool HasAlpha(const std::vector<std::uint32_t>& argb) {
  return std::any_of(argb.begin(), argb.end(), [](std::uint32_t c) { return c >> 24 != 0xFFu; });
}

// LVGL's indexed formats compressed: the palette of 2^bits B, G, R, A entries leads the
// decompressed bytes.
std::span<const std::uint8_t> TakePalette(std::span<const std::uint8_t> data, const PixelFormat& f,
                                          Description& d) {
  if (f.kind != PixelKind::Indexed || !d.palette.empty()) return data;
  const std::size_t entries = std::size_t{1} << std::min<std::uint32_t>(f.bitsPerPixel, 8);
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t at = e * 4;
    if (at + 4 > data.size()) break;
    d.palette.push_back(std::uint32_t{data[at + 3]} << 24 | std::uint32_t{data[at + 2]} << 16 |
                        std::uint32_t{data[at + 1]} << 8 | data[at]);
  }
  return data.subspan(std::min(data.size(), entries * 4));
}

// A 1-bit mask of the picture's size in another array (most significant bit first, rows
// padded to whole bytes, 1 = opaque) gives each pixel its alpha. The layout pairs only a
// mask of the whole size; a byte it would lack reads as transparent.
void ApplyMask(const CFacts& facts, const Description& d, ForeignResult& r) {
  const CArray* mask = facts.Array(d.maskArray);
  if (mask == nullptr) return;
  const std::uint64_t rowBytes = (std::uint64_t{d.width} + 7) / 8;
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < d.height; ++y) {
    for (std::uint32_t x = 0; x < d.width; ++x, ++i) {
      const std::uint64_t at = y * rowBytes + x / 8;
      const bool opaque = at < mask->bytes.size() && (std::uint32_t{mask->bytes[static_cast<std::size_t>(at)]} >> (7 - x % 8) & 1u) != 0;
      r.picture.argb[i] = (r.picture.argb[i] & 0x00FFFFFFu) | (opaque ? 0xFF000000u : 0u);
    }
  }
  r.picture.hasAlpha = true;
}

// A layout that leaves the byte order of its 16-bit colours or the bit order of its 1-bit
// rows open is read in the other order too (blocks of a stream left as stored, or the
// format's twin); that reading is taken where it is clearly smoother.
void ChooseOpenOrder(std::span<const std::uint8_t> otherData, bool blocked, PixelFormat& format, Description& d,
                     DecodedPicture& other, DecodedPicture& picture) {
  PixelFormat otherFormat = format;
  if (d.openOrder == OpenOrder::Bits) otherFormat = MirroredBits(format);
  if (d.openOrder == OpenOrder::Bytes && !blocked) otherFormat = Twin(format, true, false);
  d.orderGuessed = true;
  if (otherFormat == format && !blocked) return;
  DecodePixels(otherData, otherFormat, d, other);
  if (!ClearlySmoother(other, picture, format.bitsPerPixel)) return;
  std::swap(other, picture);
  format = otherFormat;
}

// A fresh result that keeps the picture's buffers: a picture of the same size is then
// written over them, without clearing 8 bytes a pixel first.
void StartResult(ForeignResult& r) {
  DecodedPicture kept = std::move(r.picture);
  r = ForeignResult{};
  std::swap(r.picture.argb, kept.argb);
  std::swap(r.picture.stored, kept.stored);
}

// No picture: its pixels are gone, the room for them stays for the next one.
void ForgetPixels(DecodedPicture& picture) {
  picture.argb.clear();
  picture.stored.clear();
}

}  // namespace

struct ForeignReader::State {
  CTextReader text;
  CFacts facts;
  std::vector<Description> described;
  ForeignResult result;
  std::vector<std::uint8_t> inflated;   // decompressed pixel data
  std::vector<std::uint8_t> unblocked;  // blocks of bytes turned round
  std::vector<std::uint32_t> indexes;   // an XPM picture's colour lines
  DecodedPicture otherOrder;            // the reading in the order a layout leaves open
  std::string textError;                // why the C text was not read whole, "" when it was
  Guesser guesser;
};

ForeignReader::ForeignReader() : state_(std::make_unique<State>()) {}
ForeignReader::~ForeignReader() = default;

const ForeignResult& ForeignReader::Result() const { return state_->result; }

void ForeignReader::HandOver(ForeignResult& to) {
  ForeignResult& r = state_->result;
  std::swap(r.picture, to.picture);
  DecodedPicture taken = std::move(to.picture);
  ForgetPixels(r.picture);
  r.picture.width = r.picture.height = 0;
  // Without pixels the copy is only the few small parts: names, findings, the summary.
  to = r;
  to.picture = std::move(taken);
}

bool PlainlyNative(std::span<const std::byte> text) {
  return NativeScan(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())).Plain();
}

const ForeignResult& ForeignReader::Read(std::span<const std::byte> text, const ReadOptions& options) {
  const bool rawAsked = !options.pixels.empty() || options.width != 0;
  if (!options.native && !rawAsked && PlainlyNative(text)) {
    State& s = *state_;
    StartResult(s.result);
    ForgetPixels(s.result.picture);
    s.textError.clear();
    s.facts.Clear();
    s.described.clear();
    return s.result;
  }
  return ReadWhole(text, options);
}

const ForeignResult& ForeignReader::ReadWhole(std::span<const std::byte> text, const ReadOptions& options) {
  State& s = *state_;
  StartResult(s.result);
  s.facts.Clear();
  s.described.clear();
  s.textError.clear();
  if (options.native) {
    ForgetPixels(s.result.picture);
    return s.result;
  }
  // A text the reader gives up on (more element bytes than it holds) is foreign when what
  // was read of it is: its pictures are then refused with the reader's German reason, the
  // others are left to the native reader as before.
  if (ReadCTextBytes(s.text, text, s.facts, s.textError)) s.textError.clear();
  RecogniseLayouts(s.facts, s.described);
  const bool rawAsked = !options.pixels.empty() || options.width != 0;
  // In the file's order: what a layout claims as it describes it, the other arrays raw
  // where they plainly are no native picture or a raw reading is asked for. Beside a
  // layout's pictures the other arrays are its parts (a colour map, a mask), raw only
  // when named.
  const bool anyClaimed = !s.described.empty();
  for (const CArray& a : s.facts.arrays) {
    const auto claimed = std::find_if(s.described.begin(), s.described.end(),
                                      [&a](const Description& d) { return d.arrayName == a.name; });
    PictureInfo info;
    info.bytes = a.bytes.size();
    if (claimed != s.described.end()) {
      info.description = *claimed;
    } else {
      if (a.bytes.empty() || a.ofStrings) continue;
      if (anyClaimed && a.name != options.array) continue;
      if (!anyClaimed && !rawAsked && !PlainlyForeign(s.facts, a)) continue;
      info.description.layout = Layout::Raw;
      info.description.arrayName = a.name;
    }
    s.result.pictures.push_back(std::move(info));
  }
  s.result.foreign = !s.result.pictures.empty();
  return Decode(options);
}

const ForeignResult& ForeignReader::Decode(const ReadOptions& options) {
  ForeignResult& r = state_->result;
  r.error.clear();
  r.findings.clear();
  r.summary.clear();
  r.picture.width = r.picture.height = 0;
  if (r.foreign) DecodeChosen(options);
  // No picture decoded: none kept either.
  if (r.picture.width == 0) ForgetPixels(r.picture);
  return r;
}

void ForeignReader::DecodeChosen(const ReadOptions& options) {
  State& s = *state_;
  ForeignResult& r = s.result;
  r.chosen = 0;
  if (!options.array.empty()) {
    const auto named = std::find_if(r.pictures.begin(), r.pictures.end(),
                                    [&](const PictureInfo& p) { return p.description.arrayName == options.array; });
    if (named == r.pictures.end()) {
      r.error = "Die Datei hat kein Bild im Array " + options.array;
      // It may be one of the arrays beyond the cap, which are not read.
      if (s.facts.arraysNotRead > 0) {
        r.error += " unter ihren ersten " + std::to_string(kMaxFacts) + " Arrays; die " +
                   std::to_string(s.facts.arraysNotRead) + " weiteren werden nicht gelesen";
      }
      return;
    }
    r.chosen = static_cast<std::size_t>(named - r.pictures.begin());
  }
  if (!s.textError.empty()) {
    r.error = s.textError;
    return;
  }
  Description d = r.pictures[r.chosen].description;
  const CArray* array = s.facts.Array(d.arrayName);
  if (array == nullptr) {
    r.error = "Die Datei hat kein Array " + d.arrayName;
    return;
  }
  r.findings = d.findings;
  if (d.layout == Layout::Raw) {
    const std::int32_t index = s.facts.ArrayIndex(d.arrayName);
    for (const TextFinding& f : s.facts.findings) {
      if (f.array == index) r.findings.push_back(f.finding);
    }
  }
  // What the reading of the whole text left out goes with every picture.
  for (const TextFinding& f : s.facts.findings) {
    if (f.array == kWholeText) r.findings.push_back(f.finding);
  }
  const std::span<const std::uint8_t> all(array->bytes);
  std::span<const std::uint8_t> data = d.dataOffset < all.size() ? all.subspan(static_cast<std::size_t>(d.dataOffset))
                                                                  : std::span<const std::uint8_t>{};
  if (d.dataBytes >= 0 && static_cast<std::uint64_t>(d.dataBytes) < data.size()) {
    data = data.first(static_cast<std::size_t>(d.dataBytes));
  }
  if (!options.pixels.empty()) {
    if (!FindPixelFormat(options.pixels)) {
      r.error = "Unbekanntes Pixelformat: " + options.pixels;
      return;
    }
    d.pixels = options.pixels;
    d.pixelsGuessed = false;
    d.refusal.clear();
    // The format given stands for the one the file states: what was unknown of that one
    // no longer matters.
    std::erase_if(r.findings, [](const Finding& f) { return f.problem == ForeignProblem::UnknownFormat; });
  }
  if (options.width != 0) {
    d.width = options.width;
    d.height = options.height;
    d.size = SizeSource::Given;
    d.refusal.clear();
  }
  if (!d.refusal.empty()) {
    r.error = d.refusal;
    return;
  }
  if (d.layout != Layout::Raw && d.pixels.empty()) {
    r.error = "Unbekanntes Pixelformat: " + d.statedFormat;
    return;
  }
  if (d.pixels == "xpm" || d.pixels == "gimp-header") {
    if (d.height == 0) d.height = d.pixels == "xpm" ? XpmRows(*array, d) : GimpHeaderRows(data, d);
    if (std::uint64_t{d.width} * d.height > kMaxForeignPixels || d.width == 0 || d.height == 0) {
      r.error = "Das Bild ist zu groß: " + Size(d) + " Pixel (höchstens " + std::to_string(kMaxForeignPixels) + ")";
      return;
    }
    r.picture.width = d.width;
    r.picture.height = d.height;
    if (d.pixels == "xpm") {
      AddXpmFindings(XpmIndexes(*array, d, s.indexes), array->line, r.findings);
      DecodeXpm(s.indexes, d, r.picture);
    } else {
      const std::uint64_t needed = std::uint64_t{d.width} * d.height * 4;
      if (data.size() < needed) {
        r.findings.push_back(Finding{ForeignProblem::DataShort, array->line, needed - data.size(), ""});
      } else if (data.size() > needed) {
        r.findings.push_back(Finding{ForeignProblem::DataLong, array->line, data.size() - needed, ""});
      }
      DecodeGimpHeader(data, d, r.picture);
    }
    r.picture.hasAlpha = HasAlpha(r.picture.argb);
    r.summary = Summary(d, false);
    r.description = std::move(d);
    return;
  }
  if (d.pixels == "png") {
    r.error = "Das Feld " + d.arrayName + " enthält eine PNG-Datei; sie wird hier nicht gelesen";
    return;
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
      r.error = NoGuessReason(data, formats, d.arrayName);
      return;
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
    return;
  }
  // A swap of bytes in blocks of a bit stream swaps the blocks (below), not the pixels.
  const bool blocked = d.blockBytes == 2 || d.blockBytes == 4;
  PixelFormat format = Twin(*stated, options.swapBytes && !blocked, options.swapRedBlue);
  if (d.height == 0) d.height = HeightOfData(data, format, d, array->elementBytes);
  if (d.width == 0 || std::uint64_t{d.width} * d.height > kMaxForeignPixels) {
    r.error = "Das Bild ist zu groß: " + Size(d) + " Pixel (höchstens " + std::to_string(kMaxForeignPixels) + ")";
    return;
  }
  std::uint64_t needed = PictureBytes(format, d);
  if (d.compression == Compression::LvglRle || d.compression == Compression::LvglLz4) {
    // The compressed data holds the palette of an indexed picture before its pixels.
    const std::uint64_t palette = format.kind == PixelKind::Indexed && d.palette.empty()
                                      ? (std::uint64_t{1} << std::min<std::uint32_t>(format.bitsPerPixel, 8)) * 4
                                      : 0;
    if (!InflateLvgl(data, PixelBytes(format), needed + palette, s.inflated)) {
      r.findings.push_back(Finding{ForeignProblem::CompressedDamage, array->line, 1, ""});
    }
    data = TakePalette(s.inflated, format, d);
  } else if (d.compression == Compression::GimpRle) {
    if (!InflateGimpRle(data, PixelBytes(format), needed, s.inflated)) {
      r.findings.push_back(Finding{ForeignProblem::CompressedDamage, array->line, 1, ""});
    }
    data = s.inflated;
  } else if (d.compression == Compression::LcdRle) {
    if (!InflateLcdRle(data, array->elementBytes, needed, s.inflated)) {
      r.findings.push_back(Finding{ForeignProblem::CompressedDamage, array->line, 1, ""});
    }
    data = s.inflated;
  }
  const std::span<const std::uint8_t> asStored = data;
  // Blocks whose bytes were swapped when written (lcd-image-converter's "big-endian", which
  // its text does not state) hold the stream as stored: a swap asked for leaves them so.
  if (blocked && !options.swapBytes) {
    // The elements are numbers whose bits, most significant first, are the pixel stream.
    s.unblocked.assign(data.begin(), data.end());
    for (std::size_t at = 0; at + d.blockBytes <= s.unblocked.size(); at += d.blockBytes) {
      std::reverse(s.unblocked.begin() + static_cast<std::ptrdiff_t>(at),
                   s.unblocked.begin() + static_cast<std::ptrdiff_t>(at + d.blockBytes));
    }
    data = s.unblocked;
  }
  // Compressed data that does not decode to the picture is one finding, not two.
  const bool damaged = !r.findings.empty() && r.findings.back().problem == ForeignProblem::CompressedDamage;
  if (!damaged && data.size() < needed) {
    // Bytes before the pixels that the array lacks too (an indexed picture's palette).
    const std::uint64_t lackedBefore = d.dataOffset - std::min<std::uint64_t>(d.dataOffset, all.size());
    r.findings.push_back(Finding{ForeignProblem::DataShort, array->line, needed - data.size() + lackedBefore, ""});
  } else if (!damaged && data.size() > needed && d.compression == Compression::None) {
    // A guessed size too: where no shape holds every pixel, the rest is not shown.
    r.findings.push_back(Finding{ForeignProblem::DataLong, array->line, data.size() - needed, ""});
  }
  DecodePixels(data, format, d, r.picture);
  if (d.openOrder != OpenOrder::None && options.pixels.empty() && !options.swapBytes) {
    ChooseOpenOrder(blocked ? asStored : data, blocked, format, d, s.otherOrder, r.picture);
  }
  if (!damaged) AddIndexFinding(format, d, array->line, r);
  if (!d.maskArray.empty() && d.size == SizeSource::Stated) ApplyMask(s.facts, d, r);
  d.pixels = std::string(format.name);  // after the decoding: a format's name may be a view of d.pixels
  r.summary = Summary(d, !options.pixels.empty());
  r.description = std::move(d);
}

std::vector<std::string_view> PixelNames() {
  std::vector<std::string_view> names;
  for (const PixelFormat& f : RawPixelFormats()) names.push_back(f.name);
  return names;
}

std::string_view FindingCode(ForeignProblem problem) {
  switch (problem) {
    case ForeignProblem::SizeMismatch: return "size-mismatch";
    case ForeignProblem::BadString: return "bad-string";
    case ForeignProblem::UnknownFormat: return "unknown-format";
    case ForeignProblem::DataShort: return "data-short";
    case ForeignProblem::DataLong: return "data-long";
    case ForeignProblem::CompressedDamage: return "compressed-damage";
    case ForeignProblem::NotANumber: return "not-a-number";
    case ForeignProblem::TooMany: return "too-many";
  }
  return "unknown-format";
}

std::string FindingMessage(const Finding& f) {
  const std::string count = std::to_string(f.count);
  const std::string detail = f.detail.empty() ? "" : " (" + f.detail + ")";
  const std::string unit = f.counted == Counted::Pixels ? " Pixel" : " Bytes";
  switch (f.problem) {
    case ForeignProblem::SizeMismatch:
      return "Die angegebene Datengröße passt nicht zu Breite, Höhe und Format" + detail;
    case ForeignProblem::BadString:
      return "Zeichenkette mit Zeichen oder Escape, die ein C-Compiler ablehnt" + detail;
    case ForeignProblem::UnknownFormat:
      return "Unbekanntes Pixelformat" + (f.detail.empty() ? std::string() : ": " + f.detail);
    case ForeignProblem::DataShort:
      if (f.counted == Counted::Unknown) return "Pixeldaten zu kurz" + detail;
      return "Pixeldaten zu kurz: es fehlen " + count + unit + detail;
    case ForeignProblem::DataLong:
      if (f.counted == Counted::Unknown) return "Pixeldaten zu lang" + detail;
      return "Pixeldaten zu lang: " + count + unit + " mehr, als das Bild braucht" + detail;
    case ForeignProblem::CompressedDamage:
      return "Komprimierte Daten ergeben nicht die angegebene Größe" + detail;
    case ForeignProblem::NotANumber:
      return count + (f.count == 1 ? " Wert ist" : " Werte sind") + " keine Zahl (gelesen als 0)" + detail;
    case ForeignProblem::TooMany:
      return "Zu viele " + f.detail + ": " + count + " übergangen";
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
