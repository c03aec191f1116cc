#include <cstdint>
#include <cstdio>

#include "Commands.h"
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

}  // namespace

int List(const Arguments& args) {
  const std::string& path = args.operands[0];
  const bool csv = args.Has("--csv");
  ReadOutcome outcome;
  if (!Load(path, outcome)) return kExitFailure;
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
  if (PixelCount(s) > static_cast<std::uint64_t>(count)) {
    std::fprintf(stderr, "Liste nach %d Zeilen beendet: das Bild hat %llu Pixel\n", count,
                 static_cast<unsigned long long>(PixelCount(s)));
  }
  return written;
}

}  // namespace bq::cli
