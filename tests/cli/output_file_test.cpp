// The output guard and the atomic write that every writing command of bildquelle-cli uses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "OutputFile.h"
#include "TempFile.h"

namespace {

namespace fs = std::filesystem;
using bq::cli::Overwrite;
using bq::test::ReadAll;

constexpr uid_t kNobody = 65534;

struct ChildEnd {
  int status = 0;    // as waitpid gives it
  std::string text;  // what the work handed back
};

// Runs `work` in a child process with `input` as its standard input, as the ordinary user
// nobody where the tests run as root: root may write any file, so a write-protected file
// protects only against an ordinary user. The test's files must be reachable by nobody.
ChildEnd AsOrdinaryUser(const std::function<std::string()>& work, const std::string& input = "/dev/null") {
  int pipe[2] = {-1, -1};
  if (::pipe(pipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe[0]);
    const int in = ::open(input.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) ::_exit(98);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(99);
    }
    const std::string text = work();
    const bool written = ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 97);
  }
  ::close(pipe[1]);
  ChildEnd end;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
    end.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe[0]);
  ::waitpid(pid, &end.status, 0);
  return end;
}

// A folder of its own per test, removed afterwards, open to every user.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::permissions(dir_, fs::perms::all); }
  // A file that every user may write.
  std::string Make(const std::string& name, const std::string& content = "x") {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    fs::permissions(dir_ / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::add);
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const bq::test::TempFolder folder_;
  const fs::path& dir_ = folder_.path();
};

struct GuardCase {
  const char* what;
  std::string output;
  Overwrite rule;
  const char* refusalContains;  // "" = may be written
  std::string standardInput = "/dev/null";
};

// Each case is judged as an ordinary user would meet it; every link and ".." is judged by
// the file it leads to.
TEST_F(OutputFileTest, GuardRefusesInputsDirectoriesSourcesAndProtectedFiles) {
  const std::string input = Make("picture.c");
  const std::string victim = Make("victim.c", "keep me");
  Make("header.H");
  Make("pixmap.XPM");
  Make("bitmap.xbm");
  Make("old.png");
  const std::string piped = Make("piped.png");
  fs::create_symlink(input, dir_ / "link.png");
  fs::create_hard_link(input, dir_ / "hard.png");
  fs::create_symlink("victim.c", dir_ / "victim.png");
  fs::create_symlink("header.H", dir_ / "chain1");
  fs::create_symlink("chain1", dir_ / "chain2.bmp");
  fs::create_symlink("bitmap.xbm", dir_ / "bitmap.png");
  fs::create_directories(dir_ / "sub/inner");
  fs::create_symlink("../victim.c", dir_ / "sub/up.png");
  fs::create_symlink("sub/inner", dir_ / "inner");
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("folder", dir_ / "folder.png");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0666), 0);
  fs::permissions(Make("protected.png"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string longName(255, 'n');
  Make(longName);
  const std::vector<std::string> inputs = {"-", input};
  const GuardCase cases[] = {
      {"the input itself", input, Overwrite::Always, "zugleich Eingabe"},
      {"the input through another path", Path("folder/../picture.c"), Overwrite::Always, "zugleich Eingabe"},
      {"a link to the input", Path("link.png"), Overwrite::Always, "zugleich Eingabe"},
      {"a hard link to the input", Path("hard.png"), Overwrite::Always, "zugleich Eingabe"},
      {"standard input, a file", piped, Overwrite::Always, "zugleich Eingabe", piped},
      {"a link to a C source", Path("victim.png"), Overwrite::ExceptSources, "Quelltextdatei"},
      {"a chain of links to a header", Path("chain2.bmp"), Overwrite::ExceptSources, "Quelltextdatei"},
      {"a link with .. reached through .. after a link to a folder", Path("inner/../up.png"), Overwrite::ExceptSources,
       "Quelltextdatei"},
      {"a directory", Path("folder"), Overwrite::Always, "Verzeichnis"},
      {"a link to a directory", Path("folder.png"), Overwrite::Always, "Verzeichnis"},
      {"an existing header, any case", Path("header.H"), Overwrite::ExceptSources, "Quelltextdatei"},
      {"an existing X pixmap, any case", Path("pixmap.XPM"), Overwrite::ExceptSources, "Quelltextdatei"},
      {"a link to an X bitmap", Path("bitmap.png"), Overwrite::ExceptSources, "Quelltextdatei"},
      {"a protected picture", Path("protected.png"), Overwrite::ExceptSources, "schreibgesch\xC3\xBCtzt"},
      {"a protected picture with --force", Path("protected.png"), Overwrite::Always, "schreibgesch\xC3\xBCtzt"},
      {"an empty name", "", Overwrite::Always, "ohne Namen"},
      {"an existing picture", Path("old.png"), Overwrite::ExceptSources, ""},
      {"an existing picture without --force", Path("old.png"), Overwrite::Never, "gibt es schon"},
      {"an existing header with --force", Path("header.H"), Overwrite::Always, ""},
      {"a new source file", Path("new.c"), Overwrite::ExceptSources, ""},
      {"a long name", Path(longName), Overwrite::Always, ""},
      {"standard output", "-", Overwrite::Never, ""},
      {"a device, also standard input", "/dev/null", Overwrite::Never, "", "/dev/null"},
      {"a FIFO", Path("fifo"), Overwrite::Never, ""},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildEnd end =
        AsOrdinaryUser([&] { return bq::cli::OutputRefusal(inputs, c.output, c.rule); }, c.standardInput);
    ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    const std::string& refusal = end.text;
    if (std::string(c.refusalContains).empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refusalContains), std::string::npos) << refusal;
      EXPECT_NE(refusal.find(c.output), std::string::npos) << refusal;
    }
  }
  EXPECT_EQ(ReadAll(victim), "keep me");
}

