#pragma once
// What the layouts share: numbers from the facts, the checks of a stated size, and the
// start of a description.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "CText.h"
#include "Foreign.h"
#include "PixelFormats.h"  // PackedRowBytes

namespace bq::foreign {

// A stated value's number, when it is a number that fits 32 bits and is not negative.
std::optional<std::uint32_t> StatedNumber(const CValue* value);
std::optional<std::uint32_t> StatedNumber(const CFacts& facts, std::string_view defineOrScalar);

// A description of `array` with the size stated: the array's text findings copied, and a
// refusal where the size has no pixels or is beyond what is drawn.
Description Describe(Layout layout, const CFacts& facts, std::int32_t arrayIndex, std::uint32_t width,
                     std::uint32_t height);

void AddFinding(Description& d, ForeignProblem problem, std::int32_t line, std::string detail);

// The German reason a stated size is not decoded, or "" when it is fine.
std::string SizeRefusal(std::uint32_t width, std::uint32_t height);

std::string Lower(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
// Whether an array's bytes begin with a file's signature ("GIF89a", "\x89PNG\r\n\x1A\n").
bool BytesStartWith(std::span<const std::uint8_t> bytes, std::string_view signature);
// The text without blanks: "LV_COLOR_DEPTH == 16" -> "LV_COLOR_DEPTH==16".
std::string WithoutBlanks(std::string_view text);
// The decimal number at the start of text, if any ("15 * LV_COLOR_SIZE / 8" -> 15).
std::optional<std::uint64_t> LeadingNumber(std::string_view text);

}  // namespace bq::foreign
