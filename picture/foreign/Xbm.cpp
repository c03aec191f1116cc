// XBM: `#define NAME_width 10`, `#define NAME_height 3` and `NAME_bits[]`, one bit per pixel,
// the first pixel in the least significant bit, 1 black, rows padded to whole bytes; the
// X10 form holds the bits in 16-bit words (`unsigned short`), rows padded to whole words.
#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

// A stated value as the message names it: its number where it has one ("-1", not "- 1").
std::string AsWritten(const CValue& value) { return value.known ? std::to_string(value.number) : value.text; }

// An XBM whose defines state no possible size (-1, 4294967296, a word): its bits are still
// an XBM's, read with a guessed width, and the size as written is a finding.
void DescribeUnsizedXbm(const CFacts& facts, std::int32_t index, const CValue& width, const CValue& height,
                        Description& d) {
  d = Describe(Layout::Xbm, facts, index, 0, 0);
  d.refusal.clear();
  d.size = SizeSource::Guessed;
  AddFinding(d, ForeignProblem::SizeMismatch, width.line, "Größe " + AsWritten(width) + " x " + AsWritten(height));
}

// The value of a define, else of a constant, of that name.
const CValue* StatedValue(const CFacts& facts, const std::string& name) {
  if (const CDefine* d = facts.Define(name)) return &d->value;
  if (const CScalar* s = facts.Scalar(name)) return &s->value;
  return nullptr;
}

}  // namespace

void RecogniseXbm(const CFacts& facts, std::vector<Description>& pictures) {
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const CArray& array = facts.arrays[i];
    if (!EndsWith(array.name, "_bits") || array.ofStrings || array.fromString) continue;
    if (array.elementBytes != 1 && array.elementBytes != 2) continue;
    const std::string prefix = array.name.substr(0, array.name.size() - 5);
    const CValue* widthValue = StatedValue(facts, prefix + "_width");
    const CValue* heightValue = StatedValue(facts, prefix + "_height");
    if (widthValue == nullptr || heightValue == nullptr) continue;
    const auto width = StatedNumber(widthValue);
    const auto height = StatedNumber(heightValue);
    const auto index = static_cast<std::int32_t>(i);
    Description d;
    if (width && height) {
      d = Describe(Layout::Xbm, facts, index, *width, *height);
    } else {
      DescribeUnsizedXbm(facts, index, *widthValue, *heightValue, d);
    }
    d.pixels = "monow-lsb";
    d.statedFormat = array.elementBytes == 2 ? "X10" : "X11";
    d.rowAlignBytes = array.elementBytes;
    pictures.push_back(std::move(d));
  }
}

}  // namespace bq::foreign
