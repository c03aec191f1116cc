#pragma once
#include <cstdint>
#include <string>

#include "PictureState.h"

namespace bq {

struct ReadOutcome {
  // The file could not be opened or read: Text names the file and the reason, and the
  // steps after the read must not run.
  bool FileError = false;
  // The palette was not closed by a "Palettenende" line: the read stopped there.
  bool PaletteEndMissing = false;
  // The text for status panel 2, or the file error message.
  std::string Text;
  // Number of lines fetched, the count that the report names.
  std::int32_t Lines = 0;
};

// Reads a picture from C source into the state. Never rejects a file: damage shows as
// the values read and as the text handed back.
ReadOutcome ReadSource(PictureState& s, const std::string& path);

}  // namespace bq
