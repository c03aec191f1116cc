#pragma once
// A picture's C source written straight into a file, for the examples, tests and
// benchmarks. The command line writes through its atomic output file instead.
#include <string>

#include "SourceWriter.h"

namespace bq {

// The file at path made anew with the text; false when it cannot be created or written.
bool WritePlainFile(const std::string& path, const PlainPicture& picture, const SourceLayout& layout = {});
bool WriteCodedFile(const std::string& path, const CodedPicture& picture, const SourceLayout& layout = {});

}  // namespace bq
