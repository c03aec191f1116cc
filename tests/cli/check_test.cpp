// bildquelle-cli check and info's "status": damaged files give their problem codes,
// good files give none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RunCli.h"
#include "TempFile.h"

namespace {

namespace fs = std::filesystem;

using bq::test::Result;
using bq::test::RunCli;

// The codes of check --json's "problems", in the order printed.
std::vector<std::string> Codes(const std::string& json) {
  std::vector<std::string> codes;
  const std::string key = "{\"code\":\"";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const std::size_t begin = at + key.size();
    codes.push_back(json.substr(begin, json.find('"', begin) - begin));
  }
  return codes;
}

// The JSON text of the problem with this code, "" when it is missing.
std::string ProblemJson(const std::string& json, const std::string& code) {
  const std::size_t at = json.find("{\"code\":\"" + code + "\"");
  return at == std::string::npos ? "" : json.substr(at, json.find('}', at) - at + 1);
}

struct DamageCase {
  const char* what;
  const char* text;                  // the file
  std::vector<std::string> codes;    // exactly these, in the fixed order of the codes
  const char* firstProblem;          // "line":L,"count":C of the first code
};

const DamageCase kDamageCases[] = {
    {"no brace at all (a text file)", "root:x:0:0:root:/root:/bin/bash\n", {"no-brace", "no-pixels"},
     "\"line\":0,\"count\":1"},
    {"a PNG file (byte 26 ends the text)", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR{", {"no-brace", "no-pixels"},
     "\"line\":0,\"count\":1"},
    {"a 0 x 0 picture", "const unsigned short p[] = { 0x0000,\n0,\n0,\n0,\n};\n", {"no-pixels"},
     "\"line\":3,\"count\":1"},
    {"fewer pixel words than the picture needs", "x[] = { 0,\n0,\n2,\n2,\n0x001F, 0x0000,\n0xF800,\n};\n",
     {"data-short"}, "\"line\":7,\"count\":1"},  // the data end at "};"
    {"more pixel words than the picture needs", "x[] = { 0,\n0,\n2,\n2,\n1, 2, 3,\n4, 5, 6,\n};\n",
     {"data-long"}, "\"line\":7,\"count\":2"},
    {"a number beyond 16 bits", "x[] = { 0,\n0,\n2,\n2,\n1, 70000,\n3, 4,\n};\n", {"number-truncated"},
     "\"line\":5,\"count\":1"},
    {"items that are no number", "x[] = { 0,\n0,\n2,\n2,\n1, 2,\nabc, -5,\n};\n", {"not-a-number"},
     "\"line\":6,\"count\":2"},
    {"a number with letters after it", "x[] = { 0,\n0,\n2,\n1,\n0x001F, 12AB,\n};\n", {"not-a-number"},
     "\"line\":5,\"count\":1"},
    // 300 entries are read, so the end line is looked for far beyond the file's end.
    {"a palette count above 256",
     "x[] = { 0x0402,\n0,\n1,\n1,\n// Palette\n300,\n0x001F,\n// Palettenende\n0x0000,\n};\n",
     {"palette-end-missing", "palette-count", "not-a-number"}, "\"line\":307,\"count\":1"},
    // 4-bit codes, indexes 0..2, but only entries 0 and 1 given: codes 0 1 2 2 2 0.
    {"indexes beyond the stated palette",
     "x[] = { 0x0402,\n0,\n3,\n2,\n// Palette\n2,\n0x001F,\n0x07E0,\n// Palettenende\n0x2210, 0x0002,\n};\n",
     {"index-beyond-palette"}, "\"line\":0,\"count\":3"},  // found by the decoding, not on a line
    // Code 1, then run code 15: 14 pixels where 5 are left.
    {"a run past the last pixel",
     "x[] = { 0x0402,\n0,\n3,\n2,\n// Palette\n3,\n0x001F,\n0x07E0,\n0xF800,\n// Palettenende\n0x00F1,\n};\n",
     {"run-past-end"}, "\"line\":0,\"count\":1,\"message\":\"ein Lauf reicht \xC3\xBC" "ber das letzte Pixel hinaus: 9 Pixel"},
    {"codes wider than 8 bits",
     "x[] = { 0x0902,\n0,\n2,\n1,\n// Palette\n3,\n0x001F,\n0x07E0,\n0xF800,\n// Palettenende\n0x0201,\n};\n",
     {"code-bits"}, "\"line\":1,\"count\":1"},
};

TEST(CliCheck, DamagedFilesGiveTheirProblemCodes) {
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.what);
    const bq::test::TempFile file(c.text);
    const Result r = RunCli({"check", "--json", file.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Codes(r.out), c.codes) << r.out;
    if (!c.codes.empty()) {
      EXPECT_NE(ProblemJson(r.out, c.codes[0]).find(c.firstProblem), std::string::npos) << r.out;
    }
    const Result info = RunCli({"info", file.path()});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find(",\"status\":\"damaged\"}"), std::string::npos) << info.out;
  }
}

