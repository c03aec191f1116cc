#include "Check.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "Commands.h"
#include "ForeignLoad.h"
#include "Output.h"

namespace bq::cli {

namespace {

DamageReport g_report;  // holds the palette end's quote: kept between files, reset for each

void AppendHeaderFields(Output& out, const ReadOutcome& outcome) {
  const PictureState& s = State();
  const auto field = [&out](std::string_view name, auto value) {
    out.Append(name);
    out.AppendNumber(value);
  };
  field(",\"format\":", s.Format);
  field(",\"keyColor\":", s.KeyColor);
  field(",\"width\":", s.PicWidth);
  field(",\"height\":", s.PicHeight);
  field(",\"palCount\":", s.PalCount);
  field(",\"colorCount\":", s.ColorCount);
  field(",\"lines\":", outcome.Lines);
}

}  // namespace

void AppendFileFields(Output& out, const std::string& path, const Examination& e) {
  out.Append("{\"file\":");
  AppendJsonString(out, path);
  // "file" shows such a name readably but not exactly; its bytes say which file it is.
  if (!IsValidUtf8(path)) {
    out.Append(",\"fileHex\":\"");
    AppendHexBytes(out, path);
    out.Append("\"");
  }
  if (e.readable) AppendHeaderFields(out, e.outcome);
  out.Append(",\"report\":");
  AppendJsonString(out, e.outcome.Text);
  out.Append(",\"status\":\"");
  out.Append(StatusOf(e));
  out.Append("\"");
}

namespace {

void AppendProblems(Output& out, const std::vector<FoundProblem>& problems) {
  out.Append(",\"problems\":[");
  bool first = true;
  for (const FoundProblem& p : problems) {
    out.Append(first ? "{\"code\":\"" : ",{\"code\":\"");
    first = false;
    out.Append(p.code);
    out.Append("\",\"line\":");
    out.AppendNumber(p.line);
    out.Append(",\"count\":");
    out.AppendNumber(p.count);
    out.Append(",\"message\":");
    AppendJsonString(out, p.message);
    out.Append("}");
  }
  out.Append("]}\n");
}

// "file:line: message", one line per problem, as compilers print theirs; "file:line:
// picture: message" where the file holds several pictures, so that each line says which.
void AppendTextLines(Output& out, const std::string& path, const std::vector<FoundProblem>& problems,
                     std::string_view picture = {}) {
  for (const FoundProblem& p : problems) {
    out.Append(path);
    out.Append(":");
    out.AppendNumber(p.line);
    out.Append(": ");
    if (!picture.empty()) {
      out.Append(picture);
      out.Append(": ");
    }
    out.Append(p.message);
    out.Append("\n");
  }
}

}  // namespace

Examination Examine() {
  Examination e;
  g_report = DamageReport{};
  std::string failure;
  e.readable = Load(e.outcome, &g_report, &failure);
  // A file that cannot be read is a problem of its own, named as the reading names it.
  if (!e.readable) {
    e.problems.push_back({"unreadable", 0, 1, std::move(failure)});
    return e;
  }
  CheckPixelData(State(), g_report);
  for (std::size_t i = 0; i < kProblemCount; ++i) {
    const auto problem = static_cast<Problem>(i);
    const ProblemRecord& record = g_report[problem];
    if (record.Count == 0) continue;
    e.problems.push_back({ProblemCode(problem), record.FirstLine, record.Count, ProblemMessage(problem, g_report)});
  }
  return e;
}

std::string_view StatusOf(const Examination& e) {
  if (!e.readable) return "unreadable";
  return e.problems.empty() ? "ok" : "damaged";
}

namespace {

// A foreign picture's findings as problems; a picture that cannot be decoded is one
// problem of its own, unless a finding says why already.
std::vector<FoundProblem> ForeignProblems(const foreign::ForeignResult& r) {
  std::vector<FoundProblem> problems;
  for (const foreign::Finding& f : r.findings) {
    problems.push_back({foreign::FindingCode(f.problem), f.line, f.count, foreign::FindingMessage(f)});
  }
  const bool said = std::any_of(problems.begin(), problems.end(),
                                [&r](const FoundProblem& p) { return p.message == r.error; });
  if (!r.error.empty() && !said) problems.push_back({"unreadable", 0, 1, r.error});
  return problems;
}

// One picture as check sees it: the one list of its problems, which the text and the JSON
// both print and which alone decides the exit code; its name where the file holds
// several; and its JSON fields up to "problems" (info's).
struct CheckedPicture {
  std::string_view name;
  const std::vector<FoundProblem>& problems;
  std::function<void(Output&)> appendFields;
};

// Every picture the file holds (the one --array names), each handed to `visit` in turn.
void ForEachCheckedPicture(const std::string& path, const foreign::ReadOptions& options,
                           const std::function<void(const CheckedPicture&)>& visit) {
  if (const foreign::ForeignResult* first = OpenPicture(path, options)) {
    ForEachPicture(*first, options, [&](const foreign::ForeignResult& r, bool several) {
      const std::vector<FoundProblem> problems = ForeignProblems(r);
      const std::string_view name = several ? std::string_view(r.pictures[r.chosen].description.arrayName) : "";
      visit({name, problems, [&](Output& out) { AppendForeignFields(out, path, r); }});
    });
    return;
  }
  const Examination e = Examine();
  visit({{}, e.problems, [&](Output& out) { AppendFileFields(out, path, e); }});
}

}  // namespace

int Check(const Arguments& args) {
  const bool json = args.Has("--json");
  const ForeignOptions options = ForeignOptionsOf(args);
  Output out;
  bool anyProblem = false;
  for (const std::string& path : args.operands) {
    ForEachCheckedPicture(path, options.read, [&](const CheckedPicture& p) {
      if (json) {
        p.appendFields(out);
        AppendProblems(out, p.problems);
      } else {
        AppendTextLines(out, path, p.problems, p.name);
      }
      anyProblem = anyProblem || !p.problems.empty();
    });
    out.Flush();  // each file's findings as soon as they are known
  }
  const int written = FinishOutput(out);
  if (written != kExitOk) return written;
  return anyProblem ? kExitFailure : kExitOk;
}

}  // namespace bq::cli
