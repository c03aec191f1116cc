// libFuzzer target: a picture made from arbitrary bytes, encoded, read and decoded back.
#include <cstdio>
#include <cstdlib>

#include "FuzzEncode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = bq::fuzz::RunEncodeInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_encode: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
