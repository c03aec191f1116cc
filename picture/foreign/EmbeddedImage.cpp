#include "EmbeddedImage.h"

#include <gif_lib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "LayoutSupport.h"
#include "PictureFormat.h"
#include "PngRows.h"

namespace bq::foreign {

namespace {

// ---- Bytes --------------------------------------------------------------------------

// Numbers at a position of the bytes; a number that the bytes do not hold whole reads 0,
// so callers check Holds first where it matters.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }
  bool Holds(std::uint64_t at, std::uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
  std::uint8_t At(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  std::uint32_t Le16(std::size_t at) const { return Holds(at, 2) ? std::uint32_t{At(at)} | std::uint32_t{At(at + 1)} << 8 : 0; }
  std::uint32_t Le32(std::size_t at) const { return Holds(at, 4) ? Le16(at) | Le16(at + 2) << 16 : 0; }
  std::uint32_t Be16(std::size_t at) const { return Holds(at, 2) ? std::uint32_t{At(at)} << 8 | At(at + 1) : 0; }
  std::uint32_t Be32(std::size_t at) const { return Holds(at, 4) ? Be16(at) << 16 | Be16(at + 2) : 0; }
  std::int32_t LeSigned32(std::size_t at) const { return static_cast<std::int32_t>(Le32(at)); }
  std::string_view Text(std::size_t at, std::size_t count) const {
    if (!Holds(at, count)) return {};
    return {reinterpret_cast<const char*>(bytes_.data() + at), count};
  }
  std::span<const std::uint8_t> All() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1A\n", 8};

std::string_view KindTitle(FileKind kind) {
  switch (kind) {
    case FileKind::Png: return "PNG";
    case FileKind::Jpeg: return "JPEG";
    case FileKind::Gif: return "GIF";
    case FileKind::Bmp: return "BMP";
    case FileKind::Svg: return "SVG";
    case FileKind::None: break;
  }
  return "";
}

std::string Ends(FileKind kind) { return std::string(KindTitle(kind)) + "-Datei endet vorzeitig"; }
std::string Damaged(FileKind kind) { return std::string(KindTitle(kind)) + "-Datei beschädigt"; }

// ---- Kinds ----------------------------------------------------------------------------

// The sizes of the info header that BMP writers use: the old OS/2 one of 12 bytes and
// Windows' of 40, 52, 56, 108 and 124.
bool KnownBmpInfoSize(std::uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// "BM" is two bytes any data may begin with: the info header's size must be one of the
// known ones too.
bool StartsAsBmp(const Bytes& b) { return b.Text(0, 2) == "BM" && KnownBmpInfoSize(b.Le32(14)); }

// A JPEG begins with its start marker and the next marker (or a fill byte before it).
bool StartsAsJpeg(const Bytes& b) { return b.At(0) == 0xFF && b.At(1) == 0xD8 && b.At(2) == 0xFF && b.At(3) >= 0xC0; }

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// SVG text: `<svg` after blanks (and a byte-order mark), or an XML prologue, comment or
// document type followed by `<svg` within the first 64 KiB.
bool StartsAsSvg(const Bytes& b) {
  std::size_t at = b.Text(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (at < b.Size() && IsBlank(b.At(at))) ++at;
  const std::string_view text = b.Text(at, std::min<std::size_t>(b.Size() - at, 64 * 1024));
  if (text.starts_with("<svg")) return true;
  const bool prologue = text.starts_with("<?xml") || text.starts_with("<!--") || text.starts_with("<!DOCTYPE svg");
  return prologue && text.find("<svg") != std::string_view::npos;
}

// ---- What a file's header states ------------------------------------------------------------

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string problem;  // German: why the header states no size
};

Header Problem(std::string problem) {
  Header h;
  h.problem = std::move(problem);
  return h;
}

// The size in the IHDR chunk, which must come first.
Header PngHeader(const Bytes& b) {
  if (!b.Holds(0, 24)) return Problem(Ends(FileKind::Png));
  if (b.Text(12, 4) != "IHDR" || b.Be32(16) > 0x7FFFFFFFu || b.Be32(20) > 0x7FFFFFFFu) return Problem(Damaged(FileKind::Png));
  return Header{b.Be32(16), b.Be32(20), ""};
}

// The logical screen's size after the signature.
Header GifHeader(const Bytes& b) {
  if (!b.Holds(0, 10)) return Problem(Ends(FileKind::Gif));
  return Header{b.Le16(6), b.Le16(8), ""};
}

// Where the file's end marker is after its first scan: entropy-coded data holds 0xFF only
// before a stuffed 0 or a restart marker, so FF D9 there is the end. A file without it was
// cut short.
bool JpegHasEnd(const Bytes& b) {
  const std::span<const std::uint8_t> all = b.All();
  constexpr std::uint8_t kScan[] = {0xFF, 0xDA};
  constexpr std::uint8_t kEnd[] = {0xFF, 0xD9};
  const auto scan = std::search(all.begin(), all.end(), std::begin(kScan), std::end(kScan));
  return std::search(scan, all.end(), std::begin(kEnd), std::end(kEnd)) != all.end();
}

struct JpegFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

// A decoder of its own for each file: one kept would keep the tables of a file before
// (libjpeg-turbo reads tables-only streams into the handle for the images after), and a
// file would read otherwise after another.
using JpegDecoder = std::unique_ptr<void, JpegFree>;

// What a JPEG's header states, read by the decoder that decodes it, so that the size said
// is the size drawn. A warning (corrupt data met) fails the call as an error does, but its
// results stand.
struct JpegFacts {
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  bool read = false;
  bool warned = false;
};

JpegFacts ReadJpegHeader(tjhandle handle, std::span<const std::uint8_t> bytes) {
  JpegFacts f;
  const int result = tjDecompressHeader3(handle, bytes.data(), bytes.size(), &f.width, &f.height, &f.subsampling, &f.colourspace);
  f.warned = result != 0 && tjGetErrorCode(handle) == TJERR_WARNING;
  f.read = result == 0 || (f.warned && f.width > 0 && f.height > 0);
  return f;
}

Header JpegHeader(const Bytes& b) {
  const JpegDecoder decoder(tjInitDecompress());
  if (!decoder) return Problem(Damaged(FileKind::Jpeg));
  const JpegFacts f = ReadJpegHeader(decoder.get(), b.All());
  if (!JpegHasEnd(b)) return Problem(Ends(FileKind::Jpeg));
  if (!f.read) return Problem(Damaged(FileKind::Jpeg));
  return Header{static_cast<std::uint32_t>(std::max(f.width, 0)), static_cast<std::uint32_t>(std::max(f.height, 0)), ""};
}

// The BMP's header: the file header of 14 bytes, then the info header.
struct BmpLayout {
  std::uint32_t infoSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: the rows from the top down
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t pixelsAt = 0;
};

constexpr std::uint32_t kBmpRgb = 0;
constexpr std::uint32_t kBmpBitfields = 3;
constexpr std::uint32_t kBmpAlphaBitfields = 6;

// Reads the layout and says what is wrong with it, "" when nothing is.
std::string ReadBmpLayout(const Bytes& b, BmpLayout& l) {
  l.infoSize = b.Le32(14);
  l.pixelsAt = b.Le32(10);
  const bool core = l.infoSize == 12;
  if (!b.Holds(0, core ? 26 : 30)) return Ends(FileKind::Bmp);
  if (!KnownBmpInfoSize(l.infoSize)) return Damaged(FileKind::Bmp);
  const std::uint32_t planes = b.Le16(core ? 22 : 26);
  l.bits = b.Le16(core ? 24 : 28);
  if (core) {
    l.width = b.Le16(18);
    l.height = b.Le16(20);
  } else {
    l.width = b.LeSigned32(18);
    l.height = b.LeSigned32(22);
    l.compression = b.Le32(30);
    l.colorsUsed = b.Le32(46);
  }
  if (planes != 1 || l.width < 0) return Damaged(FileKind::Bmp);
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) {
    return "BMP-Datei mit " + std::to_string(l.bits) + " Bit je Pixel wird hier nicht gelesen";
  }
  if (l.compression == 1 || l.compression == 2) return "BMP-Datei mit RLE-Kompression wird hier nicht gelesen";
  if (l.compression == 4 || l.compression == 5) return "BMP-Datei mit eingebetteter JPEG- oder PNG-Datei wird hier nicht gelesen";
  const bool masks = l.compression == kBmpBitfields || l.compression == kBmpAlphaBitfields;
  if (l.compression != kBmpRgb && !(masks && (l.bits == 16 || l.bits == 32))) return Damaged(FileKind::Bmp);
  return "";
}

Header BmpHeader(const Bytes& b) {
  BmpLayout l;
  if (std::string problem = ReadBmpLayout(b, l); !problem.empty()) return Problem(std::move(problem));
  const std::int64_t rows = l.height < 0 ? -l.height : l.height;
  return Header{static_cast<std::uint32_t>(l.width), static_cast<std::uint32_t>(rows), ""};
}

Header FileHeader(FileKind kind, const Bytes& b) {
  switch (kind) {
    case FileKind::Png: return PngHeader(b);
    case FileKind::Jpeg: return JpegHeader(b);
    case FileKind::Gif: return GifHeader(b);
    case FileKind::Bmp: return BmpHeader(b);
    case FileKind::Svg:
    case FileKind::None: break;
  }
  return Header{};
}

// ---- The decoded picture ------------------------------------------------------------------

// Room for a picture of the stated size, or the reason there is none.
std::string Allocate(std::uint64_t width, std::uint64_t height, DecodedPicture& out) {
  if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return SizeRefusal(0xFFFFFFFFu, 0xFFFFFFFFu);
  if (std::string refusal = SizeRefusal(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
      !refusal.empty()) {
    return refusal;
  }
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  // Black where a decoder writes nothing (a JPEG's rows after corrupt data), never the
  // pixels of the picture before.
  out.argb.assign(static_cast<std::size_t>(width * height), 0xFF000000u);
  return "";
}

// The stored values: the colours as the file gives them, with their alpha where any pixel
// is not opaque.
void Finish(DecodedPicture& out) {
  out.hasAlpha = std::any_of(out.argb.begin(), out.argb.end(), [](std::uint32_t p) { return p >> 24 != 0xFF; });
  out.stored.resize(out.argb.size());
  const std::uint32_t mask = out.hasAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  std::transform(out.argb.begin(), out.argb.end(), out.stored.begin(), [mask](std::uint32_t p) { return p & mask; });
  out.storedDigits = out.hasAlpha ? 8 : 6;
}

// ---- PNG ----------------------------------------------------------------------------------

class PictureRows : public RowSink {
 public:
  explicit PictureRows(DecodedPicture& out) : out_(out) {}

  bool Begin(int width, int height) override {
    refusal = Allocate(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)), out_);
    row_ = 0;
    return refusal.empty();
  }
  void Row(std::span<const std::uint32_t> argb) override {
    if (row_ >= out_.height || argb.size() != out_.width) return;
    std::copy(argb.begin(), argb.end(), out_.argb.begin() + static_cast<std::ptrdiff_t>(std::size_t{row_} * out_.width));
    ++row_;
  }

  std::string refusal;

 private:
  DecodedPicture& out_;
  std::uint32_t row_ = 0;
};

std::string DecodePng(std::span<const std::uint8_t> bytes, DecodedPicture& out) {
  PictureRows rows(out);
  const PngResult result = ReadPng(bytes, rows);
  if (result.Status == PngStatus::Stopped) return rows.refusal;
  if (result.Status == PngStatus::Damaged) return result.Reason;
  return "";
}

// ---- JPEG ---------------------------------------------------------------------------------

std::string DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedPicture& out, std::vector<Finding>& findings,
                       std::int32_t line) {
  if (!JpegHasEnd(Bytes(bytes))) return Ends(FileKind::Jpeg);
  const JpegDecoder decoder(tjInitDecompress());
  tjhandle handle = decoder.get();
  if (handle == nullptr) return "Kein Speicher für den JPEG-Decoder";
  const JpegFacts header = ReadJpegHeader(handle, bytes);
  if (!header.read) return Damaged(FileKind::Jpeg);
  if (header.colourspace == TJCS_CMYK || header.colourspace == TJCS_YCCK) return "JPEG-Datei in CMYK wird hier nicht gelesen";
  const int width = header.width;
  const int height = header.height;
  // The limit comes before the decoder allocates anything of the picture's size.
  if (std::string refusal = Allocate(static_cast<std::uint64_t>(std::max(width, 0)),
                                     static_cast<std::uint64_t>(std::max(height, 0)), out);
      !refusal.empty()) {
    return refusal;
  }
  // Four bytes a pixel that read as $AARRGGBB words on this machine; the accurate inverse
  // DCT and smooth upsampling are libjpeg's defaults, as other readers of the file use them.
  const int format = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;
  const int flags = TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS;
  const int decoded = tjDecompress2(handle, bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(out.argb.data()),
                                    width, width * 4, height, format, flags);
  const bool warned = decoded != 0 && tjGetErrorCode(handle) == TJERR_WARNING;
  if (decoded != 0 && !warned) return Damaged(FileKind::Jpeg);
  if (header.warned || warned) {
    findings.push_back(Finding{ForeignProblem::CompressedDamage, line, 1, "JPEG-Daten beschädigt"});
  }
  return "";
}

// ---- GIF ----------------------------------------------------------------------------------

struct GifInput {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int size) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(size, 0)), input->bytes.size() - input->at);
  std::memcpy(out, input->bytes.data() + input->at, count);
  input->at += count;
  return static_cast<int>(count);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The picture row of the i-th row stored: interlaced rows come in four passes, every
