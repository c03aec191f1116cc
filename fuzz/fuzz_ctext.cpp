// libFuzzer target: arbitrary bytes as another tool's C text, read once from memory and its
// layouts recognised.
#include <cstdio>
#include <cstdlib>

#include "FuzzCText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = bq::fuzz::RunCTextRead(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
