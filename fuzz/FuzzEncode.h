#pragma once
// The round trip under fuzzing: a picture made from the input's bytes goes through the
// encoder, the reader and the decoding stream, and must come back as it went in.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bq::fuzz {

// Empty when the promise holds, else what broke. The first bytes choose the size, the
// coding, the reduction and the key; the rest are the pixels, repeated to fill the picture.
std::string RunEncodeInput(const std::uint8_t* data, std::size_t size);

}  // namespace bq::fuzz
