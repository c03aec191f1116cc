// The layouts in their order of precedence, and what they share.
#include "Layouts.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "EmbeddedImage.h"
#include "LayoutSupport.h"
#include "PictureState.h"

namespace bq::foreign {

// Gives nothing for a null, unknown or negative value, or one above 32 bits: -1 and 4294967296
// both give nothing, 4294967295 passes.
std::optional<std::uint32_t> StatedNumber(const CValue* value) {
  if (value == nullptr || !value->known || value->number < 0 || value->number > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<std::uint32_t>(value->number);
}

// A define is looked up before a scalar of the same name. A define that exists but is not a usable
// number gives nothing without the scalar being tried.
std::optional<std::uint32_t> StatedNumber(const CFacts& facts, std::string_view name) {
  if (const CDefine* d = facts.Define(name)) return StatedNumber(&d->value);
  if (const CScalar* s = facts.Scalar(name)) return StatedNumber(&s->value);
  return std::nullopt;
}

// A zero side is reported before the size limit is checked. The product is taken in 64 bits, so
// 65536 x 65536 is compared as 4294967296 and does not wrap to 0.
std::string SizeRefusal(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return NoPixelsMessage(width, height);
  if (std::uint64_t{width} * height > kMaxDrawPixels) {
    return "Bild zu groß: " + SizeText(width, height) + " Pixel, höchstens " + std::to_string(kMaxDrawPixels) + " Pixel werden gelesen";
  }
  return "";
}

void AddFinding(Description& d, ForeignProblem problem, std::int32_t line, std::string detail) {
  Finding& f = d.findings.emplace_back();
  f.problem = problem;
  f.line = line;
  f.detail = std::move(detail);
}

// Only the text findings tagged with this array's index are copied. A size of 0 x 0, as layouts
// give when no size is known, still gets a refusal here.
Description Describe(Layout layout, const CFacts& facts, std::int32_t arrayIndex, std::uint32_t width,
                     std::uint32_t height) {
  Description d;
  d.layout = layout;
  const CArray& array = facts.arrays[static_cast<std::size_t>(arrayIndex)];
  d.arrayName = array.name;
  d.width = width;
  d.height = height;
  d.size = SizeSource::Stated;
  d.refusal = SizeRefusal(width, height);
  for (const TextFinding& f : facts.findings) {
    if (f.array == arrayIndex) d.findings.push_back(f.finding);
  }
  return d;
}

// Only ASCII capitals are changed, so bytes of a UTF-8 character pass unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// Each signature character is compared as an unsigned byte, so a character such as \x89 matches
// the byte 0x89 even where char is signed.
bool BytesStartWith(std::span<const std::uint8_t> bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

// At most 18 digits are read, so value * 10 stays below 2^64. "15 * LV_COLOR_SIZE / 8" gives 15,
// "0012" gives 12, and a leading blank gives nothing.
std::optional<std::uint64_t> LeadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 18; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  return value;
}

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::Raw: return "raw";
    case Layout::LvglV8: return "lvgl-v8";
    case Layout::LvglV9: return "lvgl-v9";
    case Layout::GimpC: return "gimp-c";
    case Layout::GimpHeader: return "gimp-header";
    case Layout::Xbm: return "xbm";
    case Layout::Xpm: return "xpm";
    case Layout::Image2cpp: return "image2cpp";
    case Layout::Tft: return "tft";
    case Layout::LcdImageConverter: return "lcd-image-converter";
    case Layout::ImageMagickH: return "imagemagick-h";
    case Layout::ImageFile: return "image-file";
  }
  // Reached only for a value outside the enumerators listed above.
  return "raw";
}

namespace {

// The arrays of the native format: the end-of-palette line is the format's own mark. No
// layout may take them, whatever else the file says.
std::vector<bool> NativeArrays(const CFacts& facts) {
  std::vector<bool> native(facts.arrays.size(), false);
  // Only comments tied to an array (array >= 0) mark it native.
  for (const CComment& c : facts.comments) {
    if (c.array >= 0 && c.text.find("Palettenende") != std::string::npos) native[static_cast<std::size_t>(c.array)] = true;
  }
  return native;
}

}  // namespace

// The order of these calls is the precedence: when two layouts describe the same array, the
// earlier call's description is the one kept below.
void RecogniseLayouts(const CFacts& facts, std::vector<Description>& pictures) {
  pictures.clear();
  std::vector<Description> found;
  // The layouts whose text states most come first: a descriptor struct before defines and
  // comments.
  RecogniseLvglV9(facts, found);
  RecogniseLvglV8(facts, found);
  RecogniseGimpC(facts, found);
  RecogniseGimpHeader(facts, found);
  RecogniseLcdImageConverter(facts, found);
  RecogniseRaw(facts, found);
  RecogniseImageMagickHeader(facts, found);
  RecogniseImageFiles(facts, found);
  RecogniseXbm(facts, found);
  RecogniseXpm(facts, found);
  RecogniseImage2cpp(facts, found);
  RecogniseTft(facts, found);
  RecogniseDamagedImageFiles(facts, found);
  // In the order of the file's arrays, each array once: the first description of it.
  std::unordered_map<std::string_view, std::size_t> firstOf;
  // emplace keeps the first index of a name, so later descriptions of the same array are dropped.
  for (std::size_t i = 0; i < found.size(); ++i) firstOf.emplace(found[i].arrayName, i);
  const std::vector<bool> native = NativeArrays(facts);
  std::unordered_set<std::string_view> taken;
  for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
    const std::string& name = facts.arrays[i].name;
    // A later array of a name already met is not described: the name stands for the first.
    const bool firstOfName = taken.insert(name).second;
    // A native array is skipped even when some layout described it.
    if (native[i] || !firstOfName) continue;
    const auto first = firstOf.find(name);
    // An array that no layout claimed adds no picture.
    if (first != firstOf.end()) pictures.push_back(std::move(found[first->second]));
  }
}

}  // namespace bq::foreign