// eighth row from 0, every eighth from 4, every fourth from 2, every second from 1.
std::uint32_t GifRow(std::uint32_t i, std::uint32_t height, bool interlaced) {
  if (!interlaced) return i;
  const std::uint32_t first = (height + 7) / 8;
  if (i < first) return i * 8;
  i -= first;
  const std::uint32_t second = (height + 3) / 8;
  if (i < second) return 4 + i * 8;
  i -= second;
  const std::uint32_t third = (height + 1) / 4;
  if (i < third) return 2 + i * 4;
  return 1 + (i - third) * 2;
}

class GifReader {
 public:
  GifReader(std::span<const std::uint8_t> bytes, std::vector<GifPixelType>& line) : line_(line) {
    input_.bytes = bytes;
  }

  std::string Decode(DecodedPicture& out) {
    int error = 0;
    gif_.reset(DGifOpen(&input_, ReadGifBytes, &error));
    if (!gif_) return Failure(error);
    std::string refusal = Allocate(static_cast<std::uint32_t>(std::max(gif_->SWidth, 0)),
                                   static_cast<std::uint32_t>(std::max(gif_->SHeight, 0)), out);
    if (!refusal.empty()) return refusal;
    // What the first frame leaves uncovered is transparent.
    std::fill(out.argb.begin(), out.argb.end(), 0u);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR) return Failure(gif_->Error);
      if (type == TERMINATE_RECORD_TYPE) return "GIF-Datei ohne Bild";
      if (type == IMAGE_DESC_RECORD_TYPE) return FirstFrame(transparent, out);
      if (type != EXTENSION_RECORD_TYPE) return Damaged(FileKind::Gif);
      if (!Extension(transparent)) return Failure(gif_->Error);
    }
  }

 private:
  // A failure of giflib: the bytes ran out, or they hold no GIF as it reads one.
  std::string Failure(int error) const {
    return error == D_GIF_ERR_READ_FAILED || input_.at >= input_.bytes.size() ? Ends(FileKind::Gif) : Damaged(FileKind::Gif);
  }

  // An extension with its blocks; a graphic control extension may name the transparent
  // index of the frame after it.
  bool Extension(int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif_.get(), &block) == GIF_ERROR) return false;
    }
    return true;
  }

  std::string FirstFrame(int transparent, DecodedPicture& out) {
    if (DGifGetImageDesc(gif_.get()) == GIF_ERROR) return Failure(gif_->Error);
    const GifImageDesc& frame = gif_->Image;
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
    if (map == nullptr || map->Colors == nullptr) return "GIF-Datei ohne Farbtabelle";
    const auto width = static_cast<std::uint32_t>(std::max(frame.Width, 0));
    const auto height = static_cast<std::uint32_t>(std::max(frame.Height, 0));
    // A frame without pixels leaves the screen empty; one beyond the limit is not read,
    // whatever of it the screen would show.
    if (width == 0 || height == 0) return "";
    if (std::uint64_t{width} * height > kMaxDrawPixels) return SizeRefusal(width, height);
    line_.resize(width);
    const auto left = static_cast<std::uint32_t>(std::max(frame.Left, 0));
    const auto top = static_cast<std::uint32_t>(std::max(frame.Top, 0));
    for (std::uint32_t i = 0; i < height; ++i) {
      if (DGifGetLine(gif_.get(), line_.data(), static_cast<int>(width)) == GIF_ERROR) return Failure(gif_->Error);
      const std::uint64_t y = std::uint64_t{top} + GifRow(i, height, frame.Interlace);
      if (y >= out.height) continue;
      for (std::uint32_t x = 0; x < width && std::uint64_t{left} + x < out.width; ++x) {
        out.argb[static_cast<std::size_t>(y * out.width + left + x)] = Colour(*map, line_[x], transparent);
      }
    }
    return "";
  }

  // A colour of the map; an index past it is black, the transparent index its colour
  // without alpha.
  static std::uint32_t Colour(const ColorMapObject& map, GifPixelType index, int transparent) {
    if (index >= map.ColorCount) return 0xFF000000u;
    const GifColorType& c = map.Colors[index];
    const std::uint32_t alpha = index == transparent ? 0 : 0xFF;
    return alpha << 24 | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
  }

  GifInput input_;
  std::unique_ptr<GifFileType, GifClose> gif_;
  std::vector<GifPixelType>& line_;
};

