// libFuzzer target: arbitrary bytes as another tool's C text, read from memory, with its line
// ends written otherwise and in windows of a few bytes, which must read alike.
#include <cstdio>
#include <cstdlib>

#include "FuzzCText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = bq::fuzz::RunCTextInput(data, size, false);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
