// ImageMagick's C header (`convert x.png x.h`): `static const unsigned char MagickImage[] =`
// holding a whole picture file, named in the comment before it (`x_h (PNM).`). By default
// the file is a binary PNM (P6 for colour, P5 for grey; a picture of few colours becomes a
// GIF), `-define h:format=pam|pbm|pgm|ppm` asks for another. PNM states its size and
// format in a header of text before the pixels, which are read as the header says. The
// raw formats (`h:format=rgb`, `gray`, `mono`, ...) state nothing and are left to the raw
// reading; so is an array whose comment names no picture file.
#include <array>
#include <span>
#include <string>

#include "EmbeddedImage.h"
#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

constexpr std::string_view kArrayName = "MagickImage";

// The format the comment before the array names, in lower case ("pnm", "gif", "rgb"); empty
// when no comment before it names one.
std::string NamedFormat(const CFacts& facts, const CArray& array) {
  std::string named;
  for (const CComment& c : facts.comments) {
    if (c.array >= 0 || c.line > array.line) continue;
    const std::size_t open = c.text.rfind(" (");
    const std::size_t close = c.text.rfind(").");
    if (open != std::string::npos && close != std::string::npos && close > open) {
      named = Lower(std::string_view(c.text).substr(open + 2, close - open - 2));
    }
  }
  return named;
}

// ---- The PNM header -------------------------------------------------------------------

enum class HeaderState : std::uint8_t { Whole, Cut, Damaged };

struct PnmHeader {
  char kind = 0;  // '1' to '7'
  std::uint32_t width = 0, height = 0, maxval = 1, depth = 1;
  std::string tupleType;
  std::size_t rasterOffset = 0;
  HeaderState state = HeaderState::Damaged;
};

class HeaderReader {
 public:
  explicit HeaderReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  PnmHeader Read() {
    PnmHeader h;
    if (bytes_.size() < 2) return Cut(h);
    if (bytes_[0] != 'P' || bytes_[1] < '1' || bytes_[1] > '7') return Damaged(h);
    h.kind = static_cast<char>(bytes_[1]);
    at_ = 2;
    if (h.kind == '7') return ReadPam(h);
    // A number that fails at the end of the bytes may go on beyond them: the header is cut.
    if (!Number(h.width) || !Number(h.height)) return at_ >= bytes_.size() ? Cut(h) : Damaged(h);
    if (h.kind != '1' && h.kind != '4' && !Number(h.maxval)) return at_ >= bytes_.size() ? Cut(h) : Damaged(h);
    // Exactly one blank ends the header.
    if (at_ >= bytes_.size()) return Cut(h);
    if (!IsBlank(bytes_[at_])) return Damaged(h);
    h.rasterOffset = at_ + 1;
    h.state = HeaderState::Whole;
    return h;
  }

 private:
  static bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  static bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

  PnmHeader Cut(PnmHeader& h) {
    h.state = HeaderState::Cut;
    return h;
  }
  PnmHeader Damaged(PnmHeader& h) {
    h.state = HeaderState::Damaged;
    return h;
  }

