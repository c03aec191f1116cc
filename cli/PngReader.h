#pragma once
// encode's PNG input: the row reader of picture/PngRows.h over the input's bytes, read a
// block at a time.
#include <cstdint>

#include "InputBytes.h"
#include "PngRows.h"

namespace bq::cli {

using bq::PngResult;
using bq::PngStatus;
using bq::ReadPng;
using bq::RowSink;
using bq::StartsAsPng;

// A PNG from the input, which holds at most `length` bytes (a file's length, or the
// most standard input may bring): no chunk may claim more, nor the pixels more than so
// many bytes could inflate to. Reads no further than the end chunk; a failed read is
// named by its reason.
PngResult ReadPng(InputBytes& input, std::uint64_t length, RowSink& sink);

}  // namespace bq::cli
