#pragma once
// Other tools' C text under fuzzing: the reader and the layouts over arbitrary bytes, from
// memory, with other line ends, in windows of a few bytes and (where asked) from a
// descriptor in tiny blocks, which must read exactly alike; and what the facts and
// descriptions promise for any text.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bq::fuzz {

// Empty when the promises hold, else what broke: the text read once from memory, its facts
// and the layouts recognised in them. The reader family's own target.
std::string RunCTextRead(const std::uint8_t* data, std::size_t size);

// The same read, then the agreement checks: the text with its line ends written as CR LF or
// as a CR alone must give the same facts, and the read in small windows the same facts and
// pictures.
// Empty when the promises hold, else what broke. The first byte chooses the size of the
// small windows and of the descriptor's blocks (1 to 7 bytes); all bytes are the text. The
// descriptor read costs a system call per block and is left to the replays.
std::string RunCTextInput(const std::uint8_t* data, std::size_t size, bool throughDescriptor);

}  // namespace bq::fuzz
