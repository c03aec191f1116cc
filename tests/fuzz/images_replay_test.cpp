// The picture files' fuzz target (fuzz/FuzzImages.h) in every build, also without clang:
// over the test fixtures it is seeded from, the inputs of past findings, and those
// fixtures damaged byte by byte and cut, from a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzImages.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

std::vector<fs::path> Inputs() {
  std::vector<fs::path> files;
  for (const fs::path& dir : {fs::path(BQ_SOURCE_DIR) / "tests" / "fixtures" / "embedded",
                              fs::path(BQ_FUZZ_DIR) / "regressions-images"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().filename() != ".keep") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RunInput(const Bytes& bytes) { return fuzz::RunImageInput(bytes.data(), bytes.size()); }

TEST(FuzzImages, KeptInputsKeepEveryPromise) {
  const std::vector<fs::path> inputs = Inputs();
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) EXPECT_EQ(RunInput(ReadBytes(input)), "") << input;
}

TEST(FuzzImages, DamagedAndCutFilesKeepEveryPromise) {
  std::mt19937 random(20261218);
  for (const fs::path& input : Inputs()) {
    const Bytes file = ReadBytes(input);
    if (file.empty()) continue;
    for (int n = 0; n < 40; ++n) {
      Bytes damaged = file;
      for (int k = 0; k < 1 + n % 4; ++k) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      if (n % 5 == 0) damaged.resize(random() % damaged.size());
      ASSERT_EQ(RunInput(damaged), "") << input << " damage " << n;
    }
  }
}

}  // namespace
}  // namespace bq
