#pragma once
// The foreign side of the commands: the options that ask for a raw reading, and the read
// of a file that another tool wrote. A file of the native format is left to Load.
#include <functional>
#include <string>

#include "Arguments.h"
#include "ReadForeign.h"

namespace bq::cli {

class Output;

// The foreign reading's options of a command, or the German reason why they are wrong.
struct ForeignOptions {
  foreign::ReadOptions read;
  std::string error;
};
ForeignOptions ForeignOptionsOf(const Arguments& args);

// Reads the file's text as a foreign picture. Null when the file is for the native reader
// (also when it cannot be opened: Load then reports why); when --array names an array of
// such a file, a line on stderr says that it is read without. Standard input is read once;
// Load takes its bytes from here afterwards.
const foreign::ForeignResult* ReadForeignFile(const std::string& path, const foreign::ReadOptions& options);

// The pictures a command looks at in the file last read, `first` being its result: the one
// --array names, else every picture the file holds, each decoded in turn and handed to
// `visit` with whether the file holds several (and what is said of it must name its array).
void ForEachPicture(const foreign::ForeignResult& first, const foreign::ReadOptions& options,
                    const std::function<void(const foreign::ForeignResult&, bool several)>& visit);

// The bytes of standard input when ReadForeignFile has read it, else null; and the German
// reason when it was too long to be kept (it cannot be read again).
const std::string* StandardInputBytes();
std::string StandardInputRefusal();

// The bytes of the regular file at `path` when the last ReadForeignFile read it whole and
// left it to the native reader, else null; once only, so that a later load reads the file.
const std::string* TakeFileBytes(const std::string& path);

// ",\"layout\":...,\"width\":...,\"report\":...,\"status\":..." of the chosen picture.
void AppendForeignFields(Output& out, const std::string& path, const foreign::ForeignResult& r);

// "ok" or "damaged" ("unreadable" when the chosen picture has an error).
std::string_view ForeignStatus(const foreign::ForeignResult& r);

}  // namespace bq::cli
