// libFuzzer target: arbitrary bytes as a source file, read, drawn (when the picture is not
// too large to draw) and listed, on one reused picture state.
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return bq::fuzz::FuzzOneInput(data, size, bq::fuzz::Passes::ReadDrawList);
}
