// Sizes a file gives for a raw array beside any layout: first what the reader keeps of the
// array's declaration for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutTest.h"

namespace bq::foreign::test {
namespace {

TEST(SizeClues, TheReaderKeepsEachBracketAsWritten) {
  Read r;
  ReadText("#define W 8\nconst unsigned char a[(W + 7) / 8 * 2][] = {1};\nconst char b[] = \"\";\n", r);
  ASSERT_EQ(r.facts.arrays.size(), 2u);
  EXPECT_EQ(r.facts.arrays[0].dimensionTexts, (std::vector<std::string>{"( W + 7 ) / 8 * 2", ""}));
  EXPECT_EQ(r.facts.arrays[1].dimensionTexts, std::vector<std::string>{""});
}

}  // namespace
}  // namespace bq::foreign::test
