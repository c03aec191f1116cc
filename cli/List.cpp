/*
 * Lists every pixel of a picture, either as "X:Y = value" lines or as CSV with a header row. A
 * foreign file is listed from its decoded stored values. Any other file is loaded into the shared
 * picture state and listed from the entries ListPixels produces. Rows stream through Output. When
 * the listing stops short of the picture's pixel count, a note goes to stderr after the output is
 * finished.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "ForeignLoad.h"
#include "Output.h"
#include "PixelList.h"

namespace bq::cli {

namespace {

void AppendRow(Output& out, const PixelEntry& e) {
  out.Append(RowText(e).View());
  out.Append("\n");
}

void AppendCsvRow(Output& out, const PixelEntry& e) {
  out.AppendNumber(e.X);
  out.Append(",");
  out.AppendNumber(e.Y);
  out.Append(",");
  out.AppendHex4(e.Color);
  out.Append(",");
  out.AppendNumber(unsigned{e.PalIndex});
  out.Append(",");
  out.AppendNumber(unsigned{e.Flags});
  out.Append("\n");
}

// Most rows a foreign listing writes; pixels past this are left out and counted in the note.
constexpr std::size_t kMaxListed = 2097152;

// Prints the value's lowest `digits` nibbles, most significant first, capped at 8 so that text
// holds "0x" plus 8 digits. Example: value 0x1F with digits 4 gives "0x001F".
void AppendStored(Output& out, std::uint32_t value, std::uint32_t digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[10] = {'0', 'x'};
  const std::uint32_t shown = digits > 8 ? 8 : digits;
  for (std::uint32_t i = 0; i < shown; ++i) text[2 + i] = kDigits[value >> (4 * (shown - 1 - i)) & 15u];
  out.Append(std::string_view(text, 2 + shown));
}

// One line per pixel: "X:Y = 0xHHHH", the stored value as the layout holds it; as CSV the
// same value in the color column, the index again for indexed pictures (flags 1).
int ListForeign(const foreign::ForeignResult& r, bool csv) {
  if (!r.error.empty()) return Fail(r.error);
  const foreign::DecodedPicture& p = r.picture;
  const bool indexed = !r.description.palette.empty();
  const std::size_t count = std::min(p.stored.size(), kMaxListed);
  Output out;
  if (csv) out.Append("x,y,color,palIndex,flags\n");
  for (std::size_t i = 0; i < count; ++i) {
    // Pixels are stored row by row: with width 3, index 7 is x 1 and y 2.
    out.AppendNumber(i % p.width);
    out.Append(csv ? "," : ":");
    out.AppendNumber(i / p.width);
    out.Append(csv ? "," : " = ");
    AppendStored(out, p.stored[i], p.storedDigits);
    if (csv) {
      out.Append(",");
      // Only an indexed picture repeats its stored value as the palette index, with flags 1. Any
      // other picture gets index 0 and flags 0.
      out.AppendNumber(indexed ? p.stored[i] : 0u);
      out.Append(indexed ? ",1\n" : ",0\n");
    } else {
      out.Append("\n");
    }
  }
  // The note goes out after the listing's bytes are flushed, so it follows them. A shortened
  // listing is not a failure; only a write error changes the result.
  const int written = FinishOutput(out);
  if (p.stored.size() > count) {
    std::fprintf(stderr, "Liste nach %zu Zeilen beendet: das Bild hat %zu Pixel\n", count, p.stored.size());
  }
  return written;
}

}  // namespace

int List(const Arguments& args) {
  const std::string& path = args.operands[0];
  const bool csv = args.Has("--csv");
  if (const foreign::ForeignResult* r = OpenPicture(path, ForeignOptionsOf(args).read)) return ListForeign(*r, csv);
  ReadOutcome outcome;
  // Load reports its own failure on stderr, so only the exit code is left to return here.
  if (!Load(outcome)) return kExitFailure;
  PictureState& s = State();
  const std::int32_t count = ListPixels(s);
  Output out;
  if (csv) out.Append("x,y,color,palIndex,flags\n");
  for (std::int32_t i = 0; i < count; ++i) {
    const PixelEntry& e = s.PixelList[static_cast<std::size_t>(i)];
    if (csv) {
      AppendCsvRow(out, e);
    } else {
      AppendRow(out, e);
    }
  }
  const int written = FinishOutput(out);
  // A ListPixels count lower than the picture's pixel count means the listing was cut short.
  if (PixelCount(s) > static_cast<std::uint64_t>(count)) {
    std::fprintf(stderr, "Liste nach %d Zeilen beendet: das Bild hat %llu Pixel\n", count,
                 static_cast<unsigned long long>(PixelCount(s)));
  }
  return written;
}

}  // namespace bq::cli