// ---- BMP ----------------------------------------------------------------------------------

// A channel of a pixel value as its mask places it, widened to 8 bits by repeating its
// bits (5 bits abcde become abcdeabc), as BMP readers widen them.
struct Channel {
  std::uint32_t shift = 0;
  std::uint32_t bits = 0;

  static Channel Of(std::uint32_t mask) {
    if (mask == 0) return {};
    const auto shift = static_cast<std::uint32_t>(std::countr_zero(mask));
    return {shift, static_cast<std::uint32_t>(std::countr_one(mask >> shift))};
  }
  std::uint32_t Read(std::uint32_t value, std::uint32_t absent) const {
    if (bits == 0) return absent;
    const std::uint32_t top = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const std::uint32_t v = (value >> shift) & top;
    if (bits >= 8) return v >> (bits - 8);
    std::uint32_t repeated = 0;
    std::uint32_t filled = 0;
    for (; filled < 8; filled += bits) repeated = repeated << bits | v;
    return repeated >> (filled - 8);
  }
};

struct BmpMasks {
  Channel red, green, blue, alpha;
};

// The masks of 16- and 32-bit pixels: the defaults of plain RGB, or those the header
// states (inside the newer info headers, after the 40-byte one).
BmpMasks MasksOf(const Bytes& b, const BmpLayout& l, std::uint64_t& paletteAt) {
  paletteAt = 14 + std::uint64_t{l.infoSize};
  if (l.compression == kBmpRgb) {
    if (l.bits == 16) return {Channel::Of(0x7C00), Channel::Of(0x03E0), Channel::Of(0x001F), {}};
    return {Channel::Of(0xFF0000), Channel::Of(0xFF00), Channel::Of(0xFF), {}};
  }
  const bool withAlpha = l.compression == kBmpAlphaBitfields || l.infoSize >= 56;
  if (l.infoSize == 40) paletteAt += withAlpha ? 16 : 12;
  return {Channel::Of(b.Le32(54)), Channel::Of(b.Le32(58)), Channel::Of(b.Le32(62)),
          withAlpha ? Channel::Of(b.Le32(66)) : Channel{}};
}

