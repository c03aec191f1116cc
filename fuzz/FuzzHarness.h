#pragma once
// One fuzz input run through the picture core the way the program runs a file: the read,
// a decode pass as the drawing makes it, and the pixel list. Shared by the libFuzzer
// targets and by the replay test that runs the kept inputs in every build.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "PictureState.h"

namespace bq::fuzz {

enum class Passes {
  ReadOnly,      // the read from memory, and the same bytes read through a descriptor in tiny blocks
  ReadDrawList,  // the read, then a decode pass and the listing
  ReadCheck,     // the read with a damage report, then the damage check of the decoded picture
};

// The most pixels the fuzz targets let one input state for the decode passes: a larger
// picture is only read. Decoding it takes time in proportion to its size and finds nothing
// a smaller one would not; the replay test runs the kept inputs of the largest sizes in
// full (passPixelCap kNoCap).
inline constexpr std::uint64_t kFuzzPassPixels = 65'536;
inline constexpr std::uint64_t kNoCap = std::numeric_limits<std::uint64_t>::max();

// Runs the bytes through the core on the given state and checks what the core promises
// for every file. Returns an empty text, or a description of the first broken promise.
// The state is meant to be reused across inputs, as the program reuses its one.
std::string RunInput(PictureState& s, const std::uint8_t* data, std::size_t size, Passes passes,
                     std::uint64_t passPixelCap = kNoCap);

// The body of a libFuzzer target: RunInput on the target's one state with the fuzz cap,
// and a broken promise reported and turned into a crash, which is what the fuzzer looks for.
int FuzzOneInput(const std::uint8_t* data, std::size_t size, Passes passes);

// The bytes as another tool writes them in C: an array of the given name, one decimal
// element a byte, for the targets that read other tools' arrays.
std::string ArrayText(std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace bq::fuzz
