// The manual page of bildquelle-cli as groff renders it: no warning, every call of the
// synopsis on a line of its own, and every command an entry of its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RunCli.h"

namespace {

using bq::test::Result;

// The page as plain text, lines so wide that none is broken.
std::vector<std::string> RenderedLines() {
  const Result r = bq::test::RunProgram({"groff", "-K", "utf8", "-man", "-Tutf8", "-P-cbou", "-rLL=250n", BQ_MAN_PAGE},
                                        {}, bq::test::Stdout::File);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines after the heading up to the next heading (a line that is not indented).
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] != ' ') {
      inside = line == heading;
    } else if (inside && !line.empty()) {
      section.push_back(line);
    }
  }
  return section;
}

TEST(CliManPage, RendersWithoutAWarning) {
  const Result r = bq::test::RunProgram({"groff", "-K", "utf8", "-man", "-Tutf8", "-ww", "-z", BQ_MAN_PAGE}, {},
                                        bq::test::Stdout::File);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

TEST(CliManPage, EachCallOfTheSynopsisHasALineOfItsOwn) {
  const std::vector<std::string> synopsis = Section(RenderedLines(), "\xC3\x9C" "BERSICHT");
  ASSERT_EQ(synopsis.size(), 8u);
  for (const std::string& line : synopsis) {
    EXPECT_EQ(line.rfind("       bildquelle-cli ", 0), 0u) << line;
    EXPECT_EQ(line.find("bildquelle-cli", 8), std::string::npos) << line;
  }
}

// An entry that runs into the one before it is no entry at the commands' indentation.
TEST(CliManPage, EveryCommandIsAnEntryOfItsOwn) {
  const std::vector<std::string> commands = Section(RenderedLines(), "BEFEHLE");
  for (const std::string name : {"info", "render", "list", "check", "encode", "--help", "--version"}) {
    SCOPED_TRACE(name);
    int entries = 0;
    for (const std::string& line : commands) {
      const std::string start = "       " + name;
      if (line.rfind(start, 0) == 0 && (line.size() == start.size() || line[start.size()] == ' ')) ++entries;
    }
    EXPECT_EQ(entries, 1);
  }
}

}  // namespace