std::string DecodeBmp(std::span<const std::uint8_t> bytes, DecodedPicture& out) {
  const Bytes b(bytes);
  BmpLayout l;
  if (std::string problem = ReadBmpLayout(b, l); !problem.empty()) return problem;
  const std::uint64_t width = static_cast<std::uint64_t>(l.width);
  const std::uint64_t height = static_cast<std::uint64_t>(l.height < 0 ? -l.height : l.height);
  std::uint64_t paletteAt = 0;
  const BmpMasks masks = MasksOf(b, l, paletteAt);
  // The palette of indexed pixels: B, G, R (and a byte unused but in the old header).
  std::vector<std::uint32_t> palette;
  if (l.bits <= 8) {
    const std::uint32_t entryBytes = l.infoSize == 12 ? 3 : 4;
    const std::uint32_t most = 1u << l.bits;
    const std::uint32_t count = l.colorsUsed == 0 ? most : std::min(l.colorsUsed, most);
    if (!b.Holds(paletteAt, std::uint64_t{count} * entryBytes)) return Ends(FileKind::Bmp);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = static_cast<std::size_t>(paletteAt + std::uint64_t{i} * entryBytes);
      palette.push_back(0xFF000000u | std::uint32_t{b.At(at + 2)} << 16 | std::uint32_t{b.At(at + 1)} << 8 | b.At(at));
    }
  }
  if (std::string refusal = Allocate(width, height, out); !refusal.empty()) return refusal;
  // Rows are padded to whole 32-bit words; the bottom row comes first unless the height
  // is negative.
  const std::uint64_t stride = (width * l.bits + 31) / 32 * 4;
  if (!b.Holds(l.pixelsAt, stride * height)) return Ends(FileKind::Bmp);
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint64_t y = l.height < 0 ? row : height - 1 - row;
    const std::size_t start = static_cast<std::size_t>(l.pixelsAt + row * stride);
    std::uint32_t* pixel = out.argb.data() + y * width;
    for (std::uint64_t x = 0; x < width; ++x) {
      if (l.bits <= 8) {
        const std::uint64_t bit = x * l.bits;
        const std::uint32_t byte = b.At(start + static_cast<std::size_t>(bit / 8));
        const std::uint32_t index = (byte >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
        pixel[x] = index < palette.size() ? palette[index] : 0xFF000000u;
        continue;
      }
      const std::size_t at = start + static_cast<std::size_t>(x * (l.bits / 8));
      if (l.bits == 24) {
        pixel[x] = 0xFF000000u | std::uint32_t{b.At(at + 2)} << 16 | std::uint32_t{b.At(at + 1)} << 8 | b.At(at);
        continue;
      }
      const std::uint32_t value = l.bits == 16 ? b.Le16(at) : b.Le32(at);
      pixel[x] = masks.alpha.Read(value, 0xFF) << 24 | masks.red.Read(value, 0) << 16 | masks.green.Read(value, 0) << 8 |
                 masks.blue.Read(value, 0);
    }
  }
  return "";
}

}  // namespace

