// libFuzzer target: a picture made from arbitrary bytes written as another tool's array and
// read back without options.
#include <cstdio>
#include <cstdlib>

#include "FuzzLayouts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = bq::fuzz::RunLayoutInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_layouts: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
