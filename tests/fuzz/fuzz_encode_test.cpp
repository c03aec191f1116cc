// The body of the fuzz_encode target in the normal build, over inputs from a fixed seed,
// so that the round trip it checks runs in every build, also without clang.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FuzzEncode.h"

namespace {

TEST(FuzzEncodeBody, PicturesFromBytesComeBackUnchanged) {
  std::uint32_t seed = 2026;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int n = 0; n < 400; ++n) {
    // Few distinct byte values in most inputs, so that small palettes and runs come up.
    const std::uint32_t spread = n % 4 == 0 ? 256 : 2 + next() % 6;
    std::vector<std::uint8_t> bytes(4 + next() % 200);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(next() % spread * (256 / spread));
    bytes[0] = static_cast<std::uint8_t>(next());
    bytes[1] = static_cast<std::uint8_t>(next());
    bytes[2] = static_cast<std::uint8_t>(n);
    bytes[3] = static_cast<std::uint8_t>(next());
    ASSERT_EQ(bq::fuzz::RunEncodeInput(bytes.data(), bytes.size()), "") << "input " << n;
  }
}

}  // namespace
