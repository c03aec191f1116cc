/*
 * Turns the values of the read options into a ReadOptions and words the command-line messages in
 * German. The names `--pixels` accepts come from RawPixelFormats, in that order. TakeReadOption
 * checks a pixel name against that list and a size through ParseSize before storing either.
 */
#include "ReadOptions.h"

#include <algorithm>
#include <charconv>

#include "PixelFormats.h"

namespace bq::foreign {

std::vector<std::string_view> PixelNames() {
  std::vector<std::string_view> names;
  for (const PixelFormat& f : RawPixelFormats()) names.push_back(f.name);
  return names;
}

std::string PixelNamesText() {
  std::string names;
  for (const std::string_view name : PixelNames()) {
    if (!names.empty()) names += ' ';
    names += name;
  }
  return names;
}

bool ParseSize(std::string_view text, std::uint32_t& width, std::uint32_t& height) {
  // Splits at the first x or X: "128x64" gives 128 and 64, while "128" alone gives width 128 and
  // height 0.
  const std::size_t x = text.find_first_of("xX");
  const std::string_view w = text.substr(0, x);
  const std::string_view h = x == std::string_view::npos ? std::string_view{} : text.substr(x + 1);
  std::uint32_t pw = 0;
  std::uint32_t ph = 0;
  const auto rw = std::from_chars(w.data(), w.data() + w.size(), pw);
  // from_chars must take the whole part, so "12a", "+3" or "-3" fail, as does a zero; on failure
  // width and height stay as they were.
  if (w.empty() || rw.ec != std::errc{} || rw.ptr != w.data() + w.size() || pw == 0) return false;
  if (x != std::string_view::npos) {
    const auto rh = std::from_chars(h.data(), h.data() + h.size(), ph);
    if (h.empty() || rh.ec != std::errc{} || rh.ptr != h.data() + h.size() || ph == 0) return false;
  }
  width = pw;
  height = ph;
  return true;
}

std::string TakeReadOption(std::string_view option, std::string_view value, ReadOptions& options) {
  if (option == "--pixels") {
    const std::vector<std::string_view> names = PixelNames();
    if (std::find(names.begin(), names.end(), value) == names.end()) {
      return "unbekanntes Pixelformat: " + std::string(value) + " (bekannt: " + PixelNamesText() + ")";
    }
    options.pixels = value;
  } else if (option == "--size") {
    if (!ParseSize(value, options.width, options.height)) {
      return "falsche Größe: " + std::string(value) + " (erwartet BREITExHÖHE, etwa 128x64)";
    }
  } else {
    options.array = value;
  }
  return {};
}

std::string UnknownOptionText(std::string_view option) { return "unbekannte Option: " + std::string(option); }

std::string RepeatedOptionText(std::string_view option) { return "Option doppelt angegeben: " + std::string(option); }

std::string MissingValueText(std::string_view option) { return "es fehlt der Wert der Option " + std::string(option); }

}  // namespace bq::foreign
