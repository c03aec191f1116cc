// The body of the fuzz_layouts target in the normal build, over inputs from a fixed seed,
// so that the way out and back it checks runs in every build, also without clang.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FuzzLayouts.h"

namespace {

TEST(FuzzLayoutsBody, PicturesFromBytesReadBackAsWritten) {
  std::uint32_t seed = 2026;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int n = 0; n < 600; ++n) {
    std::vector<std::uint8_t> bytes(6 + next() % 300);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(next());
    // Every layout and format in turn; mostly opaque pixels, so that few are refused.
    bytes[0] = static_cast<std::uint8_t>(n);
    bytes[1] = static_cast<std::uint8_t>(n / 5);
    for (std::size_t i = 9; i < bytes.size(); i += 4) bytes[i] = n % 3 == 0 ? bytes[i] : 0xFF;
    ASSERT_EQ(bq::fuzz::RunLayoutInput(bytes.data(), bytes.size()), "") << "input " << n;
  }
}

}  // namespace
