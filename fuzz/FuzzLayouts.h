#pragma once
// The way out under fuzzing: a picture made from the input's bytes written as another
// tool's array in any layout, format and dither, then read back by the reader without
// options: it must be claimed by its layout, undamaged, at its size, with the pixels the
// writer says it wrote.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bq::fuzz {

// Empty when the promise holds, else what broke. The first bytes choose the layout and its
// format, the dither, the background or key and the size; the rest are the pixels, repeated to
// fill the picture.
std::string RunLayoutInput(const std::uint8_t* data, std::size_t size);

}  // namespace bq::fuzz
