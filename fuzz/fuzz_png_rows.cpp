// libFuzzer target: encode's fast PNG reader against libpng.
#include <cstdio>
#include <cstdlib>

#include "FuzzPngRows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = bq::fuzz::RunPngRowsInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_png_rows: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
