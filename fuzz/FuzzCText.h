#pragma once
// Other tools' C text under fuzzing: the reader and the layouts over arbitrary bytes, from
// memory and from a descriptor in tiny blocks, which must read exactly alike; and what the
// facts and descriptions promise for any text.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bq::fuzz {

// Empty when the promises hold, else what broke. The first byte chooses the block size of
// the descriptor read (1 to 7 bytes); all bytes are the text.
std::string RunCTextInput(const std::uint8_t* data, std::size_t size);

}  // namespace bq::fuzz
