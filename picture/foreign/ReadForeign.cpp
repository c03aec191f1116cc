#include "ReadForeign.h"

#include <algorithm>

#include "CText.h"
#include "Decompress.h"
#include "EmbeddedImage.h"
#include "ForeignTexts.h"
#include "Guess.h"
#include "Layouts.h"
#include "PictureArrays.h"
#include "PixelFormats.h"
#include "SideDecoders.h"
#include "SizeClues.h"

namespace bq::foreign {

// The chosen picture on its way to pixels: its description (as the layout gives it, then
// as the options make it), its array and the bytes that hold its pixels.
struct ChosenPicture {
  Description d;
  const CArray* array = nullptr;
  std::span<const std::uint8_t> all;   // the array's bytes
  std::span<const std::uint8_t> data;  // those of the pixels: from the data offset, as many as stated
  // A byte or bit order the layout leaves open, chosen by smoothness (no format or swap
  // given): the pixel bytes as stored, before blocks of a bit stream are turned round.
  bool orderOpen = false;
  bool blocked = false;
  std::span<const std::uint8_t> asStored;
};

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

// A raw picture of an unclaimed array. Another tool's 16-bit words are RGB565 colours, their
// byte order open as the display drivers' words leave it; the size is left to what the
// file says of it elsewhere, else to the guess.
Description RawDescription(const CArray& a, bool otherToolsWords) {
  Description d;
  d.layout = Layout::Raw;
  d.arrayName = a.name;
  if (otherToolsWords) {
    d.pixels = "rgb565le";
    d.openOrder = OpenOrder::Bytes;
  }
  return d;
}

std::uint32_t PixelBytes(const PixelFormat& f) { return std::max<std::uint32_t>(1, f.bitsPerPixel / 8u); }


// Pixels of an indexed picture whose index is beyond its palette (a colour map shorter
// than the indexes reach) show black; how many there are is a finding.
void AddIndexFinding(const PixelFormat& f, const Description& d, std::int32_t line, ForeignResult& r) {
  if (f.kind != PixelKind::Indexed || d.palette.size() >= (std::size_t{1} << std::min<std::uint32_t>(f.bitsPerPixel, 8))) return;
  const std::size_t entries = d.palette.size();
  const auto beyond = [entries](std::uint32_t index) { return index >= entries; };
  const auto count = static_cast<std::uint64_t>(std::count_if(r.picture.stored.begin(), r.picture.stored.end(), beyond));
  if (count == 0) return;
  const std::uint32_t first = *std::find_if(r.picture.stored.begin(), r.picture.stored.end(), beyond);
  r.findings.push_back(
      Finding{ForeignProblem::UnknownFormat, line, count, IndexBeyondPaletteText(first, entries), Counted::Pixels});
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
  if (!formats.empty() && fewest > kMaxDrawPixels) {
    return TooManyPixelsText(arrayName, fewest);
  }
  return TooFewBytesText(arrayName);
}

// A format or size given stands for what the file states; the picture's refusal and an
// unknown stated format then stop the decoding (false, with the error).
bool ApplyOptions(const ReadOptions& options, Description& d, ForeignResult& r) {
  if (!options.pixels.empty()) {
    if (!FindPixelFormat(options.pixels)) {
      r.error = UnknownFormatText(options.pixels);
      return false;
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
    return false;
  }
  if (d.layout != Layout::Raw && d.pixels.empty()) {
    r.error = UnknownFormatText(d.statedFormat);
    return false;
  }
  return true;
}

// A picture whose pixels are its layout's own code, not bytes of the pixel table.
bool OwnCode(const Description& d) { return d.pixels == "xpm" || d.pixels == "gimp-header"; }

// The layout's own code turned into values of a table row (an XPM's colour-line numbers,
// the colours of GIMP's characters), then read through the table.
void DecodeOwnCode(ChosenPicture& c, std::vector<std::uint32_t>& values, ForeignResult& r) {
  Description& d = c.d;
  if (d.height == 0) d.height = d.pixels == "xpm" ? XpmRows(*c.array, d) : GimpHeaderRows(c.data, d);
  if (std::uint64_t{d.width} * d.height > kMaxDrawPixels || d.width == 0 || d.height == 0) {
    r.error = TooLargeText(d);
    return;
  }
  if (d.pixels == "xpm") {
    static const PixelFormat kXpmLines = *FindPixelFormat("xpm-lines");
    AddXpmFindings(XpmIndexes(*c.array, d, values), c.array->line, r.findings);
    DecodePixels(WordBytes(values), kXpmLines, d, r.picture);
    if (BlankUnnamedXpmPixels(d, r.picture)) r.picture.hasAlpha = true;
  } else {
    static const PixelFormat kGimpHeader = *FindPixelFormat("gimp-header-words");
    const std::uint64_t pixels = std::uint64_t{d.width} * d.height;
    const std::uint64_t needed = pixels * 4;
    if (c.data.size() < needed) {
      r.findings.push_back(Finding{ForeignProblem::DataShort, c.array->line, needed - c.data.size(), ""});
    } else if (c.data.size() > needed) {
      r.findings.push_back(Finding{ForeignProblem::DataLong, c.array->line, c.data.size() - needed, ""});
    }
    DecodePixels(GimpHeaderValues(c.data, pixels, values), kGimpHeader, d, r.picture);
  }
  r.summary = Summary(d, false);
  r.description = std::move(d);
}

// The pixel format from the table, guessed (with the width) where the file and the options
// leave it open; the width guessed where it alone is open. Nothing where none fits.
std::optional<PixelFormat> SettleFormat(ChosenPicture& c, Guesser& guesser, ForeignResult& r) {
  Description& d = c.d;
  if (d.pixels.empty() || d.width == 0) {
    std::vector<PixelFormat> formats;
    if (d.pixels.empty()) {
      formats = GuessFormats(c.array->fromString ? 1u : c.array->elementBytes);
      d.pixelsGuessed = true;
    } else {
      formats.push_back(*FindPixelFormat(d.pixels));
    }
    const auto guess = guesser.Guess(c.data, formats, d.width);
    if (!guess) {
      r.error = NoGuessReason(c.data, formats, d.arrayName);
      return std::nullopt;
    }
    d.pixels = std::string(guess->format.name);
    if (d.width == 0) {
      d.width = guess->width;
      d.height = guess->height;
      d.size = SizeSource::Guessed;
    }
  }
  const std::optional<PixelFormat> format = FindPixelFormat(d.pixels);
  if (!format) r.error = UnknownFormatText(d.pixels);
  return format;
}

// The height where the width alone is known; false (with the error) where the picture has
// no pixels or too many.
bool SettleHeight(ChosenPicture& c, const PixelFormat& format, ForeignResult& r) {
  Description& d = c.d;
  if (d.height == 0) d.height = HeightOfData(c.data, format, d, c.array->elementBytes);
  if (d.width == 0 || std::uint64_t{d.width} * d.height > kMaxDrawPixels) {
    r.error = TooLargeText(d);
    return false;
  }
  return true;
}

// Blocks whose bytes were swapped when written (lcd-image-converter's "big-endian", which
// its text does not state) turned round: the elements are numbers whose bits, most
// significant first, are the pixel stream.
std::span<const std::uint8_t> Unblock(std::span<const std::uint8_t> data, std::uint32_t blockBytes,
                                      std::vector<std::uint8_t>& unblocked) {
  unblocked.assign(data.begin(), data.end());
  for (std::size_t at = 0; at + blockBytes <= unblocked.size(); at += blockBytes) {
    std::reverse(unblocked.begin() + static_cast<std::ptrdiff_t>(at),
                 unblocked.begin() + static_cast<std::ptrdiff_t>(at + blockBytes));
  }
  return unblocked;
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
  std::vector<std::uint32_t> indexes;   // a layout's own code as values: XPM colour lines, GIMP colours
  DecodedPicture otherOrder;            // the reading in the order a layout leaves open
  DecodedPicture mask;                  // a mask array read as 1-bit alpha
  std::string textError;                // why the C text was not read whole, "" when it was
  Guesser guesser;
  ImageFileDecoder files;               // arrays that hold a PNG, JPEG, GIF or BMP file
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
  const bool linesNative = LinesReadAsNative(text);
  const std::vector<bool> markedNative = NativeArrays(s.facts);
  // The file is another tool's when a layout claims an array, or an array plainly holds no
  // native picture, or a raw reading is asked for. Then every picture of it is listed in
  // the file's order: what a layout claims as it describes it, every other array raw
  // unless it holds no picture (or is named); where that leaves none, the arrays that
  // made the file foreign.
  const bool anyClaimed = !s.described.empty();
  bool foreign = anyClaimed;
  for (std::size_t i = 0; i < s.facts.arrays.size() && !foreign; ++i) {
    const CArray& a = s.facts.arrays[i];
    if (a.bytes.empty() || a.ofStrings) continue;
    foreign = rawAsked || PlainlyForeign(s.facts, a) || OtherToolsWords(a, markedNative[i], linesNative);
  }
  if (!foreign) return Decode(options);
  for (const bool fallback : {false, true}) {
    for (std::size_t i = 0; i < s.facts.arrays.size(); ++i) {
      const CArray& a = s.facts.arrays[i];
      const auto claimed = std::find_if(s.described.begin(), s.described.end(),
                                        [&a](const Description& d) { return d.arrayName == a.name; });
      PictureInfo info;
      info.bytes = a.bytes.size();
      if (claimed != s.described.end()) {
        info.description = *claimed;
      } else {
        if (a.bytes.empty() || a.ofStrings) continue;
        const bool otherToolsWords = !anyClaimed && !rawAsked && OtherToolsWords(a, markedNative[i], linesNative);
        if (fallback && !rawAsked && !PlainlyForeign(s.facts, a) && !otherToolsWords) continue;
        if (!fallback && HoldsNoPicture(a, anyClaimed) && a.name != options.array) continue;
        info.description = RawDescription(a, otherToolsWords);
      }
      s.result.pictures.push_back(std::move(info));
    }
    if (!s.result.pictures.empty()) break;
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

// The decoding, step by step: choose the picture, apply the options to its description;
// then either decode its layout's own code, or settle its format and size, inflate what
// is compressed, and decode the pixels through the table.
void ForeignReader::DecodeChosen(const ReadOptions& options) {
  State& s = *state_;
  ForeignResult& r = s.result;
  ChosenPicture c;
  if (!Choose(options, c)) return;
  // An array that holds a picture file is that file, at the size it states; a format
  // given reads its bytes as raw pixels instead.
  if (const FileKind file = FileKindNamed(c.d.pixels); file != FileKind::None && options.pixels.empty()) {
    r.error = c.d.refusal.empty() ? s.files.Decode(file, c.data, r.picture, r.findings, c.array->line) : c.d.refusal;
    if (!r.error.empty()) return;
    r.summary = Summary(c.d, false);
    r.description = std::move(c.d);
    return;
  }
  if (!ApplyOptions(options, c.d, r)) return;
  if (OwnCode(c.d)) {
    DecodeOwnCode(c, s.indexes, r);
    return;
  }
  // A raw array's size that the file gives elsewhere (a define, a comment, ...).
  TakeSizeClue(s.facts, *c.array, s.guesser, c.d, c.data);
  const std::optional<PixelFormat> stated = SettleFormat(c, s.guesser, r);
  if (!stated) return;
  // A swap of bytes in blocks of a bit stream swaps the blocks (below), not the pixels.
  const bool blocked = c.d.blockBytes == 2 || c.d.blockBytes == 4;
  const PixelFormat format = Twin(*stated, options.swapBytes && !blocked, options.swapRedBlue);
  c.orderOpen = c.d.openOrder != OpenOrder::None && options.pixels.empty() && !options.swapBytes;
  c.blocked = blocked;
  if (!SettleHeight(c, format, r)) return;
  const std::uint64_t needed = PictureBytes(format, c.d);
  std::span<const std::uint8_t> data = Inflate(c, format, needed);
  c.asStored = data;
  // Blocks as stored hold the stream turned round; a swap asked for leaves them so.
  if (blocked && !options.swapBytes) data = Unblock(data, c.d.blockBytes, s.unblocked);
  DecodeThroughTable(c, data, format, needed, !options.pixels.empty());
}

// Which picture, and what goes with it: the layout's findings, the reading's findings for
// its array and for the whole text. False (with the error) where there is none to decode.
bool ForeignReader::Choose(const ReadOptions& options, ChosenPicture& c) {
  State& s = *state_;
  ForeignResult& r = s.result;
  r.chosen = 0;
  r.noneNamed = false;
  if (!options.array.empty()) {
    const auto named = std::find_if(r.pictures.begin(), r.pictures.end(),
                                    [&](const PictureInfo& p) { return p.description.arrayName == options.array; });
    if (named == r.pictures.end()) {
      r.error = NoPictureInArrayText(options.array, s.facts.arraysNotRead);
      r.noneNamed = true;
      r.description = Description{};
      r.description.arrayName = options.array;
      return false;
    }
    r.chosen = static_cast<std::size_t>(named - r.pictures.begin());
  }
  if (!s.textError.empty()) {
    r.error = s.textError;
    return false;
  }
  c.d = r.pictures[r.chosen].description;
  c.array = s.facts.Array(c.d.arrayName);
  if (c.array == nullptr) {
    r.error = NoArrayText(c.d.arrayName);
    return false;
  }
  r.findings = c.d.findings;
  if (c.d.layout == Layout::Raw) {
    const std::int32_t index = s.facts.ArrayIndex(c.d.arrayName);
    for (const TextFinding& f : s.facts.findings) {
      if (f.array == index) r.findings.push_back(f.finding);
    }
  }
  // What the reading of the whole text left out goes with every picture.
  for (const TextFinding& f : s.facts.findings) {
    if (f.array == kWholeText) r.findings.push_back(f.finding);
  }
  c.all = c.array->bytes;
  c.data = c.d.dataOffset < c.all.size() ? c.all.subspan(static_cast<std::size_t>(c.d.dataOffset))
                                         : std::span<const std::uint8_t>{};
  if (c.d.dataBytes >= 0 && static_cast<std::uint64_t>(c.d.dataBytes) < c.data.size()) {
    c.data = c.data.first(static_cast<std::size_t>(c.d.dataBytes));
  }
  return true;
}

// The pixel bytes of compressed data decompressed (LVGL's indexed data also gives its
// palette here); damage is a finding. Uncompressed data as it is.
std::span<const std::uint8_t> ForeignReader::Inflate(ChosenPicture& c, const PixelFormat& format, std::uint64_t needed) {
  State& s = *state_;
  ForeignResult& r = s.result;
  bool whole = true;
  switch (c.d.compression) {
    case Compression::None: return c.data;
    case Compression::LvglRle:
    case Compression::LvglLz4: {
      // The compressed data holds the palette of an indexed picture before its pixels.
      const std::uint64_t palette = format.kind == PixelKind::Indexed && c.d.palette.empty()
                                        ? (std::uint64_t{1} << std::min<std::uint32_t>(format.bitsPerPixel, 8)) * 4
                                        : 0;
      whole = InflateLvgl(c.data, PixelBytes(format), needed + palette, s.inflated);
      break;
    }
    case Compression::GimpRle: whole = InflateGimpRle(c.data, PixelBytes(format), needed, s.inflated); break;
    case Compression::LcdRle: whole = InflateLcdRle(c.data, c.array->elementBytes, needed, s.inflated); break;
  }
  if (!whole) r.findings.push_back(Finding{ForeignProblem::CompressedDamage, c.array->line, 1, ""});
  const bool lvgl = c.d.compression == Compression::LvglRle || c.d.compression == Compression::LvglLz4;
  return lvgl ? TakePalette(s.inflated, format, c.d) : std::span<const std::uint8_t>(s.inflated);
}

// The pixels through the table, with what the data lacks or holds beyond the picture, the
// indexes beyond the palette and the mask; then the summary.
void ForeignReader::DecodeThroughTable(ChosenPicture& c, std::span<const std::uint8_t> data, PixelFormat format,
                                       std::uint64_t needed, bool pixelsGiven) {
  ForeignResult& r = state_->result;
  Description& d = c.d;
  // Compressed data that does not decode to the picture is one finding, not two.
  const bool damaged = !r.findings.empty() && r.findings.back().problem == ForeignProblem::CompressedDamage;
  if (!damaged && data.size() < needed) {
    // Bytes before the pixels that the array lacks too (an indexed picture's palette).
    const std::uint64_t lackedBefore = d.dataOffset - std::min<std::uint64_t>(d.dataOffset, c.all.size());
    r.findings.push_back(Finding{ForeignProblem::DataShort, c.array->line, needed - data.size() + lackedBefore, ""});
  } else if (!damaged && data.size() > needed && d.compression == Compression::None) {
    // A guessed size too: where no shape holds every pixel, the rest is not shown.
    r.findings.push_back(Finding{ForeignProblem::DataLong, c.array->line, data.size() - needed, ""});
  }
  DecodePixels(data, format, d, r.picture);
  if (c.orderOpen) ChooseOpenOrder(c.blocked ? c.asStored : data, c.blocked, format, d, state_->otherOrder, r.picture);
  if (!damaged) AddIndexFinding(format, d, c.array->line, r);
  if (!d.maskArray.empty() && d.size == SizeSource::Stated) ApplyMask(state_->facts, d, state_->mask, r.picture);
  d.pixels = std::string(format.name);  // after the decoding: a format's name may be a view of d.pixels
  r.summary = Summary(d, pixelsGiven);
  r.description = std::move(d);
}

}  // namespace bq::foreign
