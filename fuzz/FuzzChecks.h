#pragma once
// What the core promises for any file, checked after each step of a fuzz run.
#include <cstdint>
#include <string>
#include <string_view>

#include "PictureState.h"
#include "SourceReader.h"

namespace bq::fuzz {

bool IsUtf8(std::string_view text);

// After a read of bytes that are all there (memory, a regular file). Empty when every
// promise holds.
std::string CheckRead(const PictureState& s, const ReadOutcome& r);

// After the decode pass into `drawn` (nullptr when the picture was too large to draw)
// and a listing that returned n; previousListed is the listing size before it.
std::string CheckList(const PictureState& s, const Rgb* drawn, std::int32_t n, std::uint32_t previousListed);

}  // namespace bq::fuzz
