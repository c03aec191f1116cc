#pragma once
// The quick answer for native files: a text that is plainly the native format is told
// apart in one pass over its bytes, without reading it as C.
#include <cstddef>
#include <span>

namespace bq::foreign {

// True when the text is plainly for the native reader: one array of 16-bit words holding
// only numbers and comments, with nothing any layout could claim. ForeignReader::Read
// answers such a text (when no raw reading is asked for) without reading it as C.
bool PlainlyNative(std::span<const std::byte> text);

}  // namespace bq::foreign
