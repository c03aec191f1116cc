#pragma once
// One fuzz input run through the picture core the way the program runs a file the user
// picked: the read, a decode pass as the drawing makes it, and the pixel list. Shared by
// the libFuzzer targets and by the replay test that runs the kept inputs in every build.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PictureState.h"

namespace bq::fuzz {

enum class Passes {
  ReadOnly,      // the read and the state it leaves, and the same read shifted in the file
  ReadDrawList,  // the read, then a decode pass and the listing
};

// Writes the bytes to a file of this process's own (under /dev/shm where it exists, else
// TMPDIR or /tmp), runs them through the core on the given state and checks what the core
// promises for every file. Returns an empty text, or a description of the first broken
// promise. The state is meant to be reused across inputs, as the program reuses its one.
std::string RunInput(PictureState& s, const std::uint8_t* data, std::size_t size, Passes passes);

// The body of a libFuzzer target: RunInput on the target's one state, and a broken
// promise reported and turned into a crash, which is what the fuzzer looks for.
int FuzzOneInput(const std::uint8_t* data, std::size_t size, Passes passes);

}  // namespace bq::fuzz
