// bildquelle-cli encode, run as a program: pictures there and back, the output guard,
// standard input and output, several inputs, and the refusals with their exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunCli.h"
#include "TempFile.h"

namespace {

namespace fs = std::filesystem;

using bq::test::ReadAll;
using bq::test::Result;
using bq::test::Stdin;
using bq::test::TempFolder;

// Runs the CLI, standard input from the file `input` when given.
Result RunCli(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
  return bq::test::RunCli(args, Stdin{.path = input});
}

bool SamePixels(const std::string& a, const std::string& b) {
  const QImage x = QImage(QString::fromStdString(a)).convertToFormat(QImage::Format_RGB32);
  const QImage y = QImage(QString::fromStdString(b)).convertToFormat(QImage::Format_RGB32);
  return !x.isNull() && x == y;
}

// A small picture with colours off the colour-word levels and, where asked, transparent pixels.
std::string WritePng(const std::string& path, int width, int height, bool transparent = false) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int alpha = transparent && x == y ? 10 : 255;
      image.setPixelColor(x, y, QColor(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256, alpha));
    }
  }
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  return path;
}

std::vector<fs::path> ReadableSources() {
  std::vector<fs::path> files;
  for (const char* dir : {BQ_EXAMPLES_DIR, BQ_FIXTURES_DIR}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".c") files.push_back(entry.path());
    }
  }
  return files;
}

// For every file that reads without damage and can be drawn: its drawing, encoded, is
// read back to the same pixels.
TEST(CliEncode, EveryReadableFileComesBackPixelForPixel) {
  const TempFolder dir;
  int tried = 0;
  for (const fs::path& file : ReadableSources()) {
    SCOPED_TRACE(file.string());
    const Result info = RunCli({"info", file.string()});
    if (info.out.find("\"report\":\"gelesene Zeilen") == std::string::npos) continue;
    const std::string drawn = dir / (file.stem().string() + ".png");
    if (RunCli({"render", file.string(), drawn}).exitCode != 0) continue;  // no pixels, too large
    const std::string back = dir / (file.stem().string() + "_back.c");
    const Result encoded = RunCli({"encode", drawn, back});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    const Result reread = RunCli({"info", back});
    EXPECT_NE(reread.out.find("\"report\":\"gelesene Zeilen"), std::string::npos) << reread.out;
    const Result checked = RunCli({"check", back});  // the viewer would report no damage
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    const std::string again = dir / (file.stem().string() + "_again.png");
    ASSERT_EQ(RunCli({"render", back, again}).exitCode, 0);
    EXPECT_TRUE(SamePixels(drawn, again));
    ++tried;
  }
  EXPECT_GE(tried, 5);
}

