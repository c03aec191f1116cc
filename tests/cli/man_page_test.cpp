// The manual page of bildquelle-cli as groff renders it: no warning, every call of the
// synopsis on a line of its own, and every command an entry of its own; and what it and
// the help say of render's refusals against the guard itself.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "OutputFile.h"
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

// Whether the text names the suffix as a word of its own (".c" is not named by ".cpp").
bool NamesSuffix(const std::string& text, std::string_view suffix) {
  for (std::size_t at = text.find(suffix); at != std::string::npos; at = text.find(suffix, at + 1)) {
    const std::size_t end = at + suffix.size();
    if (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]))) return true;
  }
  return false;
}

// The text from the line that begins with `start` up to the next line that begins with
// `next` ("" when there is none).
std::string Between(const std::string& text, const std::string& start, const std::string& next) {
  const std::size_t from = text.find("\n" + start);
  if (from == std::string::npos) return {};
  return text.substr(from, text.find("\n" + next, from + 1) - from);
}

// Every suffix that render never replaces is named where render is explained.
TEST(CliManPage, RenderNamesEveryPictureSourceItNeverReplaces) {
  std::string page;
  for (const std::string& line : RenderedLines()) page += line + "\n";
  const bq::test::Result help = bq::test::RunCli({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const std::string pageRender = Between(page, "       render ", "       list ");
  const std::string helpRender = Between(help.out, "  render ", "  list ");
  for (const std::string_view suffix : bq::cli::kPictureSourceSuffixes) {
    EXPECT_TRUE(NamesSuffix(pageRender, suffix)) << suffix << " in\n" << pageRender;
    EXPECT_TRUE(NamesSuffix(helpRender, suffix)) << suffix << " in\n" << helpRender;
  }
}

}  // namespace
