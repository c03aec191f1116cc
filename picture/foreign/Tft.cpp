// UTFT's converter and TFT_eSPI's examples: an array of 16-bit RGB565 values (red in the
// high bits) whose size the file states beside it: `const uint16_t logoWidth = 32;` and
// `logoHeight`, `#define LOGO_WIDTH 32`, or a header comment `// Dimensions : 17x20 pixels`.
// Taken only when the array holds exactly width x height values. The values are RGB565 as
// they stand, unless a comment says `Pixels : rgb565be` (bytes swapped, as encode writes for
// a display that takes the high byte first).
#include <charconv>
#include <unordered_map>

#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

struct Stated {
  std::uint32_t width = 0, height = 0;
};

// The defines and scalars by their names in lower case, the first of each name; made once.
using LowerNames = std::unordered_map<std::string, const CValue*>;

LowerNames NamesInLowerCase(const CFacts& facts) {
  LowerNames names;
  for (const CDefine& d : facts.defines) names.emplace(Lower(d.name), &d.value);
  for (const CScalar& s : facts.scalars) names.emplace(Lower(s.name), &s.value);
  return names;
}

std::optional<std::uint32_t> NumberNamed(const LowerNames& names, const std::string& lowerName) {
  const auto found = names.find(lowerName);
  return found == names.end() ? std::nullopt : StatedNumber(found->second);
}

// `logoWidth`, `logo_width`, `LOGO_WIDTH`, and height alike.
std::optional<Stated> SizeByName(const LowerNames& names, const std::string& arrayName) {
  const std::string lower = Lower(arrayName);
  for (const char* joint : {"", "_"}) {
    const auto w = NumberNamed(names, lower + joint + "width");
    const auto h = NumberNamed(names, lower + joint + "height");
    if (w && h) return Stated{*w, *h};
  }
  return std::nullopt;
}

// "Dimensions    : 17x20 pixels"
std::optional<Stated> SizeInComment(const CFacts& facts) {
  for (const CComment& c : facts.comments) {
    const std::size_t at = c.text.find("Dimensions");
    if (at == std::string::npos) continue;
    const std::size_t colon = c.text.find(':', at);
    if (colon == std::string::npos) continue;
    std::string_view rest = std::string_view(c.text).substr(colon + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    Stated s;
    const char* end = rest.data() + rest.size();
    auto [x, ec] = std::from_chars(rest.data(), end, s.width);
    if (ec != std::errc() || x == end || *x != 'x') continue;
    auto [after, ec2] = std::from_chars(x + 1, end, s.height);
    if (ec2 != std::errc() || !std::string_view(after, static_cast<std::size_t>(end - after)).starts_with(" pixels")) continue;
    return s;
  }
  return std::nullopt;
}

// Whether a comment of the file says the values' bytes are swapped.
bool StatesSwappedBytes(const CFacts& facts) {
  for (const CComment& c : facts.comments) {
    const std::size_t at = c.text.find("Pixels");
    if (at != std::string::npos && c.text.find(": rgb565be", at) != std::string::npos) return true;
  }
  return false;
}

bool IsValueArray(const CArray& a) { return a.elementBytes == 2 && !a.fromString && !a.ofStrings && a.unreadElements == 0; }

}  // namespace

void RecogniseTft(const CFacts& facts, std::vector<Description>& pictures) {
  std::size_t valueArrays = 0;
  for (const CArray& a : facts.arrays) valueArrays += IsValueArray(a) ? 1u : 0u;
  if (valueArrays == 0) return;
  const LowerNames names = NamesInLowerCase(facts);
  const bool swapped = StatesSwappedBytes(facts);
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const CArray& array = facts.arrays[i];
    if (!IsValueArray(array)) continue;
    auto stated = SizeByName(names, array.name);
    // A comment speaks for the file, so only for its one array.
    if (!stated && valueArrays == 1) stated = SizeInComment(facts);
    if (!stated || array.elementCount != std::uint64_t{stated->width} * stated->height) continue;
    Description d = Describe(Layout::Tft, facts, static_cast<std::int32_t>(i), stated->width, stated->height);
    d.pixels = swapped ? "rgb565be" : "rgb565le";
    d.statedFormat = swapped ? "RGB565, Bytes vertauscht" : "RGB565";
    if (!swapped) d.openOrder = OpenOrder::Bytes;  // the display may take the high byte first
    if (array.declaredCount >= 0) d.statedDataSize = array.declaredCount * 2;
    pictures.push_back(std::move(d));
  }
}

}  // namespace bq::foreign
