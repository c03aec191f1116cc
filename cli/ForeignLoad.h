#pragma once
// The foreign side of the commands: the options that ask for a raw reading, and what is
// said of a picture that another tool wrote (the file comes in through OpenPicture).
#include <functional>
#include <string>

#include "Arguments.h"
#include "foreign/ReadForeign.h"

namespace bq::cli {

class Output;

// The foreign reading's options of a command, or the German reason why they are wrong.
struct ForeignOptions {
  foreign::ReadOptions read;
  std::string error;
};
ForeignOptions ForeignOptionsOf(const Arguments& args);

// The pictures a command looks at in the file last opened, `first` being its result: the one
// --array names, else every picture the file holds, each decoded in turn and handed to
// `visit` with whether the file holds several (and what is said of it must name its array).
void ForEachPicture(const foreign::ForeignResult& first, const foreign::ReadOptions& options,
                    const std::function<void(const foreign::ForeignResult&, bool several)>& visit);

// ",\"layout\":...,\"width\":...,\"report\":...,\"status\":..." of the chosen picture.
void AppendForeignFields(Output& out, const std::string& path, const foreign::ForeignResult& r);

// "ok" or "damaged" ("unreadable" when the chosen picture has an error).
std::string_view ForeignStatus(const foreign::ForeignResult& r);

}  // namespace bq::cli