TEST(CliCheck, FixturesOfTheOtherTestsGiveTheirProblems) {
  struct FixtureCase {
    const char* name;
    std::vector<std::string> codes;
  };
  const FixtureCase cases[] = {
      {"cli_no_palette_end.c", {"palette-end-missing"}},
      {"cli_no_pixels.c", {"no-pixels"}},
      {"cli_too_large.c", {"too-large"}},  // its data is not looked at
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunCli({"check", "--json", std::string(BQ_FIXTURES_DIR) + "/" + c.name});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Codes(r.out), c.codes) << r.out;
  }
}

TEST(CliCheck, GoodFilesGiveNothingAndExitZero) {
  std::vector<std::string> files = {std::string(BQ_FIXTURES_DIR) + "/cli_coded.c",
                                    std::string(BQ_FIXTURES_DIR) + "/cli_plain.c"};
  for (const auto& entry : fs::directory_iterator(BQ_EXAMPLES_DIR)) files.push_back(entry.path().string());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Result text = RunCli({"check", file});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, "");
    const Result json = RunCli({"check", "--json", file});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_NE(json.out.find(",\"status\":\"ok\",\"problems\":[]}\n"), std::string::npos) << json.out;
    EXPECT_NE(RunCli({"info", file}).out.find(",\"status\":\"ok\"}"), std::string::npos);
  }
}

// Text lines name file and line; JSON Lines give one object per file with info's keys.
TEST(CliCheck, PrintsOneLinePerProblemOrOneObjectPerFile) {
  const bq::test::TempFile damaged("x[] = { 0,\n0,\n2,\n2,\n1, 70000,\n3,\n};\n");
  const std::string good = std::string(BQ_FIXTURES_DIR) + "/cli_plain.c";
  const Result text = RunCli({"check", good, damaged.path()});
  EXPECT_EQ(text.exitCode, 1);
  std::istringstream lines(text.out);
  std::string first;
  std::string second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, damaged.path() + ":7: 1 Pixelwort fehlt: das Bild braucht 4, die Datei hat 3") << text.out;
  EXPECT_EQ(second.rfind(damaged.path() + ":5: ", 0), 0u) << text.out;
  EXPECT_NE(second.find("16 Bit"), std::string::npos) << second;

  const Result json = RunCli({"check", "--json", good, damaged.path()});
  std::istringstream objects(json.out);
  std::getline(objects, first);
  std::getline(objects, second);
  EXPECT_EQ(first.rfind("{\"file\":\"" + good + "\",\"format\":0,\"keyColor\":31,\"width\":2,\"height\":2,"
                        "\"palCount\":",
                        0),
            0u)
      << first;
  EXPECT_EQ(second.rfind("{\"file\":\"" + damaged.path() + "\",\"format\":0,", 0), 0u) << second;
  EXPECT_NE(second.find("\"status\":\"damaged\",\"problems\":[{\"code\":\"data-short\",\"line\":7,\"count\":1,"
                        "\"message\":\"1 Pixelwort fehlt: das Bild braucht 4, die Datei hat 3\"},"
                        "{\"code\":\"number-truncated\",\"line\":5,\"count\":1,"),
            std::string::npos)
      << second;
}

std::string LowerHex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += pair;
  }
  return hex;
}

struct NameCase {
  const char* name;
  const char* hexOfName;  // "" = a valid UTF-8 name, which gets no "fileHex"
};

// "file" turns every byte that is no UTF-8 into U+FFFD, so two names can look alike; the
// name's bytes follow in "fileHex", in info and in check --json.
TEST(CliCheck, ANameThatIsNoUtf8KeepsItsBytesInFileHex) {
  const bq::test::TempFolder folder;
  const fs::path& dir = folder.path();
  const NameCase cases[] = {
      {"bad\xFF.c", "626164ff2e63"},
      {"bad\xFE.c", "626164fe2e63"},
      {"cut\xC3.c", "637574c32e63"},
      {"sur\xED\xA0\x80.c", "737572eda0802e63"},
      {"gro\xC3\x9F.c", ""},
      {"tab\t.c", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    fs::copy_file(std::string(BQ_FIXTURES_DIR) + "/cli_plain.c", path);
    const std::string fileHex = ",\"fileHex\":\"" + LowerHex(dir.string() + "/") + c.hexOfName + "\",\"format\":";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"info"}, {"check", "--json"}}) {
      std::vector<std::string> args = command;
      args.push_back(path);
      const Result r = RunCli(args);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      if (std::string(c.hexOfName).empty()) {
        EXPECT_EQ(r.out.find("fileHex"), std::string::npos) << r.out;
      } else {
        EXPECT_NE(r.out.find(fileHex), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\\uFFFD"), std::string::npos) << r.out;
      }
    }
  }
}

