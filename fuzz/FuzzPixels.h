#pragma once
// Raw readings of the same bytes held against each other: every pixel format against its
// byte-swapped twin over the bytes swapped, against its red-blue twin with the channels
// swapped back, and the top-level read with --pixels and --size against the table's loop;
// the decompressors and the guess over the same bytes keep their bounds.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bq::fuzz {

// Empty when the promises hold, else what broke. The first byte chooses the width (1 to
// 64), the rest are the array's bytes.
std::string RunPixelsInput(const std::uint8_t* data, std::size_t size);

}  // namespace bq::fuzz