// ---- Kinds, descriptions, recognition -------------------------------------------------------

FileKind FileKindOf(std::span<const std::uint8_t> bytes) {
  const Bytes b(bytes);
  if (b.Text(0, kPngSignature.size()) == kPngSignature) return FileKind::Png;
  if (b.Text(0, 6) == "GIF87a" || b.Text(0, 6) == "GIF89a") return FileKind::Gif;
  if (StartsAsJpeg(b)) return FileKind::Jpeg;
  if (StartsAsBmp(b)) return FileKind::Bmp;
  if (StartsAsSvg(b)) return FileKind::Svg;
  return FileKind::None;
}

std::string_view FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Png: return "png";
    case FileKind::Jpeg: return "jpeg";
    case FileKind::Gif: return "gif";
    case FileKind::Bmp: return "bmp";
    case FileKind::Svg: return "svg";
    case FileKind::None: break;
  }
  return "";
}

FileKind FileKindNamed(std::string_view pixels) {
  for (const FileKind kind : {FileKind::Png, FileKind::Jpeg, FileKind::Gif, FileKind::Bmp, FileKind::Svg}) {
    if (pixels == FileKindName(kind)) return kind;
  }
  return FileKind::None;
}

bool DescribeImageFile(std::span<const std::uint8_t> bytes, Description& d) {
  const FileKind kind = FileKindOf(bytes);
  if (kind == FileKind::None) return false;
  d.pixels = FileKindName(kind);
  d.pixelsGuessed = false;
  const std::string_view title = KindTitle(kind);
  d.statedFormat = d.statedFormat.empty() ? std::string(title) : d.statedFormat + ", " + std::string(title);
  d.size = SizeSource::Stated;
  if (kind == FileKind::Svg) {
    d.width = d.height = 0;
    d.refusal = "Das Feld " + d.arrayName + " enthält eine SVG-Datei; sie wird hier nicht gelesen";
    return true;
  }
  const Header header = FileHeader(kind, Bytes(bytes));
  d.width = header.width;
  d.height = header.height;
  d.refusal = header.problem.empty() ? SizeRefusal(header.width, header.height) : header.problem;
  return true;
}