// The JSON string that begins at `at` (its opening quote), unescaped; `at` moves past it.
std::string JsonString(const std::string& json, std::size_t& at) {
  std::string text;
  for (++at; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      text += json[at];
      continue;
    }
    const char escaped = json[++at];
    if (escaped != 'u') {
      text += escaped;  // only \" and \\ are written so
      continue;
    }
    const auto code = static_cast<unsigned>(std::stoul(json.substr(at + 1, 4), nullptr, 16));
    at += 4;
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else {  // U+FFFD for a byte that is no UTF-8: three bytes
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  ++at;
  return text;
}

// check --json's findings as the text form prints them: "FILE:LINE: message", with
// "ARRAY: " before the message where the file gives several objects (pictures).
std::vector<std::string> JsonFindingLines(const std::string& json) {
  struct Object {
    std::string file, array, text;
  };
  std::vector<Object> objects;
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    Object o{"", "", line};
    std::size_t at = line.find("{\"file\":\"") + 8;
    o.file = JsonString(line, at);
    if (const std::size_t array = line.find(",\"array\":\""); array != std::string::npos) {
      at = array + 9;
      o.array = JsonString(line, at);
    }
    objects.push_back(o);
  }
  std::vector<std::string> findings;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Object& o = objects[i];
    const bool several = (i > 0 && objects[i - 1].file == o.file) ||
                         (i + 1 < objects.size() && objects[i + 1].file == o.file);
    const std::string key = "{\"code\":\"";
    for (std::size_t at = o.text.find(key); at != std::string::npos; at = o.text.find(key, at)) {
      const std::size_t line = o.text.find("\"line\":", at) + 7;
      const std::string number = o.text.substr(line, o.text.find(',', line) - line);
      at = o.text.find("\"message\":", at) + 10;
      findings.push_back(o.file + ":" + number + ": " + (several ? o.array + ": " : "") + JsonString(o.text, at));
    }
  }
  return findings;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every file the suites keep: the fixtures, the examples, the fuzz targets' seeds and
// findings (the hostile inputs among them).
std::vector<std::string> KeptFiles() {
  std::vector<std::string> files;
  const auto add = [&files](const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
  };
  add(BQ_FIXTURES_DIR);
  add(BQ_EXAMPLES_DIR);
  for (const auto& entry : fs::directory_iterator(BQ_FUZZ_DIR)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && (name.starts_with("corpus") || name.starts_with("regressions"))) add(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// check and check --json list one set of findings, in one order, and check exits 1
// exactly when there is one: over every kept file, a file that does not exist and a
// folder. Each file's exit is taken on its own; the lists in one call of all of them.
TEST(CliCheck, TextAndJsonListTheSameFindingsAndExitOneComesWithOne) {
  std::vector<std::string> files = KeptFiles();
  ASSERT_GT(files.size(), 100u);
  files.push_back((fs::temp_directory_path() / "bq_no_such_file.c").string());
  files.push_back(BQ_EXAMPLES_DIR);
  // Each file alone: its exit says whether it has a finding.
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Result json = RunCli({"check", "--json", "--", file});
    EXPECT_EQ(json.exitCode, JsonFindingLines(json.out).empty() ? 0 : 1) << json.err;
  }
  // All files in one call, as they are and with a format given: the text and the JSON list
  // the same findings file by file, in the same order, and end alike.
  using Options = std::vector<std::string>;
  for (const Options& options : {Options{}, Options{"--pixels", "gray"}}) {
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("--");
    args.insert(args.end(), files.begin(), files.end());
    const Result text = RunCli(args);
    args.insert(args.begin() + 1, "--json");
    const Result json = RunCli(args);
    const std::vector<std::string> findings = JsonFindingLines(json.out);
    EXPECT_EQ(Lines(text.out), findings);
    EXPECT_EQ(json.exitCode, text.exitCode);
    EXPECT_EQ(text.exitCode, findings.empty() ? 0 : 1);
  }
}

TEST(CliCheck, AnUnreadableFileIsAProblemAndWrongCallsExitTwo) {
  const std::string missing = (fs::temp_directory_path() / "bq_no_such_file.c").string();
  // Its exit 1 comes with the finding that says why, in both forms.
  const std::string why = "Datei kann nicht ge\xC3\xB6" "ffnet werden: " + missing + " (Datei nicht gefunden)";
  const Result json = RunCli({"check", "--json", missing});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_NE(json.out.find("\"status\":\"unreadable\",\"problems\":[{\"code\":\"unreadable\",\"line\":0,"
                          "\"count\":1,\"message\":\"" + why + "\"}]}"),
            std::string::npos)
      << json.out;
  const Result text = RunCli({"check", missing});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.out, missing + ":0: " + why + "\n");
  const Result info = RunCli({"info", missing});
  EXPECT_NE(info.out.find("\"status\":\"unreadable\"}"), std::string::npos) << info.out;
  EXPECT_EQ(RunCli({"check"}).exitCode, 2);
  EXPECT_EQ(RunCli({"check", "--csv", missing}).exitCode, 2);
}

}  // namespace
