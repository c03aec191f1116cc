// libFuzzer target: arbitrary bytes as a raw array, read in every pixel format and held
// against its twins and the top-level read.
#include <cstdio>
#include <cstdlib>

#include "FuzzPixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = bq::fuzz::RunPixelsInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
