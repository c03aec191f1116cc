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
#include "KeptInputs.h"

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
  return test::PlainTestName(info.param.parent_path().filename().string() + "_" + info.param.stem().string());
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
  EXPECT_EQ(fuzz::RunInput(State(), data, bytes.size(), fuzz::Passes::ReadCheck), "");
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptInput, ::testing::ValuesIn(KeptInputs()), CaseName);

TEST(KeptInputs, AreThere) { EXPECT_GE(KeptInputs().size(), 3u); }

// A moved or emptied seed folder would otherwise drop its inputs from the replay unseen.
TEST(KeptInputs, EverySeedFolderGivesInputs) {
  for (const fs::path& dir : SeedFolders()) EXPECT_FALSE(InputsIn(dir).empty()) << dir;
}

// The largest sizes, which the fuzz targets do not decode: made here, run whole through the
// harness. The data words come from a fixed sequence, so that codes, runs and colours vary.
struct LargeCase {
  const char* name;
  int format, width, height;
  std::size_t words;
};

std::string LargePicture(const LargeCase& c) {
  std::string text = "const unsigned short pic[] = { " + std::to_string(c.format) + ",\n0x1234,\n" +
                     std::to_string(c.width) + ",\n" + std::to_string(c.height) + ",\n";
  if (c.format != 0) {
    text += "// Palette\n256,\n";
    for (int i = 0; i < 256; ++i) text += std::to_string(i * 257) + ",\n";
    text += "// Palettenende\n";
  }
  std::uint32_t seed = 2024;
  for (std::size_t i = 0; i < c.words; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += std::to_string(seed >> 16 & 0xFFFFu) + (i % 16 == 15 ? ",\n" : ", ");
  }
  return text + "\n};\n";
}

TEST(LargestSizes, KeepEveryPromiseWhole) {
  constexpr std::size_t kBufferWords = kPixelByteLimit / 2;
  const LargeCase cases[] = {
      {"PlainDataFillsTheBuffer", 0, 1024, 1024, kBufferWords + 5},
      {"PlainPictureBeyondTheBuffer", 0, 2048, 1024, kBufferWords + 5},
      {"LargestDrawnCoded", 0x08F0, 4096, 4096, kBufferWords + 5},
      {"WidestRow", 0, 65535, 1, 65536},
      {"TallestColumnCoded", 0x0405, 1, 65535, 20000},
      {"ListedAndTooLargeToDraw", 0x0210, 65535, 65535, kBufferWords + 5},
  };
  auto s = std::make_unique<PictureState>();
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = LargePicture(c);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(fuzz::RunInput(*s, data, text.size(), fuzz::Passes::ReadDrawList), "");
    EXPECT_EQ(fuzz::RunInput(*s, data, text.size(), fuzz::Passes::ReadCheck), "");
    EXPECT_EQ(s->PicWidth, c.width);
    EXPECT_EQ(s->PicHeight, c.height);
  }
}

}  // namespace
}  // namespace bq
