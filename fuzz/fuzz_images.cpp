// libFuzzer target: picture files (or any bytes behind a file's signature) through the
// decoders of arrays that hold a file, and as a C array through the top-level read.
#include <cstdio>
#include <cstdlib>

#include "FuzzImages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = bq::fuzz::RunImageInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_images: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
