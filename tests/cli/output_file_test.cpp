// The output guard and the atomic write that every writing command of bildquelle-cli uses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "OutputFile.h"

namespace {

namespace fs = std::filesystem;
using bq::cli::Overwrite;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of its own per test, removed afterwards.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bq_output_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Make(const std::string& name, const std::string& content = "x") {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

struct GuardCase {
  const char* what;
  std::string output;
  Overwrite rule;
  const char* refusalContains;  // "" = may be written
};

TEST_F(OutputFileTest, GuardRefusesInputsDirectoriesAndSourcesByRule) {
  const std::string input = Make("picture.c");
  fs::create_symlink(input, dir_ / "link.png");
  fs::create_hard_link(input, dir_ / "hard.png");
  Make("old.png");
  Make("header.H");
  fs::create_directory(dir_ / "folder");
  const std::vector<std::string> inputs = {"-", input};
  const GuardCase cases[] = {
      {"the input itself", input, Overwrite::Always, "zugleich Eingabe"},
      {"the input through another path", Path("folder/../picture.c"), Overwrite::Always, "zugleich Eingabe"},
      {"a link to the input", Path("link.png"), Overwrite::Always, "zugleich Eingabe"},
      {"a hard link to the input", Path("hard.png"), Overwrite::Always, "zugleich Eingabe"},
      {"a directory", Path("folder"), Overwrite::Always, "Verzeichnis"},
      {"an existing header, any case", Path("header.H"), Overwrite::ExceptSources, "Quelltextdatei"},
      {"an existing picture", Path("old.png"), Overwrite::ExceptSources, ""},
      {"an existing picture without --force", Path("old.png"), Overwrite::Never, "gibt es schon"},
      {"an existing header with --force", Path("header.H"), Overwrite::Always, ""},
      {"a new source file", Path("new.c"), Overwrite::ExceptSources, ""},
      {"standard output", "-", Overwrite::Never, ""},
      {"a device", "/dev/null", Overwrite::Never, ""},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string refusal = bq::cli::OutputRefusal(inputs, c.output, c.rule);
    if (std::string(c.refusalContains).empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refusalContains), std::string::npos) << refusal;
      EXPECT_NE(refusal.find(c.output), std::string::npos) << refusal;
    }
  }
}

TEST_F(OutputFileTest, WritesUnderTheExactBytesOfTheNameAndLeavesNothingBeside) {
  const std::string name = Path("bild\xFF\xFE.png");
  ASSERT_EQ(bq::cli::WriteOutput(name, "PNG bytes"), "");
  EXPECT_EQ(ReadAll(name), "PNG bytes");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"bild\xFF\xFE.png"});
}

TEST_F(OutputFileTest, ReplacesAFileKeepingItsPermissionsAndALinkStaysALink) {
  const std::string target = Make("target.png", "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, dir_ / "link.png");
  ASSERT_EQ(bq::cli::WriteOutput(Path("link.png"), "new"), "");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OutputFileTest, AFailedWriteNamesThePathAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const std::string kept = Make("kept.png", "old");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);  // no new names here
  const std::string error = bq::cli::WriteOutput(kept, "new");
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_NE(error.find(kept), std::string::npos) << error;
  EXPECT_NE(error.find("Zugriff verweigert"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(kept), "old");
}

TEST_F(OutputFileTest, AFullDeviceIsAFailure) {
  const std::string error = bq::cli::WriteOutput("/dev/full", "bytes");
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  EXPECT_NE(error.find("kein Platz"), std::string::npos) << error;
}

// A producer's pieces: all of them in order under the name; on a failed write the
// producer still runs to its end, and the failure is the one result.
TEST_F(OutputFileTest, ProducedBytesArriveInOrderAndAFailureStopsTheWriting) {
  int pieces = 0;
  const bq::cli::ByteProducer produce = [&pieces](const std::function<void(std::string_view)>& put) {
    for (const char* piece : {"const ", "unsigned ", "short"}) {
      put(piece);
      ++pieces;
    }
  };
  ASSERT_EQ(bq::cli::WriteOutput(Path("out.c"), produce), "");
  EXPECT_EQ(ReadAll(Path("out.c")), "const unsigned short");
  EXPECT_EQ(pieces, 3);

  const std::string error = bq::cli::WriteOutput("/dev/full", produce);
  EXPECT_NE(error.find("kein Platz"), std::string::npos) << error;
  EXPECT_EQ(pieces, 6);
}

}  // namespace
