// The raw readings' fuzz target over its seeds and the inputs of past findings, in every
// build, also without clang; and over pseudo-random inputs from a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzPixels.h"
#include "KeptInputs.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// Collects the regular files of both folders except the .keep placeholder; a folder that does not
// exist is skipped, not an error. Sorting keeps the order and names of the cases the same from run
// to run.
std::vector<fs::path> PixelsInputs() {
  std::vector<fs::path> files;
  for (const fs::path& dir : {fs::path(BQ_FUZZ_DIR) / "corpus-pixels", fs::path(BQ_FUZZ_DIR) / "regressions-pixels"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().filename() != ".keep") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Prefixing the folder name keeps a file of one name in the seeds and in the findings as two
// distinct cases; PlainTestName then turns dots and other signs into '_'.
std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  return test::PlainTestName(info.param.parent_path().filename().string() + "_" + info.param.filename().string());
}

class KeptPixelsInput : public ::testing::TestWithParam<fs::path> {};

TEST_P(KeptPixelsInput, KeepsEveryPromise) {
  std::ifstream in(GetParam(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty text means every promise held; any other text is what broke, and the test reports it.
  EXPECT_EQ(fuzz::RunPixelsInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
}

INSTANTIATE_TEST_SUITE_P(FuzzPixels, KeptPixelsInput, ::testing::ValuesIn(PixelsInputs()), CaseName);

TEST(FuzzPixels, RandomInputsKeepEveryPromise) {
  // A fixed seed gives the same 60 inputs in every run, so a failure can be repeated.
  std::mt19937 random(20261217);
  for (int n = 0; n < 60; ++n) {
    // Sizes run from 1 to 300 bytes, so no input is empty.
    std::vector<std::uint8_t> bytes(1 + random() % 300);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    EXPECT_EQ(fuzz::RunPixelsInput(bytes.data(), bytes.size()), "") << "input " << n;
  }
}

}  // namespace
}  // namespace bq