TEST(CliEncode, StandardInputToStandardOutputWithItsChoiceOnStderr) {
  const TempFolder dir;
  const std::string png = WritePng(dir / "bunt.png", 20, 10);
  const Result r = RunCli({"encode", "--verbose", "--colors", "8", "-", "-"}, png);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("// 20 x 10 Pixel", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("const unsigned short bild[] = {0x0"), std::string::npos);  // no file name: "bild"
  EXPECT_NE(r.err.find("Bit je Code"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Wörter (unkodiert 200 Wörter)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("je Codebreite:"), std::string::npos) << r.err;  // every width tried
  EXPECT_NE(r.err.find(" 8 Bit "), std::string::npos) << r.err;
}

TEST(CliEncode, SeveralInputsIntoAFolderNamedAfterEachFile) {
  const TempFolder dir;
  const std::string a = WritePng(dir / "Logo groß.png", 8, 8);
  const std::string b = WritePng(dir / "2nd-icon.png", 5, 3);
  const std::string out = dir / "out";
  fs::create_directories(out);
  const Result r = RunCli({"encode", "--plain", "--line", "4", a, b, "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string first = ReadAll(out + "/Logo_gro_.c");
  const std::string second = ReadAll(out + "/bild_2nd_icon.c");
  EXPECT_NE(first.find("const unsigned short Logo_gro_[] = {0x0000,"), std::string::npos) << first;
  EXPECT_NE(second.find("const unsigned short bild_2nd_icon[] = {0x0000,"), std::string::npos) << second;
  EXPECT_NE(second.find("\n0x"), std::string::npos);
  // --line 4: the 15 plain words in lines of 4, 4, 4 and 3.
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1 + 4 + 4 + 1);

  // Two inputs with the same name would overwrite each other: nothing is written.
  fs::create_directories(dir / "sub");
  const std::string again = WritePng(dir / "sub/Logo groß.png", 2, 2);
  const std::string out2 = dir / "out2";
  fs::create_directories(out2);
  const Result clash = RunCli({"encode", a, again, "-o", out2});
  EXPECT_EQ(clash.exitCode, 1);
  EXPECT_NE(clash.err.find("Logo_gro_.c"), std::string::npos) << clash.err;
  EXPECT_TRUE(fs::is_empty(out2));
}

TEST(CliEncode, NeverOverAnExistingFileWithoutForceNeverOverItsInput) {
  const TempFolder dir;
  const std::string png = WritePng(dir / "p.png", 4, 4);
  const std::string target = dir / "p.c";
  { std::ofstream(target) << "alt"; }
  const Result kept = RunCli({"encode", png, target});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(ReadAll(target), "alt");
  const Result forced = RunCli({"encode", "--force", "--name", "mein_bild", png, target});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_NE(ReadAll(target).find("const unsigned short mein_bild[] = {"), std::string::npos);
  const Result overInput = RunCli({"encode", "--force", png, png});
  EXPECT_EQ(overInput.exitCode, 1);
  EXPECT_TRUE(SamePixels(png, png));  // still a picture
}

struct GuardedCase {
  const char* what;
  std::vector<std::string> args;  // "@name" is the file of that name in the test's folder
  std::string standardInput;      // likewise; "" = /dev/null
  bool asOrdinaryUser;
  int exitCode;
  std::string errContains;  // "@" as in args
};

// Nothing is written and nothing is lost: not the input given as standard input, not a
// write-protected file even with --force; and a folder or a missing file as input is
// named in German.
TEST(CliEncode, GuardsItsInputsAndProtectedFilesAndNamesUnreadableInputs) {
  const TempFolder dir;
  fs::permissions(dir.path(), fs::perms::all);  // a folder the ordinary user may write into
  const std::string png = WritePng(dir / "p.png", 4, 4);
  const std::string picture = ReadAll(png);
  { std::ofstream(dir / "protected.c") << "alt"; }
  fs::permissions(dir / "protected.c", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  { std::ofstream(dir / "pixmap.xpm") << "alt"; }
  fs::create_directory(dir / "folder");
  const GuardedCase cases[] = {
      {"an existing X pixmap without --force", {"encode", "@p.png", "@pixmap.xpm"}, "", false, 1,
       "Ausgabe gibt es schon und wird nicht \xC3\xBC" "berschrieben: @pixmap.xpm"},
      {"standard input is the output", {"encode", "--force", "-", "@p.png"}, "@p.png", false, 1,
       "Ausgabe ist zugleich Eingabe und wird nicht \xC3\xBC" "berschrieben: @p.png"},
      {"a write-protected output with --force", {"encode", "--force", "@p.png", "@protected.c"}, "", true, 1,
       "Ausgabe ist schreibgesch\xC3\xBCtzt: @protected.c"},
      {"a folder as input", {"encode", "@folder", "@out.c"}, "", false, 1,
       "Bild kann nicht gelesen werden: @folder (ist ein Verzeichnis)"},
      {"a missing input", {"encode", "@missing.png", "@out.c"}, "", false, 1,
       "Bild kann nicht gelesen werden: @missing.png (Datei nicht gefunden)"},
      {"an empty output name", {"encode", "@p.png", ""}, "", false, 1, "Ausgabe ohne Namen"},
      {"an empty folder name", {"encode", "@p.png", "-o", ""}, "", false, 2,
       "-o: der Name des Verzeichnisses ist leer\nAufruf:"},
  };
  const auto inDir = [&dir](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.path().string() + "/");
    return text;
  };
  for (const GuardedCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(inDir(arg));
    const Stdin in{.path = c.standardInput.empty() ? "/dev/null" : inDir(c.standardInput)};
    const Result r = c.asOrdinaryUser ? bq::test::RunCliAsOrdinaryUser(args, in) : bq::test::RunCli(args, in);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(inDir(c.errContains)), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(png), picture);
    EXPECT_EQ(ReadAll(dir / "protected.c"), "alt");
    EXPECT_EQ(ReadAll(dir / "pixmap.xpm"), "alt");
    EXPECT_FALSE(fs::exists(dir / "out.c"));
    EXPECT_FALSE(fs::exists("p.c"));  // nothing in the current folder either
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "p.png", "pixmap.xpm", "protected.c"}));
}

