// libFuzzer target: arbitrary bytes as a source file, read with a damage report and
// checked; the report must agree with the read and with the decoding of the drawing.
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return bq::fuzz::FuzzOneInput(data, size, bq::fuzz::Passes::ReadCheck);
}
