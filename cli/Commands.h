#pragma once
// One function per command of bildquelle-cli; each returns the exit code.
#include <string>
#include <vector>

#include "PictureState.h"
#include "SourceReader.h"

namespace bq::cli {

// The one picture state of the program (about 36 MB, never on the stack).
PictureState& State();

// Reads the file into the state; on a file error the message is printed and false returned.
bool Load(const std::string& path, ReadOutcome& outcome);

int Info(const std::string& path);
int Render(const std::string& path, const std::string& outputPath);
int List(const std::string& path, bool csv);
// Takes its own arguments: options and files in any order.
int Encode(const std::vector<std::string>& args);

}  // namespace bq::cli
