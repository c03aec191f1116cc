#pragma once
// Every German text the reading of other tools' pictures gives: the one-line summary of
// what is shown, the findings' codes and messages, and the reasons a picture is not
// decoded. The wording is fixed: scripts and tests read it.
#include <cstdint>
#include <string>
#include <string_view>

#include "Foreign.h"

namespace bq::foreign {

// "LVGL 9", "XBM", "Rohdaten": the layout as the summary names it.
std::string_view LayoutTitle(Layout layout);
// One line: "LVGL 9, RGB565, 64 x 48 angegeben"; the format the file states unless a
// format was given.
std::string Summary(const Description& d, bool pixelsGiven);

// The fixed code of a finding ("data-short") and its German message.
std::string_view FindingCode(ForeignProblem problem);
std::string FindingMessage(const Finding& finding);

// A finding's detail: characters of an XPM row that no colour line names.
std::string UnnamedCharactersText(std::string_view characters);
// A finding's detail: the characters of an XPM colour line that gives them no colour.
std::string CharactersWithoutColourText(std::string_view characters);
// A finding's detail: an index beyond an indexed picture's palette.
std::string IndexBeyondPaletteText(std::uint32_t index, std::size_t entries);

// Why the chosen picture is not decoded.
std::string NoPictureInArrayText(std::string_view array, std::uint64_t arraysNotRead);
std::string NoArrayText(std::string_view array);
std::string UnknownFormatText(std::string_view format);
std::string TooLargeText(const Description& d);
std::string TooManyPixelsText(std::string_view array, std::uint64_t fewest);
std::string TooFewBytesText(std::string_view array);

}  // namespace bq::foreign
