#pragma once
// The reading of the file format over any byte source; the entries of SourceReader.h
// put a file or memory in front of it.
#include "ByteSource.h"
#include "Damage.h"
#include "SourceReader.h"

namespace bq {

// Reads a picture from the bytes. A failed read gives Status FileError with no text, and
// readError holds its errno (else 0), for the caller to name the file and the reason.
ReadOutcome ReadFromBytes(PictureState& s, ByteSource& bytes, DamageReport* damage, int& readError);

}  // namespace bq
