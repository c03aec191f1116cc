// Replays every kept fuzz input (the seeds: the examples, the test fixtures and the hand-made
// files of fuzz/corpus; and the inputs of past findings) through the fuzz harness, so that
// every build checks them, also without clang. Here the passes run without the fuzz
// targets' cap on the picture size, so the kept inputs of the largest sizes are checked whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzHarness.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// The folders fuzz/run hands the fuzzer as seeds, the same files that are not copied.
std::vector<fs::path> SeedFolders() {
  const fs::path source(BQ_SOURCE_DIR);
  return {source / "examples", source / "tests" / "fixtures", fs::path(BQ_FUZZ_DIR) / "corpus"};
}

std::vector<fs::path> InputsIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
  }
  return files;
}

std::vector<fs::path> KeptInputs() {
  std::vector<fs::path> folders = SeedFolders();
  folders.push_back(fs::path(BQ_FUZZ_DIR) / "regressions");
  std::vector<fs::path> files;
  for (const fs::path& dir : folders) {
    const std::vector<fs::path> inputs = InputsIn(dir);
    files.insert(files.end(), inputs.begin(), inputs.end());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.parent_path().filename().string() + "_" + info.param.stem().string();
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return name;
}

class KeptInput : public ::testing::TestWithParam<fs::path> {
 protected:
  // One state for all inputs, as in the fuzzer and the program: each input also checks
  // that nothing of the one before it shows through.
  static PictureState& State() {
    static const auto state = std::make_unique<PictureState>();
    return *state;
  }
};

TEST_P(KeptInput, KeepsEveryPromise) {
  std::ifstream in(GetParam(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(in.good() || in.eof());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  EXPECT_EQ(fuzz::RunInput(State(), data, bytes.size(), fuzz::Passes::ReadOnly), "");
  EXPECT_EQ(fuzz::RunInput(State(), data, bytes.size(), fuzz::Passes::ReadDrawList), "");
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptInput, ::testing::ValuesIn(KeptInputs()), CaseName);

TEST(KeptInputs, AreThere) { EXPECT_GE(KeptInputs().size(), 3u); }

// A moved or emptied seed folder would otherwise drop its inputs from the replay unseen.
TEST(KeptInputs, EverySeedFolderGivesInputs) {
  for (const fs::path& dir : SeedFolders()) EXPECT_FALSE(InputsIn(dir).empty()) << dir;
}

}  // namespace
}  // namespace bq
