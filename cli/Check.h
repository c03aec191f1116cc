#pragma once
// The damage check of one file, shared by check and info's "status".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Damage.h"
#include "SourceReader.h"

namespace bq::cli {

struct FoundProblem {
  std::string_view code;  // fixed, for scripts: "data-short"
  std::int32_t line;      // where it was found, 0 when no line applies
  std::uint64_t count;    // how many, 1 when nothing is counted
  std::string message;    // the German line
};

struct Examination {
  bool readable = false;  // false: outcome.Text says why, the message is printed already
  ReadOutcome outcome;
  // In the fixed order of the codes; a file that cannot be read has the one problem
  // "unreadable".
  std::vector<FoundProblem> problems;
};

// Reads the file ("-": standard input) as the viewer does, recording what the reader and
// the decoding meet, and lists the problems found.
Examination Examine();

// "ok", "damaged" or "unreadable".
std::string_view StatusOf(const Examination& e);

class Output;

// The opening of a file's JSON object, up to its status and without the closing brace:
// "file", "fileHex" (the name's bytes, only for a name that is no valid UTF-8), the header
// values (only for a file that was read), "report" and "status".
void AppendFileFields(Output& out, const std::string& path, const Examination& e);

}  // namespace bq::cli
