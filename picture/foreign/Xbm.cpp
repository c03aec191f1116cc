// XBM: `#define NAME_width 10`, `#define NAME_height 3` and `NAME_bits[]`, one bit per pixel,
// the first pixel in the least significant bit, 1 black, rows padded to whole bytes; the
// X10 form holds the bits in 16-bit words (`unsigned short`), rows padded to whole words.
#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

void RecogniseXbm(const CFacts& facts, std::vector<Description>& pictures) {
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const CArray& array = facts.arrays[i];
    if (!EndsWith(array.name, "_bits") || array.ofStrings || array.fromString) continue;
    if (array.elementBytes != 1 && array.elementBytes != 2) continue;
    const std::string prefix = array.name.substr(0, array.name.size() - 5);
    const auto width = StatedNumber(facts, prefix + "_width");
    const auto height = StatedNumber(facts, prefix + "_height");
    if (!width || !height) continue;
    Description d = Describe(Layout::Xbm, facts, static_cast<std::int32_t>(i), *width, *height);
    d.pixels = "monow-lsb";
    d.statedFormat = array.elementBytes == 2 ? "X10" : "X11";
    d.rowAlignBytes = array.elementBytes;
    pictures.push_back(std::move(d));
  }
}

}  // namespace bq::foreign
