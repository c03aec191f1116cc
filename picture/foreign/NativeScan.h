#pragma once
// The quick answer for native files: a text that is plainly the native format is told
// apart in one pass over its bytes, without reading it as C. And the one rule that tells
// an array of 16-bit words from another tool from a native picture, damaged or not.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Foreign.h"
#include "SourceReader.h"

namespace bq::foreign {

// True when the text is plainly for the native reader: one array of 16-bit words holding
// only numbers and comments, with nothing any layout could claim, whose header the native
// reader reads as a native picture's (LinesReadAsNative). ForeignReader::Read answers such a
// text (when no raw reading is asked for) without reading it as C.
bool PlainlyNative(std::span<const std::byte> text);

// Whether four header words could start a native picture of `words` words: a format word
// the format has (0 for colour words, else codes of 1 to 8 bits) and a size the words come
// near. A picture with no pixels fits: the native reader reads it and says so. Damaged
// pictures fit as long as their data is not far too short for their size.
bool FitsNativeHeader(const NativeHeader& header, std::uint64_t words);

// Whether the header the native reader takes from the text's lines (from its first brace
// on) is a native picture's: it stands on lines of its own, as the format writes it, or it
// fits (FitsNativeHeader) the words the text can hold, every word taking at least a digit
// and a comma.
bool LinesReadAsNative(std::span<const std::byte> text);

// The rule for an array of 16-bit words that no layout claims: it is another tool's (its
// colours RGB565) when its first words cannot be a native header and the file's lines do
// not read as one either (`linesNative`, see LinesReadAsNative). Everything else stays
// native: an array with the end-of-palette line (`markedNative`), words of another width or
// of a type not known, and a damaged native file, which keeps at least one of the readings.
bool OtherToolsWords(const CArray& array, bool markedNative, bool linesNative);

}  // namespace bq::foreign
