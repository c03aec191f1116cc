#include "Check.h"
#include "Commands.h"
#include "ForeignLoad.h"
#include "Output.h"

namespace bq::cli {

namespace {

// One line per picture the file holds; with --array only that one. False when a picture
// could not be decoded.
bool AppendForeignLines(Output& out, const std::string& path, const foreign::ForeignResult& first,
                        const foreign::ReadOptions& options) {
  bool readable = true;
  ForEachPicture(first, options, [&](const foreign::ForeignResult& r, bool) {
    AppendForeignFields(out, path, r);
    out.Append("}\n");
    readable = readable && r.error.empty();
  });
  return readable;
}

}  // namespace

int Info(const Arguments& args) {
  const ForeignOptions options = ForeignOptionsOf(args);
  Output out;
  int exitCode = kExitOk;
  for (const std::string& path : args.operands) {
    if (const foreign::ForeignResult* r = OpenPicture(path, options.read)) {
      if (!AppendForeignLines(out, path, *r, options.read)) exitCode = kExitFailure;
      out.Flush();
      continue;
    }
    // A file that could not be read still gets its line, so that every file given has one.
    const Examination e = Examine();
    AppendFileFields(out, path, e);
    out.Append("}\n");
    if (!e.readable) exitCode = kExitFailure;
    out.Flush();  // each file's line as soon as it is known
  }
  const int written = FinishOutput(out);
  return written != kExitOk ? written : exitCode;
}

}  // namespace bq::cli
