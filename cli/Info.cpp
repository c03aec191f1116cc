#include "Commands.h"
#include "Output.h"

namespace bq::cli {

int Info(const std::string& path) {
  ReadOutcome outcome;
  if (!Load(path, outcome)) return kExitFailure;
  const PictureState& s = State();
  Output out;
  const auto field = [&out](std::string_view name, auto value) {
    out.Append(name);
    out.AppendNumber(value);
  };
  field("{\"format\":", s.Format);
  field(",\"keyColor\":", s.KeyColor);
  field(",\"width\":", s.PicWidth);
  field(",\"height\":", s.PicHeight);
  field(",\"palCount\":", s.PalCount);
  field(",\"colorCount\":", s.ColorCount);
  field(",\"lines\":", outcome.Lines);
  out.Append(",\"report\":");
  AppendJsonString(out, outcome.Text);
  out.Append("}\n");
  return FinishOutput(out);
}

}  // namespace bq::cli
