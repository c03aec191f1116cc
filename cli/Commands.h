#pragma once
// One function per command of bildquelle-cli; each takes the parsed arguments after the
// command's name (their count already checked) and returns the exit code.
#include <string>
#include <vector>

#include "Arguments.h"
#include "Damage.h"
#include "FrontDoor.h"
#include "PictureState.h"
#include "SourceReader.h"

namespace bq::cli {

// The one picture state of the program (about 36 MB, never on the stack).
PictureState& State();

// The program's one way in for files: every file a command reads comes through it once.
FrontDoor& Door();

// Reads the file ("-": standard input) through the door: the foreign reading when another
// tool wrote it, else null, and Load reads it. When --array names an array of a native
// file, a line on stderr says that it is read without.
const foreign::ForeignResult* OpenPicture(const std::string& path, const foreign::ReadOptions& options);

// Reads the file last opened into the state, from the bytes the door took, recording its
// damage when given a report; on a file error the message is printed (and given in
// `failure` when asked for) and false returned.
bool Load(ReadOutcome& outcome, DamageReport* damage = nullptr, std::string* failure = nullptr);

int Info(const Arguments& args);    // DATEI...
int Render(const Arguments& args);  // [--lossy] DATEI AUSGABE
int List(const Arguments& args);    // [--csv] DATEI
int Check(const Arguments& args);   // [--json] DATEI...
int Encode(const Arguments& args);  // [OPTIONEN] BILD AUSGABE.c | BILD... -o VERZEICHNIS

}  // namespace bq::cli