// Every suffix of a picture source, in small and capital letters, is a file that render
// never replaces, and one that --force may.
TEST_F(OutputFileTest, EveryPictureSourceSuffixIsRefusedUnlessForced) {
  for (const std::string_view suffix : bq::cli::kPictureSourceSuffixes) {
    std::string upper(suffix);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    for (const std::string& name : {"small" + std::string(suffix), "capital" + upper}) {
      SCOPED_TRACE(name);
      const std::string output = Make(name);
      EXPECT_NE(bq::cli::OutputRefusal({}, output, Overwrite::ExceptSources).find("Quelltextdatei"), std::string::npos);
      EXPECT_EQ(bq::cli::OutputRefusal({}, output, Overwrite::Always), "");
    }
  }
}

// The temporary file has a name of its own length: names up to the folder's limit work.
TEST_F(OutputFileTest, WritesNamesAsLongAsTheFolderAllows) {
  for (const std::size_t length : {249u, 252u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = Path(std::string(length - 4, 'n') + ".png");
    ASSERT_EQ(bq::cli::WriteOutput(name, "PNG bytes"), "");
    EXPECT_EQ(ReadAll(name), "PNG bytes");
    fs::remove(name);
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

// SIGTERM, SIGINT and SIGHUP while the bytes are written: the temporary file is gone, the
// old file is as it was, and the program ends by the signal.
TEST_F(OutputFileTest, AnEndingSignalDuringTheWriteRemovesTheTemporaryFile) {
  const std::string old = Make("out.png", "old");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const ChildEnd end = AsOrdinaryUser([&] {
      return bq::cli::WriteOutput(old, [signal](const std::function<void(std::string_view)>& put) {
        put("half of the");
        ::kill(::getpid(), signal);
        put(" picture");
      });
    });
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == signal) << end.status << " " << end.text;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.png"});
    EXPECT_EQ(ReadAll(old), "old");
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
  const std::string kept = Make("kept.png", "old");
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);  // no new names
  const std::string error = AsOrdinaryUser([&] { return bq::cli::WriteOutput(kept, "new"); }).text;
  fs::permissions(dir_, fs::perms::all);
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

  // Megabytes in pieces of odd sizes: the disk is asked to start writing between them,
  // and the file still holds every byte in order.
  std::string large;
  for (std::size_t i = 0; large.size() < (std::size_t{9} << 19); ++i) {
    large += std::string(65537 + i * 4099, static_cast<char>('a' + i % 26));
  }
  const bq::cli::ByteProducer produceLarge = [&large](const std::function<void(std::string_view)>& put) {
    for (std::size_t at = 0; at < large.size(); at += 70001) put(std::string_view(large).substr(at, 70001));
  };
  ASSERT_EQ(bq::cli::WriteOutput(Path("large.c"), produceLarge), "");
  EXPECT_TRUE(ReadAll(Path("large.c")) == large);
}

}  // namespace
