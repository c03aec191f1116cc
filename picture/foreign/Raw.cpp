// Raw bytes that state their own size and format beside them, as encode writes them in the
// style of `xxd -i`: `NAME[]` of bytes, `NAME_width` and `NAME_height` as numbers, and the
// format's name from the table as the string `NAME_pixels[]` ("rgb565le"). The array stays
// raw data; only the guess is spared. An array without all three is left to the guess.
#include "LayoutSupport.h"
#include "Layouts.h"
#include "PixelFormats.h"

namespace bq::foreign {

namespace {

// The table's name a string array holds, when it is one `--pixels` takes.
std::optional<std::string_view> NamedPixels(const CArray* names) {
  if (names == nullptr || !names->fromString) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(names->bytes.data()), names->bytes.size());
  for (const PixelFormat& f : RawPixelFormats()) {
    if (f.name == text) return f.name;
  }
  return std::nullopt;
}

}  // namespace

void RecogniseRaw(const CFacts& facts, std::vector<Description>& pictures) {
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const CArray& array = facts.arrays[i];
    if (array.elementBytes != 1 || array.fromString || array.ofStrings) continue;
    const auto width = StatedNumber(facts, array.name + "_width");
    const auto height = StatedNumber(facts, array.name + "_height");
    const auto pixels = NamedPixels(facts.Array(array.name + "_pixels"));
    if (!width || !height || !pixels) continue;
    Description d = Describe(Layout::Raw, facts, static_cast<std::int32_t>(i), *width, *height);
    // The decoding adds the text's findings of a raw array itself.
    d.findings.clear();
    d.pixels = std::string(*pixels);
    pictures.push_back(std::move(d));
  }
}

}  // namespace bq::foreign
