// The C-text fuzz target's promises over its seeds (the other tools' fixtures, the native
// examples and the hand-made files of fuzz/corpus-ctext) and the inputs of past findings,
// in every build, also without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzCText.h"
#include "KeptInputs.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CTextInputs() {
  const fs::path source(BQ_SOURCE_DIR);
  std::vector<fs::path> files;
  for (const fs::path& dir : {source / "tests" / "fixtures" / "foreign", source / "examples", fs::path(BQ_FUZZ_DIR) / "corpus-ctext",
                              fs::path(BQ_FUZZ_DIR) / "regressions-ctext"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  return test::PlainTestName(info.param.parent_path().filename().string() + "_" + info.param.filename().string());
}

class KeptCTextInput : public ::testing::TestWithParam<fs::path> {};

TEST_P(KeptCTextInput, KeepsEveryPromise) {
  std::ifstream in(GetParam(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(in.good() || in.eof());
  EXPECT_EQ(fuzz::RunCTextRead(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
  EXPECT_EQ(fuzz::RunCTextInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true), "");
}

INSTANTIATE_TEST_SUITE_P(FuzzCText, KeptCTextInput, ::testing::ValuesIn(CTextInputs()), CaseName);

TEST(KeptCTextInputs, AreThere) { EXPECT_GE(CTextInputs().size(), 50u); }

}  // namespace
}  // namespace bq
