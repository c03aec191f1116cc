#pragma once
// encode's PNG reading under fuzzing: the fast reader (cli/PngFast.h) against libpng. What
// the fast reader takes, libpng must take too, with the same size and exactly the same
// rows; where the fast reader leaves the picture to the sink's refusal, libpng must too;
// and a file's descriptor must read exactly as the same bytes in memory.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bq::fuzz {

// Empty when the promises hold, else what broke. The first byte chooses how the rest is
// taken: bit 0 clear, as a PNG file; bit 0 set, as a picture to be made into a PNG (the
// next bytes choose kind, size, image data layout and any damage, the rest are the
// filtered rows, filter bytes among them). Bit 1 makes every chunk's CRC right first, so
// that a changed byte gets past the CRCs to what comes after.
std::string RunPngRowsInput(const std::uint8_t* data, std::size_t size);

}  // namespace bq::fuzz