  // Blanks and comments (from '#' to the end of the line).
  void SkipBlanks() {
    while (at_ < bytes_.size()) {
      if (IsBlank(bytes_[at_])) {
        ++at_;
      } else if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  // A decimal number of at most 32 bits after blanks; false where there is none or it
  // reaches the end of the bytes.
  bool Number(std::uint32_t& value) {
    SkipBlanks();
    std::uint64_t n = 0;
    const std::size_t begin = at_;
    while (at_ < bytes_.size() && IsDigit(bytes_[at_])) {
      n = n * 10 + (bytes_[at_] - std::uint64_t{'0'});
      if (n > 0xFFFFFFFFu) return false;
      ++at_;
    }
    if (at_ == begin) return false;
    value = static_cast<std::uint32_t>(n);
    return at_ < bytes_.size();  // a number up to the end may go on: the header is cut
  }

  // One line of the PAM header: its first word and the rest.
  bool Line(std::string& word, std::string& rest) {
    SkipBlanks();
    if (at_ >= bytes_.size()) return false;
    const std::size_t end = std::min(bytes_.size(), LineEnd());
    std::string line(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(end));
    if (end >= bytes_.size()) return false;  // no line end: cut
    at_ = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const std::size_t blank = line.find_first_of(" \t");
    word = line.substr(0, blank);
    rest = blank == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", blank));
    return true;
  }

  std::size_t LineEnd() const {
    std::size_t end = at_;
    while (end < bytes_.size() && bytes_[end] != '\n') ++end;
    return end;
  }

  static bool ParseValue(const std::string& text, std::uint32_t& value) {
    const auto n = LeadingNumber(text);
    if (!n || *n > 0xFFFFFFFFu || std::to_string(*n) != text) return false;
    value = static_cast<std::uint32_t>(*n);
    return true;
  }

  PnmHeader ReadPam(PnmHeader& h) {
    bool width = false, height = false, depth = false, maxval = false;
    std::string word, rest;
    while (Line(word, rest)) {
      if (word == "ENDHDR") {
        if (!width || !height || !depth || !maxval) return Damaged(h);
        h.rasterOffset = at_;
        h.state = HeaderState::Whole;
        return h;
      }
      bool ok = true;
      if (word == "WIDTH") {
        ok = width = ParseValue(rest, h.width);
      } else if (word == "HEIGHT") {
        ok = height = ParseValue(rest, h.height);
      } else if (word == "DEPTH") {
        ok = depth = ParseValue(rest, h.depth);
      } else if (word == "MAXVAL") {
        ok = maxval = ParseValue(rest, h.maxval);
      } else if (word == "TUPLTYPE") {
        h.tupleType = rest;
      } else {
        ok = false;
      }
      if (!ok) return Damaged(h);
    }
    return Cut(h);
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The table's format for the samples of a header, or nullptr: bits, bytes of 255 levels,
// and grey of 65535 levels (16-bit colour is not read).
const char* PnmPixels(const PnmHeader& h) {
  if (h.kind == '4') return "monow";
  const bool greyOnly = h.kind == '5' || (h.kind == '7' && h.depth == 1 && (h.tupleType.empty() || h.tupleType == "GRAYSCALE"));
  if (h.maxval == 65535 && greyOnly) return "gray16be";
  if (h.maxval != 255) return nullptr;
  if (h.kind == '5') return "gray";
  if (h.kind == '6') return "rgb24";
  if (h.kind != '7') return nullptr;
  constexpr std::array<const char*, 4> kByDepth{"gray", "ya8", "rgb24", "rgba"};
  constexpr std::array<std::string_view, 4> kTupleTypes{"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
  if (h.depth < 1 || h.depth > 4) return nullptr;
  // The tuple type, where it is given, must be the one of the depth.
  if (!h.tupleType.empty() && h.tupleType != kTupleTypes[h.depth - 1]) return nullptr;
  return kByDepth[h.depth - 1];
}

std::string FormatName(const PnmHeader& h) {
  std::string name = std::string("P") + h.kind;
  if (h.kind == '7' && !h.tupleType.empty()) name += " " + h.tupleType;
  if (h.kind != '1' && h.kind != '4') name += ", Maximalwert " + std::to_string(h.maxval);
  return name;
}

void DescribePnm(const CFacts& facts, std::int32_t index, std::vector<Description>& pictures) {
  const CArray& array = facts.arrays[static_cast<std::size_t>(index)];
  const PnmHeader h = HeaderReader(array.bytes).Read();
  if (h.state != HeaderState::Whole) {
    Description d = Describe(Layout::ImageMagickH, facts, index, 0, 0);
    d.statedFormat = "PNM";
    AddFinding(d, h.state == HeaderState::Cut ? ForeignProblem::DataShort : ForeignProblem::UnknownFormat, array.line,
               h.state == HeaderState::Cut ? "PNM-Kopf unvollständig" : "PNM-Kopf beschädigt");
    // A header cut before its size states no size: how much is missing cannot be told.
    if (h.state == HeaderState::Cut) d.findings.back().counted = Counted::Unknown;
    pictures.push_back(std::move(d));
    return;
  }
  Description d = Describe(Layout::ImageMagickH, facts, index, h.width, h.height);
  d.statedFormat = FormatName(h);
  d.dataOffset = h.rasterOffset;
  if (const char* pixels = PnmPixels(h)) {
    d.pixels = pixels;
  } else {
    AddFinding(d, ForeignProblem::UnknownFormat, array.line, d.statedFormat);
  }
  pictures.push_back(std::move(d));
}

}  // namespace

void RecogniseImageMagickHeader(const CFacts& facts, std::vector<Description>& pictures) {
  const std::int32_t index = facts.ArrayIndex(kArrayName);
  if (index < 0) return;
  const CArray& array = facts.arrays[static_cast<std::size_t>(index)];
  if (array.ofStrings || array.fromString || array.elementBytes != 1) return;
  const std::span<const std::uint8_t> bytes(array.bytes);
  const std::string named = NamedFormat(facts, array);
  const bool pnmMagic = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
  const bool pnmNamed = named == "pnm" || named == "pam" || named == "pbm" || named == "pgm" || named == "ppm";
  // Without a naming comment the file's own magic must say it; a raw format's bytes may
  // begin as a PNM would.
  if (pnmNamed || (named.empty() && pnmMagic)) {
    DescribePnm(facts, index, pictures);
    return;
  }
  // Another picture file (a GIF, ImageMagick's choice for few colours; a PNG, a JPEG) is
  // read as that file when the comment names its kind or nothing.
  Description d = Describe(Layout::ImageMagickH, facts, index, 0, 0);
  const bool namesOther = !named.empty() && FileKindNamed(named) == FileKind::None;
  if (!namesOther && DescribeImageFile(bytes, d)) pictures.push_back(std::move(d));
}

}  // namespace bq::foreign