namespace {

// The arrays that hold a file, sound (its header states a size, or its signature leaves no
// doubt) or not.
void RecogniseFiles(const CFacts& facts, std::vector<Description>& pictures, bool sound) {
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const CArray& array = facts.arrays[i];
    // A file is bytes: an array of 8-bit elements or a string.
    if (array.ofStrings || (array.elementBytes != 1 && !array.fromString)) continue;
    const FileKind kind = FileKindOf(array.bytes);
    if (kind == FileKind::None) continue;
    const bool shortSignature = kind == FileKind::Jpeg || kind == FileKind::Bmp;
    const bool statesSize = FileHeader(kind, Bytes(array.bytes)).problem.empty();
    if (sound != (!shortSignature || statesSize)) continue;
    Description d = Describe(Layout::ImageFile, facts, static_cast<std::int32_t>(i), 0, 0);
    DescribeImageFile(array.bytes, d);
    pictures.push_back(std::move(d));
  }
}

}  // namespace

void RecogniseImageFiles(const CFacts& facts, std::vector<Description>& pictures) {
  RecogniseFiles(facts, pictures, true);
}

void RecogniseDamagedImageFiles(const CFacts& facts, std::vector<Description>& pictures) {
  RecogniseFiles(facts, pictures, false);
}

// ---- The decoder ----------------------------------------------------------------------------

struct ImageFileDecoder::State {
  std::vector<GifPixelType> gifLine;
};

ImageFileDecoder::ImageFileDecoder() : state_(std::make_unique<State>()) {}
ImageFileDecoder::~ImageFileDecoder() = default;

std::string ImageFileDecoder::Decode(FileKind kind, std::span<const std::uint8_t> bytes, DecodedPicture& out,
                                     std::vector<Finding>& findings, std::int32_t line) {
  out.width = out.height = 0;
  std::string refusal;
  switch (kind) {
    case FileKind::Png: refusal = DecodePng(bytes, out); break;
    case FileKind::Jpeg: refusal = DecodeJpeg(bytes, out, findings, line); break;
    case FileKind::Gif: refusal = GifReader(bytes, state_->gifLine).Decode(out); break;
    case FileKind::Bmp: refusal = DecodeBmp(bytes, out); break;
    case FileKind::Svg: refusal = "SVG-Datei wird hier nicht gelesen"; break;
    case FileKind::None: refusal = "Keine Bilddatei"; break;
  }
  if (!refusal.empty()) {
    out.width = out.height = 0;
    return refusal;
  }
  Finish(out);
  return "";
}

}  // namespace bq::foreign
