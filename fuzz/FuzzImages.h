#pragma once
// Picture files under fuzzing: the bytes of a PNG, JPEG, GIF or BMP file (or any bytes, with
// a file's signature put before them) decoded by the decoders of arrays that hold a file,
// and the same bytes as a C array read by the top-level reader. The decoding keeps its
// bounds, the size it draws is the size the file's header states (what `info` says), and
// the top-level read gives the same pixels as the decoder.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bq::fuzz {

// Empty when the promises hold, else what broke. Bytes that begin with a known file's
// signature are that file; otherwise the first byte chooses a kind (PNG, JPEG, GIF, BMP)
// whose signature goes before the rest.
std::string RunImageInput(const std::uint8_t* data, std::size_t size);

}  // namespace bq::fuzz
