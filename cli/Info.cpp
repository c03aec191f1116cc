#include "Check.h"
#include "Commands.h"
#include "Output.h"

namespace bq::cli {

int Info(const Arguments& args) {
  Output out;
  int exitCode = kExitOk;
  for (const std::string& path : args.operands) {
    // A file that could not be read still gets its line, so that every file given has one.
    const Examination e = Examine(path);
    AppendFileFields(out, path, e);
    out.Append("}\n");
    if (!e.readable) exitCode = kExitFailure;
    out.Flush();  // each file's line as soon as it is known
  }
  const int written = FinishOutput(out);
  return written != kExitOk ? written : exitCode;
}

}  // namespace bq::cli
