#include "Commands.h"
#include "Output.h"

namespace bq::cli {

namespace {

// One JSON line: the file as given, the header values, the lines read and the report.
void AppendInfo(Output& out, const std::string& path, const ReadOutcome& outcome) {
  const PictureState& s = State();
  const auto field = [&out](std::string_view name, auto value) {
    out.Append(name);
    out.AppendNumber(value);
  };
  out.Append("{\"file\":");
  AppendJsonString(out, path);
  field(",\"format\":", s.Format);
  field(",\"keyColor\":", s.KeyColor);
  field(",\"width\":", s.PicWidth);
  field(",\"height\":", s.PicHeight);
  field(",\"palCount\":", s.PalCount);
  field(",\"colorCount\":", s.ColorCount);
  field(",\"lines\":", outcome.Lines);
  out.Append(",\"report\":");
  AppendJsonString(out, outcome.Text);
  out.Append("}\n");
}

// A file that could not be read still gets its line, so that every file given has one.
void AppendUnreadable(Output& out, const std::string& path, const ReadOutcome& outcome) {
  out.Append("{\"file\":");
  AppendJsonString(out, path);
  out.Append(",\"report\":");
  AppendJsonString(out, outcome.Text);
  out.Append("}\n");
}

}  // namespace

int Info(const Arguments& args) {
  Output out;
  int exitCode = kExitOk;
  for (const std::string& path : args.operands) {
    ReadOutcome outcome;
    if (Load(path, outcome)) {
      AppendInfo(out, path, outcome);
    } else {
      AppendUnreadable(out, path, outcome);
      exitCode = kExitFailure;
    }
    out.Flush();  // each file's line as soon as it is known
  }
  const int written = FinishOutput(out);
  return written != kExitOk ? written : exitCode;
}

}  // namespace bq::cli
