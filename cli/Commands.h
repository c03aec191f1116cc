#pragma once
// One function per command of bildquelle-cli; each takes the parsed arguments after the
// command's name (their count already checked) and returns the exit code.
#include <string>

#include "Arguments.h"
#include "Damage.h"
#include "PictureState.h"
#include "SourceReader.h"

namespace bq::cli {

// The one picture state of the program (about 36 MB, never on the stack).
PictureState& State();

// Reads the file into the state ("-": standard input), recording its damage when given a
// report; on a file error the message is printed and false returned.
bool Load(const std::string& path, ReadOutcome& outcome, DamageReport* damage = nullptr);

int Info(const Arguments& args);    // DATEI...
int Render(const Arguments& args);  // [--lossy] DATEI AUSGABE
int List(const Arguments& args);    // [--csv] DATEI

}  // namespace bq::cli
