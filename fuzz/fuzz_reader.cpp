// libFuzzer target: arbitrary bytes as a source file, read into one reused picture state.
#include <cstdio>
#include <cstdlib>

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bq::PictureState state;
  const std::string fault = bq::fuzz::RunInput(state, data, size, bq::fuzz::Passes::ReadOnly);
  if (!fault.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