struct ExitCase {
  const char* name;
  std::vector<std::string> options;
  bool transparent;
  int exitCode;
  std::string named;  // in the message on stderr
};

TEST(CliEncode, RefusalsAndBadArgumentsWriteNothing) {
  const std::vector<ExitCase> cases = {
      {"TransparentWithoutKey", {}, true, 1, "--key"},
      {"TransparentWithKey", {"--key", "0xF81F"}, true, 0, ""},
      {"KeyZeroWithTransparentPixels", {"--key", "0"}, true, 1, "--key 0: das Farbwort 0 heißt „keine Schlüsselfarbe“"},
      {"KeyOfOpaquePixels", {"--key", "0x0805"}, false, 1,
       "--key 0x0805: 1 deckendes Pixel hat dieses Farbwort und würde durchsichtig"},
      {"CodedWith400Colours", {"--coded"}, false, 1, "--colors"},
      {"PlainAndCoded", {"--plain", "--coded"}, false, 2, "--plain"},
      {"DitherWithoutColors", {"--dither"}, false, 2, "--colors"},
      {"ColorsOutOfRange", {"--colors", "257"}, false, 2, "--colors"},
      {"KeyNoWord", {"--key", "rot"}, false, 2, "--key"},
      {"LineTooLong", {"--line", "33"}, false, 2, "--line"},
      {"NameNoIdentifier", {"--name", "2-bild"}, false, 2, "--name"},
      {"UnknownOption", {"--fast"}, false, 2, "--fast"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder dir;
    const std::string png = WritePng(dir / "in.png", 20, 20, c.transparent);
    std::vector<std::string> args = {"encode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(png);
    args.push_back(dir / "out.c");
    const Result r = RunCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(fs::exists(dir / "out.c"), c.exitCode == 0);
    if (!c.named.empty()) {
      EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
  }
}

TEST(CliEncode, TransparentPixelsTakeTheKeyColour) {
  const TempFolder dir;
  const std::string png = WritePng(dir / "k.png", 6, 6, true);
  ASSERT_EQ(RunCli({"encode", "--key", "0xF81F", png, dir / "k.c"}).exitCode, 0);
  const Result csv = RunCli({"list", "--csv", dir / "k.c"});
  EXPECT_NE(csv.out.find("\n0,0,0xF81F,"), std::string::npos) << csv.out.substr(0, 200);
  EXPECT_NE(csv.out.find("\n5,5,0xF81F,"), std::string::npos);
  EXPECT_EQ(csv.out.find("\n1,0,0xF81F,"), std::string::npos);
}

TEST(CliEncode, HelpExplainsEncodeAndEveryOption) {
  const Result r = RunCli({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* word : {"encode [OPTIONEN] BILD AUSGABE.c", "-o VERZEICHNIS", "--plain", "--coded", "--colors N",
                           "--dither", "--key WORT", "--name NAME", "--line N", "--verbose", "--force", "2097152"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

TEST(CliEncode, UnreadablePictureIsAFailure) {
  const TempFolder dir;
  { std::ofstream(dir / "kaputt.png") << "kein Bild"; }
  const Result r = RunCli({"encode", dir / "kaputt.png", dir / "out.c"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("kaputt.png"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.c"));
}

// The address space the CLI gets in the tests of bounded memory: room for the program
// and its libraries and the largest picture it takes, far less than the inputs claim.
constexpr std::uint64_t kAddressSpace = std::uint64_t{640} << 20;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space for its shadow memory: there the
// limit is left off, and what was read and said is checked alone.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

// What a limited run left: its result, and how far it read its standard input.
struct LimitedRun {
  Result result;
  off_t inputRead = -1;
};

// Runs the CLI with its address space limited to kAddressSpace (where it can be),
// standard input the file `input` opened here, so that its offset afterwards tells how
// much was read: an input held whole where it should not be runs out of memory and fails.
LimitedRun RunWithin(const std::vector<std::string>& args, const std::string& input) {
  const bq::test::TempFile out("", ".out");
  const bq::test::TempFile err("", ".err");
  std::vector<std::string> argv = {BQ_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const int outFd = ::open(out.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  const int errFd = ::open(err.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  EXPECT_TRUE(in >= 0 && outFd >= 0 && errFd >= 0);
  LimitedRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {  // only async-signal-safe calls up to exec
    const rlimit limit{kAddressSpace, kAddressSpace};
    if ((kLimitAddressSpace && ::setrlimit(RLIMIT_AS, &limit) != 0) || ::dup2(in, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) {
      ::_exit(126);
    }
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  run.result.exitCode = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.inputRead = ::lseek(in, 0, SEEK_CUR);
  ::close(in);
  ::close(outFd);
  ::close(errFd);
  run.result.out = ReadAll(out.path());
  run.result.err = ReadAll(err.path());
  return run;
}

// A file of `size` bytes: `start`, then zeros that take no room on the disk.
std::string FileOf(const std::string& path, const std::string& start, std::uint64_t size) {
  { std::ofstream(path, std::ios::binary) << start; }
  fs::resize_file(path, size);
  return path;
}

TEST(CliEncode, StandardInputIsReadUpToThePicturesEndWithinBoundedMemory) {
  const TempFolder dir;
  const std::string png = WritePng(dir / "bunt.png", 40, 30);
  const std::string pngBytes = ReadAll(png);
  const Result byName = RunCli({"encode", "--name", "bild", png, "-"});
  ASSERT_EQ(byName.exitCode, 0) << byName.err;

  // A gibibyte after the picture: encode stops at its end and never holds the rest.
  const LimitedRun followed = RunWithin({"encode", "-", "-"}, FileOf(dir / "followed", pngBytes, std::uint64_t{1} << 30));
  EXPECT_EQ(followed.result.exitCode, 0) << followed.result.err;
  EXPECT_EQ(followed.result.out, byName.out);
  EXPECT_LE(followed.inputRead, static_cast<off_t>(pngBytes.size() + (1 << 16)));

  // A gibibyte of no picture is refused after its first block; one that starts as a BMP
  // once more was read than any picture encode takes could need. In German, both.
  struct Zeros {
    const char* start;
    std::string said;
    off_t mostRead;
  };
  const Zeros cases[] = {
      {"", "Bild von der Standardeingabe kann nicht gelesen werden", off_t{1} << 17},
      {"BM", "Standardeingabe ist länger als jedes Bild, das sich kodieren lässt", off_t{200} << 20},
  };
  for (const Zeros& c : cases) {
    const LimitedRun zeros = RunWithin({"encode", "-", "-"}, FileOf(dir / "zeros", c.start, std::uint64_t{1} << 30));
    EXPECT_EQ(zeros.result.exitCode, 1) << c.start;
    EXPECT_EQ(zeros.result.out, "");
    EXPECT_NE(zeros.result.err.find(c.said), std::string::npos) << zeros.result.err;
    EXPECT_LE(zeros.inputRead, c.mostRead) << c.start;
  }
}

// Files that claim more than they hold: an IHDR and a text chunk of almost 2 GiB in 44
// bytes, and a PPM header of 20,000 x 20,000 pixels with no pixels. Neither reaches a
// reader that allocates what the file claims.
TEST(CliEncode, WhatAFileClaimsIsNotAllocatedBeforeItIsChecked) {
  const TempFolder dir;
  const std::string text44("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
                           "\x7f\xff\xff\xf0tEXta\0b",
                           44);
  struct Case {
    const char* name;
    std::string bytes;
    std::string said;
  };
  const Case cases[] = {
      {"text.png", text44, "PNG-Datei"},
      {"huge.ppm", "P6\n20000 20000\n255\n", "Bild zu groß: 20000 x 20000 Pixel"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    const LimitedRun byName = RunWithin({"encode", path, "-"}, "/dev/null");
    EXPECT_EQ(byName.result.exitCode, 1) << c.name;
    EXPECT_NE(byName.result.err.find(c.said), std::string::npos) << c.name << ": " << byName.result.err;
    const LimitedRun fromStdin = RunWithin({"encode", "-", "-"}, path);
    EXPECT_EQ(fromStdin.result.exitCode, 1) << c.name;
    EXPECT_NE(fromStdin.result.err.find(c.said), std::string::npos) << c.name << ": " << fromStdin.result.err;
  }
}

}  // namespace
